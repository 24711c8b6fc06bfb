// The measurement protocol: thread counts, call counts, best-run selection, SIMD dispatch.
#include "framework/benchmark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

// Counts the protocol's calls and returns scripted rates and elapsed times.
class ScriptedBenchmark : public SIMDBenchmark {
public:
    // Single-threaded runs call units exactly once in eight timed runs, so this counter lets the
    // test check that the protocol reads the unit only once per run.
    explicit ScriptedBenchmark(const Parameters* parameters) : SIMDBenchmark(parameters) {}
    BenchmarkUnit units() override {
        ++unitsCalls;
        return kFlops;
    }
    void reset() override { ++resetCalls; }
    void workerScalar(int) override { scalarCalls += 1; }
    void workerVector(int) override { vectorCalls += 1; }
    // The index is the call count modulo 8, so a second run starts again at rates[0]. With the
    // default 1 to 8 the eighth timed run reports 8, the best. After one full run computeCalls is
    // 8, and 8 % 8 = 0 picks rates[0] for the first timed run of the next.
    double computeResult(double) override {
        const double rate = rates[computeCalls % 8];
        ++computeCalls;
        return rate;
    }

    // Tests overwrite these before calling run to script where the best rate falls.
    double rates[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int unitsCalls = 0, resetCalls = 0, computeCalls = 0;
    // These are atomic because in multi-threaded instances several workers increment them
    // concurrently.
    std::atomic<unsigned long long> scalarCalls{0}, vectorCalls{0};
};

// A thread the system refused to start.
class RefusedThread : public Thread {
public:
    RefusedThread() : Thread(EAGAIN) {}
};

// Derives its work from threadCount, as the workloads do; the second worker never starts.
class OneWorkerRefused : public Benchmark {
public:
    explicit OneWorkerRefused(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {}
    // The rate grows with threadCount, so the test can see whether any rate was recorded at all.
    // It expects 0 because a worker did not start.
    double computeResult(double) override { return 1000.0 * threadCount; }

protected:
    std::unique_ptr<Thread> startThread(Worker* worker) override {
        // Starts alternate: the first is let through, the second refused, and so on. Any run with
        // at least two workers therefore loses one.
        if (++starts % 2 == 0) return std::make_unique<RefusedThread>();
        return Benchmark::startThread(worker);
    }

private:
    int starts = 0;
};

TEST(BenchmarkTest, WorkerThatDidNotStartLeavesNoRateAndSaysWhy) {
    // The fields are the benchmark type, whether the instance is multi-threaded, and whether
    // workers use the vector path. With true here there are at least two workers, so one is always
    // refused.
    const Benchmark::Parameters parameters = {kDotProduct, true, false};
    OneWorkerRefused benchmark(&parameters);
    testing::internal::CaptureStderr();
    benchmark.run();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0.0, benchmark.result()->value);
    EXPECT_EQ(0.0, benchmark.result()->elapsed);
    EXPECT_NE(std::string::npos, message.find("could not be started")) << message;
    EXPECT_NE(std::string::npos, message.find("202")) << message;
    // The run must print exactly one line to standard error.
    EXPECT_EQ(1, static_cast<int>(std::count(message.begin(), message.end(), '\n')));
}

// Each of the eight timed runs resets once, calls the one scalar worker once and computes one
// rate. The best of 1 to 8 is 8.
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
    // The expected count is the logical processor count but never below two, so a one-processor
    // machine still gets 2. Vector calls total 8 per worker.
    const int expected = std::max(2, static_cast<int>(systemMetricInteger(kLogicalProcessors)));
    EXPECT_EQ(expected, benchmark.result()->threads);
    EXPECT_EQ(8u * expected, static_cast<unsigned long long>(benchmark.vectorCalls));
    EXPECT_EQ(0u, static_cast<unsigned long long>(benchmark.scalarCalls));
    EXPECT_TRUE(benchmark.result()->simd);
}

// Before any run the record is zeroed, and its type is kNoBenchmark even though the parameters
// name kMandelbrot.
TEST(BenchmarkTest, ResultIsZeroBeforeRun) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedBenchmark benchmark(&parameters);
    const Result* result = benchmark.result();
    EXPECT_EQ(0, result->threads);
    EXPECT_EQ(0.0, result->value);
    EXPECT_EQ(0.0, result->elapsed);
    EXPECT_EQ(kNoBenchmark, result->type);
}

// Every run reports the same rate: the record keeps the longest of the eight elapsed times.
class EqualRateBenchmark : public Benchmark {
public:
    explicit EqualRateBenchmark(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override {}
    // Runs 2 and 5 take longer than the others.
    void worker(int) override {
        // runs is raised by computeResult after each timed run, so the worker sees 0 to 7 in
        // order.
        const int run = runs;
        // Runs 2 and 5 spin for 4 ms against 0.5 ms, so their elapsed times stand clearly above
        // the rest.
        const double end = monotonicSeconds() + (run == 2 || run == 5 ? 0.004 : 0.0005);
        while (monotonicSeconds() < end) {
        }
    }
    double computeResult(double elapsed) override {
        elapsedSeen.push_back(elapsed);
        ++runs;
        return 42.0;
    }

    int runs = 0;
    std::vector<double> elapsedSeen;
};

TEST(BenchmarkTest, EqualRatesKeepTheLongestElapsedTime) {
    const Benchmark::Parameters parameters = {kStreamCopy, false, false};
    EqualRateBenchmark benchmark(&parameters);
    benchmark.run();
    ASSERT_EQ(8u, benchmark.elapsedSeen.size());
    const double longest =
        *std::max_element(benchmark.elapsedSeen.begin(), benchmark.elapsedSeen.end());
    EXPECT_EQ(42.0, benchmark.result()->value);
    EXPECT_EQ(longest, benchmark.result()->elapsed);
    EXPECT_EQ(kBytesPerSecond, benchmark.result()->units);
}

// The highest rate wins even when it was neither first nor last, and its own elapsed is kept.
TEST(BenchmarkTest, BestRateWinsWhereverItFalls) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedBenchmark benchmark(&parameters);
    // The best rate, 9, occurs twice and is neither first nor last.
    const double rates[8] = {3, 9, 1, 9, 2, 0, 5, 4};
    std::copy(rates, rates + 8, benchmark.rates);
    benchmark.run();
    EXPECT_EQ(9.0, benchmark.result()->value);
    EXPECT_GT(benchmark.result()->elapsed, 0.0);
}

TEST(BenchmarkTest, RunAgainOverwritesTheRecord) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedBenchmark benchmark(&parameters);
    benchmark.run();
    benchmark.rates[0] = 100;
    // The second run's first computeResult call reads rates[0] = 100, so 100 becomes the best.
    // Reset counts keep adding up to 16.
    benchmark.run();
    EXPECT_EQ(100.0, benchmark.result()->value);
    EXPECT_EQ(16, benchmark.resetCalls);
}

}  // namespace
}  // namespace zephyrant
