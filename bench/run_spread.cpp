// The spread of every instance's eight timed runs (best over median) and each run's waiting
// share over whole passes of the suite, without re-measurement: run it on a quiet machine to see
// how far steady instances spread, and beside a busy one to see the waiting shares rise.
// Run: ./build/bench_run_spread [passes]   (default 3; one line per instance and pass)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "driver/zephyrant_driver.h"
#include "framework/benchmark.h"

namespace zephyrant {
namespace {

// How far the best of the runs lies above their median, as a fraction; 0 without a median.
double runSpread(const double* rates, int count) {
    std::vector<double> sorted(rates, rates + count);
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
    return median > 0.0 ? sorted.back() / median - 1.0 : 0.0;
}

class SpreadPrinter : public OutputFilter {
public:
    explicit SpreadPrinter(int pass) : pass(pass) {}
    void instanceMeasured(const std::string& name, const Result& result) override {
        std::printf("%d\t%-20s\t%d\t%s\t%.2f%%\t%.4g\t%.3f ms\t", pass, name.c_str(),
                    result.threads, result.simd ? "vector" : "scalar",
                    100.0 * runSpread(result.runRates, Benchmark::kTimedRuns), result.value,
                    result.elapsed * 1e3);
        // Every run's rate as a share of the best, in run order: drifts and first-run effects show.
        for (double rate : result.runRates) std::printf(" %3.0f", 100.0 * rate / result.value);
        // Every run's waiting share, in percent of its wall time.
        std::printf("\twaited");
        for (double share : result.runWaiting) std::printf(" %4.1f", 100.0 * share);
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    int pass;
};

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 3;
    std::printf(
        "pass\tbenchmark\tthreads\tform\tspread (best over median)\tbest rate\tbest run\truns (%% "
        "of best)\twaited (%% of each run)\n");
    for (int pass = 1; pass <= passes; ++pass) {
        zephyrant::SpreadPrinter printer(pass);
        zephyrant::ZephyrantDriver driver(&printer);
        driver.setRemeasure(false);
        const std::unique_ptr<zephyrant::DocZephyrant> document = driver.runBenchmarks(
            zephyrant::Metrics::kLeftOut, zephyrant::Instances::kAll);
    }
    return 0;
}
