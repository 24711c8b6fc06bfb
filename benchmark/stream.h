// The stream kernels copy, scale, add and triad on single-precision arrays, scalar and vector.
#pragma once

#include "benchmark/stream_kernels.h"
#include "framework/benchmark.h"

namespace zephyrant {

// Codes 401 to 404; the instance's code picks the kernel, Parameters.simd the form.
class Stream : public SIMDBenchmark {
  public:
    static Benchmark* factory(const Parameters* parameters);

    // Allocates a[i], b[i], c[i] (`elements` floats each) for every worker as large blocks: on a
    // large-page boundary, so also on a cache line, and backed by large pages where the system
    // grants them. Fills them once here, outside every timed run, and reset() fills them before
    // each run. Chooses the vector kernel here too.
    Stream(const Parameters* parameters, unsigned elements);
    ~Stream() override;

    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override;
    void workerScalar(int index) override;
    void workerVector(int index) override;
    double computeResult(double elapsed) override;

    // reset() fills a, b and c with 1, 2 and 5 before every run, and the kernels round exactly,
    // so the array each worker's kernel wrote holds one value throughout: copy 1, scale 15,
    // add 3, triad 17; none is what the fill left in that array, so a skipped element shows.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    float* arrayA(int index) { return a[index]; }
    float* arrayB(int index) { return b[index]; }
    float* arrayC(int index) { return c[index]; }

  private:
    void runKernel(StreamKernel kernel, int index);
    // The array the instance's kernel writes, and the value it writes there.
    float* written(int index) const;
    float writtenValue() const;

    float** a;
    float** b;
    float** c;
    unsigned elementCount;
    StreamKernel scalarKernel;
    StreamKernel vectorKernel;
};

}  // namespace zephyrant
