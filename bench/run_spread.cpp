// The spread of every instance's eight timed runs (best over median) over whole passes of the
// suite, the figure the program's spread warning is judged by: run it on a quiet machine to see
// how far steady instances spread, and so where "widely" begins.
// Run: ./build/bench_run_spread [passes]   (default 3; one line per instance and pass)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/document.h"
#include "driver/zephyrant_driver.h"
#include "framework/benchmark.h"
#include "output/spread_warning.h"

namespace zephyrant {
namespace {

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
        "of best)\n");
    for (int pass = 1; pass <= passes; ++pass) {
        zephyrant::SpreadPrinter printer(pass);
        zephyrant::ZephyrantDriver driver(&printer);
        std::unique_ptr<zephyrant::DocZephyrant> document(driver.runBenchmarks(false, false));
    }
    return 0;
}
