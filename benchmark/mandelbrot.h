// The Mandelbrot workload: a quadratic recurrence over a fixed grid, counted in double operations.
#pragma once

#include "framework/atomic.h"
#include "framework/benchmark.h"

namespace zephyrant {

class Mandelbrot : public Benchmark {
public:
    static Benchmark* factory(const Parameters* parameters);

    Mandelbrot(const Parameters* parameters, int width, int height);

    BenchmarkUnit units() override { return kFlops; }
    void reset() override { flopCount = 0; }
    // Every index computes the same complete grid.
    void worker(int index) override;
    double computeResult(double elapsed) override;

private:
    atomic<unsigned long long> flopCount;
    int width;
    int height;
};

}  // namespace zephyrant
