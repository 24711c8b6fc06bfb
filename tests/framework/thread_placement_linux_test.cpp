// A single worker runs on the processor of the thread that runs the instance, in every run, and
// the caller gets its former processor set back.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <vector>

#include "framework/benchmark.h"
#include "framework/thread_placement.h"

namespace zephyrant {
namespace {

// The set is zeroed first, so a failed call yields an empty set instead of leftover stack
// contents.
cpu_set_t currentSet() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    return set;
}

class WhereWorkersRun : public Benchmark {
public:
    explicit WhereWorkersRun(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    // reset runs on the caller's thread before each timed run, so it records where the instance is
    // being run.
    void reset() override { callerProcessor = sched_getcpu(); }
    void worker(int) override {
        // The counters are atomic because several workers update them at once in the
        // multi-threaded test.
        if (sched_getcpu() != callerProcessor) elsewhere += 1;
        const cpu_set_t mine = currentSet();
        // A worker counts as pinned when its affinity set holds exactly one processor.
        if (CPU_COUNT(&mine) == 1) pinned += 1;
    }
    double computeResult(double) override { return 1.0; }

    int callerProcessor = -1;
    std::atomic<unsigned long long> elsewhere{0}, pinned{0};
};

TEST(ThreadPlacementTest, SingleWorkerRunsOnTheCallersProcessor) {
    const cpu_set_t before = currentSet();
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    WhereWorkersRun workload(&parameters);
    workload.run();
    EXPECT_EQ(0u, static_cast<unsigned long long>(workload.elsewhere));
    // Eight timed runs with one worker each should give eight pinned runs, none of them elsewhere.
    // Equal sets before and after show the caller's affinity was restored.
    EXPECT_EQ(8u, static_cast<unsigned long long>(workload.pinned));
    const cpu_set_t after = currentSet();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(ThreadPlacementTest, SeveralWorkersAreLeftToTheSystem) {
    const cpu_set_t before = currentSet();
    const Benchmark::Parameters parameters = {kMandelbrot, true, false};
    WhereWorkersRun workload(&parameters);
    workload.run();
    // This is checked only when more than one processor is allowed; with one, every worker's set
    // has a single member and would count as pinned anyway.
    if (CPU_COUNT(&before) > 1) {
        EXPECT_EQ(0u, static_cast<unsigned long long>(workload.pinned));
    }
    const cpu_set_t after = currentSet();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

}  // namespace
}  // namespace zephyrant
