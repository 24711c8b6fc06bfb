// Results lined up for comparison: the same section, benchmark and thread count side by side.
#include "server/comparison.h"

namespace zephyrant {
namespace {

// Linear search for the first item match accepts; when none does, appends a default item whose
// cells hold width null pointers. The returned pointer points into list and is only good until the
// next append.
template <typename T, typename Match>
T* findOrAdd(std::vector<T>* list, Match match, size_t width) {
    for (T& item : *list)
        if (match(item)) return &item;
    list->emplace_back();
    list->back().cells.assign(width, nullptr);
    return &list->back();
}

// Adds one result's runs of a section to row, keyed by benchmark name, thread count and simd flag;
// a run first seen in a later column has null cells for earlier ones.
void addRuns(const SectionSummary& section, size_t column, size_t width, ComparedSection* row) {
    for (const BenchmarkSummary& benchmark : section.benchmarks) {
        for (const ResultSummary& result : benchmark.results) {
            ComparedRun* run = findOrAdd(&row->runs, [&](const ComparedRun& r) {
                return r.benchmark == benchmark.name && r.threads == result.threads &&
                       r.simd == result.simd;
            }, width);
            run->benchmark = benchmark.name;
            run->threads = result.threads;
            run->simd = result.simd;
            // Only the first matching run in a column is kept, so a duplicate within one result is
            // dropped.
            if (!run->cells[column]) run->cells[column] = &result;
        }
    }
}

}  // namespace

// Rows follow first appearance, scanning columns left to right; e.g. A with sections X,Y and B
// with Y,Z give X [A,-], Y [A,B], Z [-,B]. Cells point into results, which must outlive the rows.
std::vector<ComparedSection> alignSections(const std::vector<StoredResult>& results) {
    std::vector<ComparedSection> sections;
    for (size_t column = 0; column < results.size(); ++column) {
        for (const SectionSummary& section : results[column].summary.sections) {
            ComparedSection* row = findOrAdd(&sections, [&](const ComparedSection& s) {
                return s.name == section.name;
            }, results.size());
            row->name = section.name;
            if (!row->cells[column]) row->cells[column] = &section;
            addRuns(section, column, results.size(), row);
        }
    }
    return sections;
}

// Same alignment for metrics, matched by name alone; a repeated name within one result keeps its
// first value.
std::vector<ComparedMetric> alignMetrics(const std::vector<StoredResult>& results) {
    std::vector<ComparedMetric> metrics;
    for (size_t column = 0; column < results.size(); ++column) {
        for (const MetricSummary& metric : results[column].summary.metrics) {
            ComparedMetric* row = findOrAdd(&metrics, [&](const ComparedMetric& m) {
                return m.name == metric.name;
            }, results.size());
            row->name = metric.name;
            if (!row->cells[column]) row->cells[column] = &metric;
        }
    }
    return metrics;
}

bool scoreRatio(int score, int base, double* ratio) {
    // A base of zero or less gives no ratio; a score of 0 against a positive base gives 0.
    if (score < 0 || base <= 0) return false;
    *ratio = static_cast<double>(score) / base;
    return true;
}

}  // namespace zephyrant
