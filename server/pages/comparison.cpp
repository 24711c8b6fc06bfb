// Results lined up for comparison: the same section, benchmark and thread count side by side.
#include "server/pages/comparison.h"

#include <map>
#include <tuple>

namespace zephyrant {
namespace {

// The row of `key` in `list`, added (with one empty cell per result) when new. Rows are found
// through `index`, so that documents with many benchmarks cost no more than n log n.
template <typename T, typename Key>
T* findOrAdd(std::vector<T>* list, std::map<Key, size_t>* index, const Key& key, size_t width) {
    auto found = index->find(key);
    if (found != index->end()) return &(*list)[found->second];
    index->emplace(key, list->size());
    list->emplace_back();
    list->back().cells.assign(width, nullptr);
    return &list->back();
}

using RunKey = std::tuple<std::string, int, bool>;

void addRuns(const SectionSummary& section, size_t column, size_t width,
             std::map<RunKey, size_t>* index, ComparedSection* row) {
    for (const BenchmarkSummary& benchmark : section.benchmarks) {
        for (const ResultSummary& result : benchmark.results) {
            const RunKey key(benchmark.name, result.threads, result.simd);
            ComparedRun* run = findOrAdd(&row->runs, index, key, width);
            run->benchmark = benchmark.name;
            run->threads = result.threads;
            run->simd = result.simd;
            if (!run->units) run->units = benchmark.units;
            if (!run->cells[column]) run->cells[column] = &result;
        }
    }
}

}  // namespace

std::vector<ComparedSection> alignSections(const std::vector<StoredResult>& results) {
    std::vector<ComparedSection> sections;
    std::map<std::string, size_t> index;
    std::vector<std::map<RunKey, size_t>> runIndex;  // one per section row
    for (size_t column = 0; column < results.size(); ++column) {
        for (const SectionSummary& section : results[column].summary.sections) {
            ComparedSection* row = findOrAdd(&sections, &index, section.name, results.size());
            runIndex.resize(sections.size());
            row->name = section.name;
            if (!row->cells[column]) row->cells[column] = &section;
            addRuns(section, column, results.size(), &runIndex[index[section.name]], row);
        }
    }
    return sections;
}

std::vector<ComparedMetric> alignMetrics(const std::vector<StoredResult>& results) {
    std::vector<ComparedMetric> metrics;
    std::map<std::string, size_t> index;
    for (size_t column = 0; column < results.size(); ++column) {
        for (const MetricSummary& metric : results[column].summary.metrics) {
            ComparedMetric* row = findOrAdd(&metrics, &index, metric.name, results.size());
            row->name = metric.name;
            if (!row->cells[column]) row->cells[column] = &metric;
        }
    }
    return metrics;
}

bool scoreRatio(int score, int base, double* ratio) {
    if (score < 0 || base <= 0) return false;
    *ratio = static_cast<double>(score) / base;
    return true;
}

}  // namespace zephyrant
