// The dot product workload: repeated single-precision dot products, scalar and vector forms.
#pragma once

#include <vector>

#include "benchmark/dot_product_kernels.h"
#include "framework/atomic.h"
#include "framework/benchmark.h"

namespace zephyrant {

class DotProduct : public SIMDBenchmark {
public:
    static Benchmark* factory(const Parameters* parameters);

    // Gives every worker index its own two cache-line-aligned vectors, 2.0f and 4.0f throughout.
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

    // Each worker's sum against exact arithmetic: every product is 2 x 4 = 8, so the vector
    // kernels' partial sums stay exact and total 8 x length x repetitions; the scalar loop's one
    // running sum stops growing at 2^27, where adding 8 rounds back to it (ties to even).
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;
    float expectedSum(bool vector) const;

private:
    unsigned length;
    unsigned repetitions;
    float** inputA;
    float** inputB;
    // Guarded, so that concurrent workers' additions do not race.
    atomic<float> sum;
    DotProductKernel vectorKernel;
    std::vector<float> workerSums;
};

}  // namespace zephyrant
