// The dot product workload: repeated single-precision dot products, scalar and vector forms.
#pragma once

#include <atomic>
#include <vector>

#include "benchmark/dot_product_kernels.h"
#include "framework/benchmark.h"

namespace zephyrant {

// The product a[j] x b[j] of element j of a pass of `length`: +2^-9 in the first half, then
// -2^-10 once and -2^-9 for the rest. A pass sums to 2^-10 for an even length; the running sum
// within a pass visits no value twice, so a run cut short anywhere in its last pass misses.
float dotProductTerm(unsigned j, unsigned length);

class DotProduct : public SIMDBenchmark {
public:
    static Benchmark* factory(const Parameters* parameters);

    // Gives every worker index its own two cache-line-aligned vectors: a holds dotProductTerm(j)
    // / 2 and b 2.0f throughout.
    DotProduct(const Parameters* parameters, unsigned length, unsigned repetitions);
    ~DotProduct() override;

    BenchmarkUnit units() override { return kFlops; }
    void reset() override { sum = 0.0f; }
    double computeResult(double elapsed) override;
    void workerScalar(int index) override;
    // Uses the strongest instruction set's kernel, chosen at construction.
    void workerVector(int index) override;

    const float* vectorA(int index) const { return inputA[index]; }
    const float* vectorB(int index) const { return inputB[index]; }

    // The workers' totals; read by tests only, the figure never depends on it.
    float total() const { return sum; }

    // Not a number in every worker's sum before its run.
    void poisonOutputs() override;
    // Each worker's sum against exact arithmetic: every product and every partial sum, in the
    // scalar loop and in each vector lane, is a multiple of 2^-10 below 2^14, so all are exact
    // and the sum is repetitions x 2^-10 (for an even length), whatever the order of addition. A
    // skipped pass or a pass cut short changes it.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;
    float expectedSum() const;

private:
    unsigned length;
    unsigned repetitions;
    float** inputA;
    float** inputB;
    // Atomic, so that concurrent workers' additions do not race (addTo()).
    std::atomic<float> sum{0.0f};
    DotProductKernel vectorKernel;
    std::vector<float> workerSums;
};

}  // namespace zephyrant
