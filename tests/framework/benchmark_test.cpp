// The measurement protocol: thread counts, call counts, best-run selection, SIMD dispatch.
#include "framework/benchmark.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/atomic.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

// Counts the protocol's calls and returns scripted rates and elapsed times.
class ScriptedBenchmark : public SIMDBenchmark {
public:
    explicit ScriptedBenchmark(const Parameters* parameters) : SIMDBenchmark(parameters) {}
    BenchmarkUnit units() override {
        ++unitsCalls;
        return kFlops;
    }
    void reset() override { ++resetCalls; }
    void workerScalar(int) override { scalarCalls += 1; }
    void workerVector(int) override { vectorCalls += 1; }
    double computeResult(double) override {
        const double rate = rates[computeCalls % 8];
        ++computeCalls;
        return rate;
    }

    double rates[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int unitsCalls = 0, resetCalls = 0, computeCalls = 0;
    atomic<unsigned long long> scalarCalls, vectorCalls;
};

TEST(BenchmarkTest, SingleThreadedRunsOneWorkerEightTimes) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedBenchmark benchmark(&parameters);
    benchmark.run();
    EXPECT_EQ(8, benchmark.resetCalls);
    EXPECT_EQ(8, benchmark.computeCalls);
    EXPECT_EQ(1, benchmark.unitsCalls);
    EXPECT_EQ(8u, static_cast<unsigned long long>(benchmark.scalarCalls));
    EXPECT_EQ(0u, static_cast<unsigned long long>(benchmark.vectorCalls));
    const Result* result = benchmark.result();
    EXPECT_EQ(1, result->threads);
    EXPECT_EQ(8.0, result->value);
    EXPECT_EQ(kMandelbrot, result->type);
    EXPECT_EQ(kFlops, result->units);
    EXPECT_FALSE(result->simd);
}

TEST(BenchmarkTest, MultiThreadedUsesAtLeastTwoWorkers) {
    const Benchmark::Parameters parameters = {kDotProduct, true, true};
    ScriptedBenchmark benchmark(&parameters);
    benchmark.run();
    const int expected = std::max(2, static_cast<int>(systemMetricInteger(kLogicalProcessors)));
    EXPECT_EQ(expected, benchmark.result()->threads);
    EXPECT_EQ(8u * expected, static_cast<unsigned long long>(benchmark.vectorCalls));
    EXPECT_EQ(0u, static_cast<unsigned long long>(benchmark.scalarCalls));
    EXPECT_TRUE(benchmark.result()->simd);
}

TEST(BenchmarkTest, ResultIsZeroBeforeRun) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedBenchmark benchmark(&parameters);
    const Result* result = benchmark.result();
    EXPECT_EQ(0, result->threads);
    EXPECT_EQ(0.0, result->value);
    EXPECT_EQ(0.0, result->elapsed);
    EXPECT_EQ(kNoBenchmark, result->type);
}

TEST(AtomicTest, SumsAdditionsFromTwoThreads) {
    atomic<unsigned long long> counter;
    EXPECT_EQ(0u, static_cast<unsigned long long>(counter));
    std::thread a([&] { counter += 3; });
    std::thread b([&] { counter += 4; });
    a.join();
    b.join();
    EXPECT_EQ(7u, static_cast<unsigned long long>(counter));
    counter = 0;
    EXPECT_EQ(0u, static_cast<unsigned long long>(counter));
}

}  // namespace
}  // namespace zephyrant
