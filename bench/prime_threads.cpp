// Rates of the "Primality Test" workload single- and multi-threaded, and their ratio.
// Usage: bench_prime_threads [rounds]; each round runs both instances (eight timed runs each).
#include <cstdio>
#include <cstdlib>

#include "benchmark/prime/prime.h"

namespace {

double bestRate(const zephyrant::Benchmark::Parameters* parameters, int* threads) {
    zephyrant::Benchmark* prime = zephyrant::Prime::factory(parameters);
    prime->run();
    const double rate = prime->result()->value;
    *threads = prime->result()->threads;
    delete prime;
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const zephyrant::Benchmark::Parameters single = {zephyrant::kPrimalityTest, false, false};
    const zephyrant::Benchmark::Parameters multi = {zephyrant::kPrimalityTest, true, false};
    double bestSingle = 0;
    double bestMulti = 0;
    int threads = 0;
    for (int round = 1; round <= rounds; ++round) {
        int one = 0;
        const double singleRate = bestRate(&single, &one);
        const double multiRate = bestRate(&multi, &threads);
        std::printf("round %d: single %.4g flops, %d threads %.4g flops, ratio %.3f\n", round,
                    singleRate, threads, multiRate, multiRate / singleRate);
        if (singleRate > bestSingle) bestSingle = singleRate;
        if (multiRate > bestMulti) bestMulti = multiRate;
    }
    std::printf("best: single %.4g flops, %d threads %.4g flops, ratio %.3f\n", bestSingle,
                threads, bestMulti, bestMulti / bestSingle);
    return 0;
}
