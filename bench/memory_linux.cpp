// Read Sequential, Write Sequential and Stdlib Copy inside the program's framework against the
// same loops in a bare pinned thread, measured alternately. Each repetition makes a new instance
// (allocation and first touch included, as the driver does) and reports its best-of-eight rate:
//   program          run() of the workload: a new, placed thread per timed run
//   unplaced-thread  the workload's own loop on a new thread per run that the system places
//   bare-pinned      the workload's own loop on the calling thread, pinned to its processor
//   memcpy-written   glibc memcpy between two written 64 MiB blocks (beside Stdlib Copy)
// Read the "max" rows (best repetition) and compare within one run of this target.
// Run: ./build/bench_memory_linux  (default 8 interleaved repetitions; override with flags)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/alternating.h"
#include "bench/support/machine.h"
#include "benchmark/memory.h"
#include "benchmark/memory_library.h"
#include "framework/thread.h"
#include "framework/thread_placement.h"

namespace zephyrant {
namespace {

constexpr unsigned kWords = 16777216;
constexpr unsigned kBytes = 4 * kWords;

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

class CallWorker : public Thread::Worker {
public:
    explicit CallWorker(Benchmark* workload) : workload(workload) {}
    void thread_main() override { workload->worker(0); }

private:
    Benchmark* workload;
};

enum Way { kProgram, kUnplacedThread, kBarePinned };

// Best of eight rates of one instance's loop, made the given way.
double bestOfEight(Benchmark* workload, Way way) {
    if (way == kProgram) {
        workload->run();
        return workload->result()->value;
    }
    std::unique_ptr<StayOnProcessor> pin(way == kBarePinned ? new StayOnProcessor() : nullptr);
    CallWorker body(workload);
    double best = 0.0;
    for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (way == kBarePinned) {
            workload->worker(0);
        } else {
            Thread thread(&body);
            thread.join();
        }
        best = std::max(best, kBytes / seconds(start));
    }
    return best;
}

// Best of eight of a new instance made by `factory`, as the driver makes it, run the given way.
void workload(benchmark::State& state, Factory factory, BenchmarkType type, Way way) {
    const Benchmark::Parameters parameters = {type, false, false};
    double best = 0.0;
    for (auto _ : state) {
        std::unique_ptr<Benchmark> instance(factory(&parameters));
        best = bestOfEight(instance.get(), way);
    }
    state.counters["B/s"] = best;
}

void memcpyWritten(benchmark::State& state) {
    double best = 0.0;
    for (auto _ : state) {
        std::unique_ptr<char[]> source(new char[kBytes]);
        std::unique_ptr<char[]> target(new char[kBytes]);
        std::memset(source.get(), 0x5a, kBytes);
        std::memset(target.get(), 0, kBytes);
        for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(target.get(), source.get(), kBytes);
            benchmark::ClobberMemory();
            best = std::max(best, kBytes / seconds(start));
        }
    }
    state.counters["B/s"] = best;
}

void registerAll() {
    const struct {
        const char* name;
        BenchmarkType type;
    } loops[] = {{"ReadSequential", kReadSequential}, {"WriteSequential", kWriteSequential}};
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"program", kProgram}, {"unplaced-thread", kUnplacedThread}, {"bare-pinned", kBarePinned}};
    for (const auto& loop : loops) {
        for (const auto& way : ways) {
            const std::string name = std::string(loop.name) + "/" + way.name;
            withBest(benchmark::RegisterBenchmark(name.c_str(), workload, &Memory::factory,
                                                  loop.type, way.way))
                ->Iterations(1);
        }
    }
    withBest(benchmark::RegisterBenchmark("StdlibCopy/program", workload, &MemoryLibrary::factory,
                                          kStdlibCopy, kProgram))
        ->Iterations(1);
    withBest(benchmark::RegisterBenchmark("StdlibCopy/memcpy-written", memcpyWritten))
        ->Iterations(1);
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::useThisMachinesProcessors();
    zephyrant::registerAll();
    return zephyrant::runAlternating(argc, argv, 8);
}
