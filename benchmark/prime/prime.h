// The "Primality Test" workload: Lucas-Lehmer iterations for 2^132049 - 1, one sequence per thread.
#pragma once

#include <vector>

#include "benchmark/prime/prime_context.h"
#include "framework/benchmark.h"

namespace zephyrant {

class Prime : public Benchmark {
public:
    static Benchmark* factory(const Benchmark::Parameters* parameters);

    explicit Prime(const Benchmark::Parameters* parameters);
    ~Prime() override;

    BenchmarkUnit units() override;
    // Rebuilds every thread's tables and reloads the start value 4.
    void reset() override;
    // Iterates s <- s^2 - 2 (iterations - 1 times) on the index's own residue.
    void worker(int index) override;
    // Nominal operations: exponent x threads x iterations x ln(exponent), in single precision.
    double computeResult(double elapsed) override;
    // Each worker's residue against s_99 mod 2^132049 - 1 from Python's exact integers,
    // compared modulo the prime 2^61 - 1 (a wrong digit changes that by a non-zero amount).
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // s_99 mod 2^132049 - 1, reduced modulo 2^61 - 1 (tools/verification_constants.py).
    static constexpr unsigned long long kResidueModM61 = 29859725412584542ULL;
    // The digits' value modulo 2^61 - 1: digit j weighs 2^ceil(q j / n).
    static unsigned long long digitsModM61(const double* x, int q, int n);

    // The residue digits of one thread, fftLength of them; for inspection after a run.
    const double* signal(int index) const { return signals[index]; }
    int length() const { return fftLength; }

protected:
    std::vector<PrimeContext*> contexts;
    std::vector<double*> signals;
    int exponent;
    int fftLength;
    int iterations;
};

}  // namespace zephyrant
