// Helpers shared by the comparison targets: every side is measured alternately, in the same
// minutes, and reported by its best and its spread (the machine is shared and its speed drifts).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zephyrant {

// The command line with the defaults of an alternating comparison put first, so that flags given
// by the person still win: repetitions interleaved in random order, only the aggregates shown.
inline std::vector<char*> alternatingArguments(int argc, char** argv, int repetitions) {
    static std::vector<std::string> defaults;
    defaults = {"--benchmark_enable_random_interleaving=true",
                "--benchmark_repetitions=" + std::to_string(repetitions),
                "--benchmark_report_aggregates_only=true"};
    std::vector<char*> arguments(argv, argv + 1);
    for (std::string& flag : defaults) arguments.push_back(&flag[0]);
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

// Runs the registered benchmarks as an alternating comparison; the bench program's main.
inline int runAlternating(int argc, char** argv, int repetitions) {
    std::vector<char*> arguments = alternatingArguments(argc, argv, repetitions);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

inline double bestOf(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Adds the "max" aggregate (the best repetition) beside mean, median, stddev and cv.
inline benchmark::internal::Benchmark* withBest(benchmark::internal::Benchmark* measurement) {
    return measurement->ComputeStatistics("max", bestOf);
}

}  // namespace zephyrant
