// The platform layer: timer, aligned memory, affinity requests, threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>

#include "framework/aligned_memory.h"
#include "framework/thread.h"
#include "framework/thread_affinity.h"
#include "framework/timer.h"

namespace zephyrant {
namespace {

// This busy-waits instead of sleeping, so it returns only once the monotonic reading has passed
// the end.
void spinFor(double seconds) {
    const double end = monotonicSeconds() + seconds;
    while (monotonicSeconds() < end) {
    }
}

// Both a fresh timer and a reset one read 0 even after start and some elapsed time.
TEST(TimerTest, NewAndResetTimersReadZero) {
    Timer timer;
    EXPECT_EQ(0.0, timer.elapsed());
    timer.start();
    spinFor(0.001);
    timer.reset();
    EXPECT_EQ(0.0, timer.elapsed());
}

// Once stopped, the reading is frozen: a later spin leaves it unchanged, and it stays within 2 ms
// and 1 s.
TEST(TimerTest, StoppedTimerKeepsItsInterval) {
    const std::unique_ptr<Timer> timer(timerFactory());
    timer->start();
    spinFor(0.002);
    timer->stop();
    const double first = timer->elapsed();
    spinFor(0.001);
    EXPECT_EQ(first, timer->elapsed());
    EXPECT_GE(first, 0.002);
    EXPECT_LT(first, 1.0);
}

// Calling start on a running timer restarts the interval, so the next reading falls below the
// earlier one.
TEST(TimerTest, RunningTimerGrowsAndRestartsOnStart) {
    Timer timer;
    timer.start();
    const double early = timer.elapsed();
    spinFor(0.001);
    const double later = timer.elapsed();
    EXPECT_GT(later, early);
    timer.start();
    EXPECT_LT(timer.elapsed(), later);
}

// The timer runs on the monotonic clock, not the settable wall clock.
TEST(TimerTest, ReadsTheMonotonicClock) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The timespec becomes seconds as whole seconds plus nanoseconds times 1e-9. The tolerance is
    // half a second.
    const double expected = now.tv_sec + now.tv_nsec * 1e-9;
    EXPECT_NEAR(expected, monotonicSeconds(), 0.5);
}

TEST(AlignedMemoryTest, ReturnsAlignedWritableBlocks) {
    for (unsigned alignment : {16u, 64u, 4096u}) {
        // A size of 0 must still give a non-null block aligned like the others.
        for (unsigned size : {0u, 1u, 100u, 1000u}) {
            unsigned char* block = static_cast<unsigned char*>(alignedAlloc(size, alignment));
            ASSERT_NE(nullptr, block);
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % alignment);
            for (unsigned i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i);
            alignedFree(block);  // the sanitizer build checks the underlying block is released
        }
    }
}

// Processor 1000 is queried too, and it still reads as enabled after everything but 0 was
// disabled. set_default_affinity at the end keeps later tests from staying restricted.
TEST(ThreadAffinityTest, EveryProcessorStaysEnabled) {
    ThreadAffinity affinity;
    EXPECT_TRUE(affinity.is_processor_enabled(0));
    affinity.disable_all_processors();
    affinity.enable_processor(0);
    affinity.set_affinity();
    for (unsigned k : {0u, 1u, 63u, 1000u}) EXPECT_TRUE(affinity.is_processor_enabled(k));
    affinity.set_default_affinity();
}

class FlagWorker : public Thread::Worker {
public:
    void thread_main() override { ran = true; }
    bool ran = false;
};

// Constructing a Thread with a worker starts it. Joining before reset means the flag is read only
// after thread_main finished.
TEST(ThreadTest, StartsJoinsAndDeletes) {
    FlagWorker worker;
    std::unique_ptr<Thread> thread = std::make_unique<Thread>(&worker);
    EXPECT_TRUE(thread->started());
    thread->join();
    thread.reset();
    EXPECT_TRUE(worker.ran);
}

}  // namespace
}  // namespace zephyrant
