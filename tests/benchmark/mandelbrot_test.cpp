// The Mandelbrot workload's operation counts for small grids and the catalogue grid.
#include "benchmark/mandelbrot.h"

#include <gtest/gtest.h>

namespace zephyrant {
namespace {

const Benchmark::Parameters kMandelbrotSingle = {kMandelbrot, false, false};

struct GridCase {
    int width;
    int height;
    double count;
};

TEST(MandelbrotTest, OneWorkerCallAddsTheGridsCount) {
    // Expected operation counts for 1 x 1, 2 x 2 and the 200 x 200 grid.
    const GridCase cases[] = {{1, 1, 50}, {2, 2, 3672}, {200, 200, 86013090}};
    for (const GridCase& grid : cases) {
        Mandelbrot mandelbrot(&kMandelbrotSingle, grid.width, grid.height);
        mandelbrot.reset();
        mandelbrot.worker(0);
        EXPECT_EQ(grid.count, mandelbrot.computeResult(1.0)) << grid.width << " x " << grid.height;
    }
}

TEST(MandelbrotTest, EveryIndexComputesTheWholeGridAndResetClears) {
    Mandelbrot mandelbrot(&kMandelbrotSingle, 200, 200);
    // The index does not limit the work: each call adds the whole grid, and no reset precedes the
    // first call.
    mandelbrot.worker(0);
    mandelbrot.worker(5);
    // Two grids in 0.5 s doubles the rate twice.
    EXPECT_EQ(2 * 86013090.0 / 0.5, mandelbrot.computeResult(0.5));
    mandelbrot.reset();
    EXPECT_EQ(0.0, mandelbrot.computeResult(1.0));
}

TEST(MandelbrotTest, FactoryInstanceRunsAndCountsPerThread) {
    const Benchmark::Parameters multi = {kMandelbrot, true, false};
    Benchmark* mandelbrot = Mandelbrot::factory(&multi);
    mandelbrot->run();
    const Result* result = mandelbrot->result();
    EXPECT_EQ(kFlops, result->units);
    EXPECT_GE(result->threads, 2);
    // The rate must match the thread count times one grid over the elapsed time, to a relative
    // 1e-12.
    EXPECT_NEAR(result->threads * 86013090.0 / result->elapsed, result->value, result->value * 1e-12);
    delete mandelbrot;
}

}  // namespace
}  // namespace zephyrant
