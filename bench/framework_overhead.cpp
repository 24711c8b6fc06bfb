// The measurement framework's own cost inside every timed run (thread start and join around a
// worker that does nothing), with one and with two worker threads, as the framework places them
// and as the system would place them; beside it the shortest timed run of any instance (the
// vector stream copy's best run). Counters "run_us" are per timed run: the median and the least
// of the eight a run() makes. Measured alternately; read the "median" and "max" rows.
// Run: ./build/bench_framework_overhead  (default 8 interleaved repetitions; override with flags)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/alternating.h"
#include "bench/support/machine.h"
#include "benchmark/stream.h"
#include "framework/benchmark.h"

namespace zephyrant {
namespace {

class EmptyWorkload : public Benchmark {
public:
    explicit EmptyWorkload(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {}
    // The rate is the inverse of the run's time, so the best run is the cheapest one.
    double computeResult(double elapsed) override { return elapsed > 0 ? 1.0 / elapsed : 1e9; }
};

void setRunTimes(benchmark::State& state, const std::vector<double>& seconds) {
    state.counters["run_us_median"] = median(seconds) * 1e6;
    state.counters["run_us_least"] = *std::min_element(seconds.begin(), seconds.end()) * 1e6;
}

// Arg 0: one worker thread; arg 1: the multithreaded form (the processor count, at least 2).
// The per-run times are the framework's own (its timer ticks in microseconds), from the rates.
void BM_PlacedTimedRun(benchmark::State& state) {
    const Benchmark::Parameters parameters = {kMandelbrot, state.range(0) != 0, false};
    EmptyWorkload workload(&parameters);
    std::vector<double> seconds;
    for (auto _ : state) {
        workload.run();
        for (double rate : workload.result()->runRates) seconds.push_back(1.0 / rate);
    }
    setRunTimes(state, seconds);
    state.counters["threads"] = workload.threads();
}
BENCHMARK(BM_PlacedTimedRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);

class NoWork : public Thread::Worker {
public:
    void thread_main() override {}
};

// The same start and join on threads the system places, as the framework once made them.
void BM_UnplacedTimedRun(benchmark::State& state) {
    const int count = state.range(0) != 0 ? workerThreadCount(true) : 1;
    NoWork body;
    std::vector<std::unique_ptr<Thread>> threads(count);
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) threads[i] = std::make_unique<Thread>(&body);
        for (int i = 0; i < count; ++i) {
            threads[i]->join();
            threads[i].reset();
        }
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    setRunTimes(state, seconds);
    state.counters["threads"] = count;
}
BENCHMARK(BM_UnplacedTimedRun)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1600);

// A real workload run by the framework, each worker timing itself: what the run's interval holds
// beyond its slowest worker is the framework's start and join. After a worker has streamed its
// arrays through the caches, the system's thread paths run cold, so this is the cost an instance
// really carries; the empty workload above shows the same paths warm.
class SelfTimedStream : public Benchmark {
public:
    explicit SelfTimedStream(const Parameters* parameters)
        : Benchmark(parameters), inner(Stream::factory(parameters)), workerSeconds(threadCount) {}
    BenchmarkUnit units() override { return inner->units(); }
    void reset() override { inner->reset(); }
    void worker(int index) override {
        const auto start = std::chrono::steady_clock::now();
        inner->worker(index);
        workerSeconds[index] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double computeResult(double elapsed) override {
        runs.push_back(elapsed);
        harness.push_back(elapsed - *std::max_element(workerSeconds.begin(), workerSeconds.end()));
        return inner->computeResult(elapsed);
    }
    std::vector<double> runs, harness;  // seconds per timed run: whole, and beyond the workers

private:
    std::unique_ptr<Benchmark> inner;
    std::vector<double> workerSeconds;
};

// Arg 0: one worker (the catalogue's stream copy); arg 1: one per processor, each on its arrays.
void BM_HarnessAroundStreamCopy(benchmark::State& state) {
    const Benchmark::Parameters parameters = {kStreamCopy, state.range(0) != 0, true};
    SelfTimedStream workload(&parameters);
    for (auto _ : state) workload.run();
    setRunTimes(state, workload.harness);
    state.counters["harness_share_%"] = 100.0 * median(workload.harness) / median(workload.runs);
    state.counters["threads"] = workload.threads();
}
BENCHMARK(BM_HarnessAroundStreamCopy)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

// The shortest timed run of the suite: the best of eight of the vector stream copy, whose
// 8 MiB move takes well under a millisecond.
void BM_ShortestInstanceRun(benchmark::State& state) {
    const Benchmark::Parameters parameters = {kStreamCopy, false, true};
    double elapsed = 0.0;
    for (auto _ : state) {
        std::unique_ptr<Benchmark> stream(Stream::factory(&parameters));
        stream->run();
        elapsed = stream->result()->elapsed;
    }
    state.counters["best_run_us"] = elapsed * 1e6;
}
BENCHMARK(BM_ShortestInstanceRun)->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::useThisMachinesProcessors();
    return zephyrant::runAlternating(argc, argv, 8);
}
