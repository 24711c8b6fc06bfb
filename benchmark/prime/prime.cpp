// The "Primality Test" workload: each worker squares its own residue modulo 2^132049 - 1.
#include "benchmark/prime/prime.h"

#include <cmath>

#include "framework/aligned_memory.h"

namespace zephyrant {

Benchmark* Prime::factory(const Benchmark::Parameters* parameters) {
    return new Prime(parameters);
}

Prime::Prime(const Benchmark::Parameters* parameters)
    : Benchmark(parameters),
      contexts(threadCount),
      signals(threadCount),
      exponent(132049),
      fftLength(16384),
      iterations(100) {
    for (int t = 0; t < threadCount; ++t) {
        contexts[t] = new PrimeContext();
        signals[t] = static_cast<double*>(alignedAlloc(fftLength * sizeof(double), 64));
        init_fft(fftLength, contexts[t]);
        init_lucas(exponent, fftLength, contexts[t]);
    }
}

Prime::~Prime() {
    for (int t = 0; t < threadCount; ++t) {
        fini_lucas(contexts[t]);
        fini_fft(contexts[t]);
        delete contexts[t];
        alignedFree(signals[t]);
    }
}

BenchmarkUnit Prime::units() { return kFlops; }

void Prime::reset() {
    for (int t = 0; t < threadCount; ++t) {
        fini_lucas(contexts[t]);
        fini_fft(contexts[t]);
        init_fft(fftLength, contexts[t]);
        init_lucas(exponent, fftLength, contexts[t]);
        double* x = signals[t];
        for (int j = 0; j < fftLength; ++j) x[j] = 0.0;
        x[0] = 4.0;
    }
}

void Prime::worker(int index) {
    double* x = signals[index];
    PrimeContext* ctx = contexts[index];
    for (int i = 1; i < iterations; ++i) {
        lucas_square(x, fftLength, ctx);
        x[0] = x[0] + (-2.0);
    }
}

double Prime::computeResult(double elapsed) {
    const unsigned long long count = static_cast<unsigned long long>(exponent) *
                                     static_cast<unsigned long long>(threadCount) *
                                     static_cast<unsigned long long>(iterations);
    const float operations = static_cast<float>(count) * logf(static_cast<float>(exponent));
    return (1.0 / elapsed) * static_cast<double>(operations);
}

}  // namespace zephyrant
