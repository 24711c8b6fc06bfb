// A worker's CPU time and preemptions, and the start/join overhead they are measured against.
#include "framework/worker_clock.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/thread.h"
#include "framework/timer.h"

namespace zephyrant {
namespace {

// Empty runs per thread count; the least is kept because noise only ever lengthens a run.
constexpr int kOverheadRuns = 20;

// The empty worker does what a real one does at its end, and nothing else.
class EmptyWorker : public Thread::Worker {
public:
    // Reads the clock as a real worker's last step does, so the overhead includes that read's
    // cost.
    void thread_main() override { clock = readWorkerClock(); }
    WorkerClock clock;
};

// Times starting every worker's thread and then joining each in order; each thread is reset after
// its join so the slot is empty for the next run, while the same workers are reused and their
// clock overwritten.
double oneEmptyRun(std::vector<EmptyWorker>* workers,
                   std::vector<std::unique_ptr<Thread>>* threads) {
    const double start = monotonicSeconds();
    for (std::size_t i = 0; i < workers->size(); ++i) {
        (*threads)[i] = std::make_unique<Thread>(&(*workers)[i]);
    }
    for (std::unique_ptr<Thread>& thread : *threads) {
        thread->join();
        thread.reset();
    }
    return monotonicSeconds() - start;
}

double measureOverhead(int threads) {
    std::vector<EmptyWorker> workers(static_cast<std::size_t>(threads));
    std::vector<std::unique_ptr<Thread>> started(static_cast<std::size_t>(threads));
    // The first run seeds the minimum, so kOverheadRuns runs are made in all: 1 + 19 = 20.
    double least = oneEmptyRun(&workers, &started);
    for (int run = 1; run < kOverheadRuns; ++run) {
        least = std::min(least, oneEmptyRun(&workers, &started));
    }
    return least;
}

}  // namespace

WorkerClock readWorkerClock() {
    WorkerClock clock;
    timespec cpu;
    // On failure cpuSeconds stays 0; involuntarySwitches stays 0 where RUSAGE_THREAD is undefined
    // or getrusage fails.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0) {
        clock.cpuSeconds =
            static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    }
#ifdef RUSAGE_THREAD
    rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) == 0) clock.involuntarySwitches = usage.ru_nivcsw;
#endif
    return clock;
}

double startJoinOverhead(int threads) {
    // Function-local statics keep the cache across calls; the lock is held through measurement, so
    // concurrent callers for one count measure once and callers for other counts wait.
    static std::mutex guard;
    static std::map<int, double> measured;
    std::lock_guard<std::mutex> lock(guard);
    const auto found = measured.find(threads);
    if (found != measured.end()) return found->second;
    // Zero or negative counts start no threads and are cached as 0.
    const double overhead = threads > 0 ? measureOverhead(threads) : 0.0;
    measured[threads] = overhead;
    return overhead;
}

double waitingShare(double wallSeconds, double leastCpuSeconds, double overheadSeconds) {
    // Written as a negated test so that NaN wall time also returns 0.
    if (!(wallSeconds > 0)) return 0.0;
    // Example: wall 2 s, least CPU 1.5 s, overhead 0.1 s give 0.4 / 2 = 0.2; CPU time above wall
    // would go negative and is clamped to 0.
    const double share = (wallSeconds - leastCpuSeconds - overheadSeconds) / wallSeconds;
    return std::max(0.0, std::min(1.0, share));
}

}  // namespace zephyrant
