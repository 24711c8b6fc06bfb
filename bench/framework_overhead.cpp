// The measurement framework's own cost: one run() (eight timed runs) of a workload that does
// nothing, with one and with two worker threads.
#include <benchmark/benchmark.h>

#include "framework/benchmark.h"

namespace zephyrant {
namespace {

class EmptyWorkload : public Benchmark {
public:
    explicit EmptyWorkload(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {}
    double computeResult(double elapsed) override { return elapsed; }
};

// Arg 0: one worker thread; arg 1: the multithreaded form (the processor count, at least 2).
void BM_EmptyInstanceRun(benchmark::State& state) {
    const Benchmark::Parameters parameters = {kMandelbrot, state.range(0) != 0, false};
    EmptyWorkload workload(&parameters);
    for (auto _ : state) workload.run();
    state.counters["threads"] = workload.threads();
}
BENCHMARK(BM_EmptyInstanceRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zephyrant

BENCHMARK_MAIN();
