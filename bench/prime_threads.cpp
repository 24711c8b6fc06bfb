// Rates of the "Primality Test" workload single- and multi-threaded, and their ratio.
// Usage: bench_prime_threads [rounds]; each round runs both instances (eight timed runs each).
//
// On a machine shared with other jobs the wall-clock ratio mostly measures the scheduler, so the
// tool also reports work per processor-second: if two threads each get as much done per second of
// processor time as one thread alone, they do not slow each other down, and on an idle machine
// the wall-clock ratio approaches the thread count times that efficiency.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/support/machine.h"
#include "benchmark/prime/prime.h"

namespace {

struct Measurement {
    double bestRate;   // flops, best of the eight timed runs
    double cpuRate;    // flops per processor-second over the whole run() call
    int threads;
};

double processorSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

Measurement measure(const zephyrant::Benchmark::Parameters* parameters) {
    const std::unique_ptr<zephyrant::Benchmark> prime(zephyrant::Prime::factory(parameters));
    const double before = processorSeconds();
    prime->run();
    const double used = processorSeconds() - before;
    const zephyrant::Result* result = prime->result();
    // Every timed run does the same work: rate x elapsed of any run.
    const double workPerRun = result->value * result->elapsed;
    const Measurement m = {result->value, zephyrant::Benchmark::kTimedRuns * workPerRun / used,
                           result->threads};
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    zephyrant::useThisMachinesProcessors();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const zephyrant::Benchmark::Parameters single = {zephyrant::kPrimalityTest, false, false};
    const zephyrant::Benchmark::Parameters multi = {zephyrant::kPrimalityTest, true, false};
    Measurement best1 = {0, 0, 1};
    Measurement bestN = {0, 0, 0};
    for (int round = 1; round <= rounds; ++round) {
        const Measurement one = measure(&single);
        const Measurement many = measure(&multi);
        std::printf("round %d: single %.4g flops, %d threads %.4g flops, ratio %.3f;"
                    " per processor-second %.4g vs %.4g\n",
                    round, one.bestRate, many.threads, many.bestRate,
                    many.bestRate / one.bestRate, one.cpuRate, many.cpuRate);
        if (one.bestRate > best1.bestRate) best1.bestRate = one.bestRate;
        if (one.cpuRate > best1.cpuRate) best1.cpuRate = one.cpuRate;
        if (many.bestRate > bestN.bestRate) bestN.bestRate = many.bestRate;
        if (many.cpuRate > bestN.cpuRate) bestN.cpuRate = many.cpuRate;
        bestN.threads = many.threads;
    }
    const double efficiency = bestN.cpuRate / best1.cpuRate;
    std::printf("best: single %.4g flops, %d threads %.4g flops, wall-clock ratio %.3f\n",
                best1.bestRate, bestN.threads, bestN.bestRate, bestN.bestRate / best1.bestRate);
    std::printf("work per processor-second, %d threads against one: %.3f"
                " (ratio expected on an idle machine: %.2f)\n",
                bestN.threads, efficiency, bestN.threads * efficiency);
    return 0;
}
