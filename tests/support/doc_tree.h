// Builds result trees for tests: each call appends one node with the given fields and returns it.
#pragma once

#include <memory>
#include <string>

#include "document/document.h"

namespace zephyrant {

// Each field is copied as is into the matching DocMetric field by addMetric, so a default
// MetricFields gives id 0, empty name and value, and ivalue 0.
struct MetricFields {
    int id = 0;
    std::string name;
    std::string value;
    unsigned long long ivalue = 0;
};

struct SectionFields {
    std::string name;
    int id = 0;
    int score = 0;
    int percent = 0;
};

struct BenchmarkFields {
    std::string name;
    int id = 0;
    int units = 0;
};

struct ResultFields {
    // With the defaults, a ResultFields gives a single-thread, non-SIMD result with zero result,
    // score and percent, and an empty comment.
    int threads = 1;
    bool simd = false;
    double result = 0.0;
    std::string comment;
    int score = 0;
    int percent = 0;
};

// Appends a default-built node owned by a unique_ptr and returns a reference to that heap node, so
// callers fill it in place after it is already in the list.
template <typename Node>
Node& appendNode(DocList<Node>& list) {
    list.push_back(std::make_unique<Node>());
    return *list.back();
}

inline DocMetric& addMetric(DocZephyrant& document, const MetricFields& fields) {
    DocMetric& metric = appendNode(document.metrics);
    metric.id = fields.id;
    metric.name = fields.name;
    metric.value = fields.value;
    metric.ivalue = fields.ivalue;
    return metric;
}

inline DocSection& addSection(DocZephyrant& document, const SectionFields& fields) {
    DocSection& section = appendNode(document.sections);
    section.name = fields.name;
    section.id = fields.id;
    section.score = fields.score;
    section.percent = fields.percent;
    return section;
}

// A benchmark hangs off a section and a result off a benchmark, so a tree is built outside-in:
// addSection, then addBenchmark on it, then addResult on that.
inline DocBenchmark& addBenchmark(DocSection& section, const BenchmarkFields& fields) {
    DocBenchmark& benchmark = appendNode(section.benchmarks);
    benchmark.name = fields.name;
    benchmark.id = fields.id;
    benchmark.units = fields.units;
    return benchmark;
}

inline DocResult& addResult(DocBenchmark& benchmark, const ResultFields& fields) {
    DocResult& result = appendNode(benchmark.results);
    result.threads = fields.threads;
    result.simd = fields.simd;
    result.result = fields.result;
    result.comment = fields.comment;
    result.score = fields.score;
    result.percent = fields.percent;
    return result;
}

}  // namespace zephyrant
