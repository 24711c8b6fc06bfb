// Results lined up for comparison: the same section, benchmark and thread count side by side.
#pragma once

#include <string>
#include <vector>

#include "server/store/result_store.h"

namespace zephyrant {

// One benchmark run form (benchmark, threads, vector or scalar) across the compared results;
// a null cell is a result that lacks it.
struct ComparedRun {
    std::string benchmark;
    int threads = 1;
    bool simd = false;
    int units = 0;  // the benchmark's unit code, as the first result that has it gives it
    std::vector<const ResultSummary*> cells;
};

struct ComparedSection {
    std::string name;
    std::vector<const SectionSummary*> cells;
    std::vector<ComparedRun> runs;
};

struct ComparedMetric {
    std::string name;
    std::vector<const MetricSummary*> cells;
};

// Sections, runs and metrics in the order they first appear; pointers point into `results`,
// which must outlive the answer.
std::vector<ComparedSection> alignSections(const std::vector<StoredResult>& results);
std::vector<ComparedMetric> alignMetrics(const std::vector<StoredResult>& results);

// score / base when both are positive scores; false otherwise (nothing to compare).
bool scoreRatio(int score, int base, double* ratio);

}  // namespace zephyrant
