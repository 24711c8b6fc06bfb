// What a timed run records: every rate, its waiting share (formula, overhead, a run that waits).
#include "framework/worker_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "framework/benchmark.h"

namespace zephyrant {
namespace {

TEST(WorkerClockTest, WaitingShareIsWallLessCpuLessOverheadOverWallWithinZeroAndOne) {
    const struct {
        double wall, cpu, overhead, share;
    } cases[] = {
        {1.0, 0.9, 0.0, 0.1}, {2.0, 1.0, 0.5, 0.25}, {1.0, 1.2, 0.0, 0.0},
        {1.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 0.0, 0.0},  {1.0, 0.0, -1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.share, waitingShare(c.wall, c.cpu, c.overhead))
            << c.wall << " " << c.cpu << " " << c.overhead;
    }
}

TEST(WorkerClockTest, OverheadIsMeasuredOncePerThreadCount) {
    const double one = startJoinOverhead(1);
    const double two = startJoinOverhead(2);
    EXPECT_GT(one, 0.0);
    EXPECT_LT(one, 0.1);  // a start and a join, not a measurable part of any workload
    EXPECT_GT(two, 0.0);
    EXPECT_EQ(one, startJoinOverhead(1));
    EXPECT_EQ(two, startJoinOverhead(2));
}

TEST(WorkerClockTest, ThreadCpuTimeGrowsWithThisThreadsWork) {
    const WorkerClock before = readWorkerClock();
    volatile double sink = 0;
    for (int i = 0; i < 20000000 && readWorkerClock().cpuSeconds - before.cpuSeconds < 0.01; ++i) {
        sink = sink + i;
    }
    const WorkerClock after = readWorkerClock();
    EXPECT_GE(after.cpuSeconds - before.cpuSeconds, 0.01);
    EXPECT_GE(after.involuntarySwitches, before.involuntarySwitches);
}

// Workers that sleep hold no processor: each run's waiting share is nearly its whole time, on
// a quiet machine or a busy one alike.
class Sleeper : public Benchmark {
public:
    explicit Sleeper(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {
        const timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
    double computeResult(double elapsed) override { return 1.0 / elapsed; }
};

TEST(WorkerClockTest, RunRecordsEachTimedRunsSecondsAndWaitingShare) {
    for (bool multithreaded : {false, true}) {
        const Benchmark::Parameters parameters = {kMandelbrot, multithreaded, false};
        Sleeper workload(&parameters);
        workload.run();
        const Result* result = workload.result();
        for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
            EXPECT_GE(result->runSeconds[run], 0.005);
            EXPECT_GT(result->runWaiting[run], 0.5) << run;
            EXPECT_LE(result->runWaiting[run], 1.0);
            EXPECT_GE(result->runSwitches[run], 0);
        }
    }
}

// The framework keeps every timed run's rate, in order, beside the best.
class ScriptedRates : public Benchmark {
public:
    explicit ScriptedRates(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {}
    double computeResult(double) override { return 10.0 * ++calls; }
    int calls = 0;
};

TEST(WorkerClockTest, RunKeepsTheRateOfEveryTimedRun) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedRates workload(&parameters);
    workload.run();
    for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
        EXPECT_EQ(10.0 * (run + 1), workload.result()->runRates[run]);
    }
    EXPECT_EQ(80.0, workload.result()->value);
}

}  // namespace
}  // namespace zephyrant
