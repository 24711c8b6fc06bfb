// The interrupt key in the endless modes: the first SIGINT cancels the driver gently, the
// second has its default effect.
#include "cli/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <vector>

#include "driver/baseline.h"
#include "driver/zephyrant_driver.h"
#include "output/quiet_output.h"

namespace zephyrant {
namespace {

// Set by the filter: the next instance raises SIGINT from inside its worker thread, as a
// terminal's interrupt may arrive on any thread of the process.
std::atomic<bool> raiseInNextWorker{false};

class InterruptingWorkload : public Benchmark {
public:
    explicit InterruptingWorkload(const Parameters* parameters) : Benchmark(parameters) {}
    static Benchmark* factory(const Parameters* parameters) {
        return new InterruptingWorkload(parameters);
    }
    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override {}
    void worker(int) override {
        if (raiseInNextWorker.exchange(false)) raise(SIGINT);
    }
    double computeResult(double) override {
        return getBaseline(parameters->type, threadCount > 1, parameters->simd);
    }
};

Factory interruptingFactories(BenchmarkType) { return &InterruptingWorkload::factory; }

// Counts what the loop reports. A loop that the interrupt failed to end is cancelled here after
// a few passes, so the test fails with its name instead of running on.
class CountingFilter : public QuietOutput {
public:
    static constexpr size_t kMostPasses = 4;

    explicit CountingFilter(ZephyrantDriver** driver) : driver(driver) {}
    void finishBenchmark(DocBenchmark*) override {
        if (++benchmarksFinished == interruptAfter) raiseInNextWorker = true;
    }
    void loopResult(const std::vector<int>& scores, double) override {
        reports.push_back(scores);
        if (reports.size() >= kMostPasses && *driver != nullptr) (*driver)->cancel();
    }

    int interruptAfter = 0;
    int benchmarksFinished = 0;
    std::vector<std::vector<int>> reports;

private:
    ZephyrantDriver** driver;
};

// The interrupt tests need SIGINT at its default: a process started in the background by a
// non-interactive shell (as the emulated test run may be) inherits it ignored, and the program
// rightly keeps ignoring it then. The disposition the process came with is put back afterwards.
class InterruptTest : public testing::Test {
protected:
    void SetUp() override {
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        sigaction(SIGINT, &defaultAction, &inherited);
    }
    void TearDown() override { sigaction(SIGINT, &inherited, nullptr); }

private:
    struct sigaction inherited = {};
};

void (*currentInterruptHandler())(int) {
    struct sigaction current;
    sigaction(SIGINT, nullptr, &current);
    return current.sa_handler;
}

// Interrupted in the third benchmark of the second pass: that benchmark completes, the pass
// ends, the loop reports once more without that pass's score and returns.
TEST_F(InterruptTest, FirstInterruptEndsTheLoopAfterTheCurrentBenchmark) {
    ZephyrantDriver* running = nullptr;
    CountingFilter filter(&running);
    filter.interruptAfter = 21 + 2;
    ZephyrantDriver driver(&filter);
    running = &driver;
    driver.setFactoryLookup(&interruptingFactories);
    ASSERT_TRUE(cancelOnInterrupt(&driver));
    driver.runLoopBenchmarks();
    ASSERT_LT(filter.reports.size(), CountingFilter::kMostPasses)
        << "the interrupt did not end the loop";
    EXPECT_EQ(21 + 3, filter.benchmarksFinished);
    EXPECT_EQ((std::vector<std::vector<int>>{{1000}, {1000}}), filter.reports);
    // A second interrupt would now end the process: the handler has put the default back.
    EXPECT_EQ(SIG_DFL, currentInterruptHandler());
    restoreDefaultInterrupt();
    EXPECT_EQ(SIG_DFL, currentInterruptHandler());
}

TEST_F(InterruptTest, HandlerIsInstalledUntilRestored) {
    QuietOutput filter;
    ZephyrantDriver driver(&filter);
    ASSERT_TRUE(cancelOnInterrupt(&driver));
    EXPECT_NE(SIG_DFL, currentInterruptHandler());
    restoreDefaultInterrupt();
    EXPECT_EQ(SIG_DFL, currentInterruptHandler());
}

// A process started with interrupts ignored (a background job) keeps ignoring them.
TEST_F(InterruptTest, IgnoredInterruptStaysIgnored) {
    signal(SIGINT, SIG_IGN);
    QuietOutput filter;
    ZephyrantDriver driver(&filter);
    EXPECT_TRUE(cancelOnInterrupt(&driver));
    EXPECT_EQ(SIG_IGN, currentInterruptHandler());
    restoreDefaultInterrupt();
    EXPECT_EQ(SIG_IGN, currentInterruptHandler());
}

}  // namespace
}  // namespace zephyrant
