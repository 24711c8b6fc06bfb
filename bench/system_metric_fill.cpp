// Time of one whole metric cache fill through this platform's probe (start-up cost of the suite).
#include <benchmark/benchmark.h>

#include "sysinfo/base_system.h"
#include "sysinfo/system_metric.h"

namespace {

void BM_SystemMetricFill(benchmark::State& state) {
    for (auto _ : state) {
        zephyrant::SystemMetricCache cache(&zephyrant::system_factory);
        benchmark::DoNotOptimize(cache.lookup(zephyrant::kSimd).ivalue);
    }
}
// Registered first so that its single fill is the process's first, as at start-up.
BENCHMARK(BM_SystemMetricFill)->Name("BM_SystemMetricFirstFill")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemMetricFill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
