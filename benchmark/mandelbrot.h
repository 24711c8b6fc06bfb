// The Mandelbrot workload: a quadratic recurrence over a fixed grid, counted in double operations.
#pragma once

#include <atomic>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

class Mandelbrot : public Benchmark {
public:
    static Benchmark* factory(const Parameters* parameters);

    // Operations one grid of 200 x 200 counts, from Python's IEEE doubles (6,120,935 iterations).
    static constexpr unsigned long long kOperations200 = 86013090ULL;

    // Checked against a grid computed once here, single-threaded.
    Mandelbrot(const Parameters* parameters, int width, int height);
    // Checked against `expectedOperations`, the count of one grid.
    Mandelbrot(const Parameters* parameters, int width, int height,
               unsigned long long expectedOperations);

    BenchmarkUnit units() override { return kFlops; }
    void reset() override { flopCount = 0; }
    // Every index computes the same complete grid.
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // Each worker's operation count, a sum over every point's iterations, is the expected one.
    // No worker's count is the expected one before its run.
    void poisonOutputs() override;
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

private:
    unsigned long long grid(int columns) const;

    std::atomic<unsigned long long> flopCount{0};
    int width;
    int height;
    std::vector<unsigned long long> workerOperations;
    unsigned long long expectedOperations;
};

}  // namespace zephyrant
