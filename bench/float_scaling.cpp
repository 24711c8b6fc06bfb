// Rates of the floating-point workloads' single- and multi-threaded instances and their ratio,
// each instance measured as the suite does (run(): eight timed runs, best kept).
// Run: ./build/bench_float_scaling [rounds]  (default 1 round; each round measures every pair).
// Column "cores" is the processor time the multi-threaded instance got per second of wall time:
// near 1 instead of 2 means other processes held a processor, not that the workload fails to scale.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/support/machine.h"
#include "driver/metadata.h"

namespace zephyrant {
namespace {

// The best rate of the instance's eight runs, and in *elapsed that run's seconds.
double measure(const Benchmark::Parameters* parameters, double* elapsed) {
    const Factory factory = Metadata::benchmark_factory(parameters->type);
    if (!factory) return 0.0;
    const std::unique_ptr<Benchmark> instance(factory(parameters));
    instance->run();
    *elapsed = instance->result()->elapsed;
    return instance->result()->value;
}

double processorSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Measures the single- and multi-threaded forms of one workload with the same `simd`.
void measurePair(BenchmarkType type, bool simd) {
    const Benchmark::Parameters single = {type, false, simd}, multi = {type, true, simd};
    double singleSeconds = 0.0, multiSeconds = 0.0;
    const double singleRate = measure(&single, &singleSeconds);
    if (singleRate == 0.0) return;
    const double processorBefore = processorSeconds(), wallBefore = wallSeconds();
    const double multiRate = measure(&multi, &multiSeconds);
    const double cores = (processorSeconds() - processorBefore) / (wallSeconds() - wallBefore);
    std::printf("%-18s %-6s %12.5g %10.3g %12.5g %10.3g %6.3f %6.2f\n",
                Catalogue::benchmark_name(type).c_str(), simd ? "vector" : "scalar", singleRate,
                singleSeconds, multiRate, multiSeconds, multiRate / singleRate, cores);
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::useThisMachinesProcessors();
    using namespace zephyrant;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    std::printf("%d worker threads in the multi-threaded form\n", workerThreadCount(true));
    std::printf("%-18s %-6s %12s %10s %12s %10s %6s %6s\n", "workload", "form", "single/s",
                "seconds", "multi/s", "seconds", "ratio", "cores");
    for (int round = 0; round < rounds; ++round) {
        for (BenchmarkType type : Catalogue::benchmarks(kFloatingPointSection)) {
            measurePair(type, false);
            if (type == kDotProduct) measurePair(type, true);
        }
    }
    return 0;
}
