// The stream kernels copy, scale, add and triad on single-precision arrays, scalar and vector.
#pragma once

#include "benchmark/stream_kernels.h"
#include "framework/benchmark.h"

namespace zephyrant {

// Codes 401 to 404; the instance's code picks the kernel, Parameters.simd the form.
class Stream : public SIMDBenchmark {
  public:
    static Benchmark* factory(const Parameters* parameters);

    // Allocates a[i], b[i], c[i] (`elements` floats each, each on a cache line: kVectorAlignment)
    // for every worker; reset() fills them. Chooses the vector kernel here, outside any timed run.
    Stream(const Parameters* parameters, unsigned elements);
    ~Stream() override;

    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override;
    void workerScalar(int index) override;
    void workerVector(int index) override;
    double computeResult(double elapsed) override;

    float* arrayA(int index) { return a[index]; }
    float* arrayB(int index) { return b[index]; }
    float* arrayC(int index) { return c[index]; }

  private:
    void runKernel(StreamKernel kernel, int index);

    float** a;
    float** b;
    float** c;
    unsigned elementCount;
    StreamKernel scalarKernel;
    StreamKernel vectorKernel;
};

}  // namespace zephyrant
