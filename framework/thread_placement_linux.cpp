// Keeping the calling thread on its processor, on Linux: pthread's affinity calls.
#include <pthread.h>
#include <sched.h>

#include "framework/thread_placement.h"

namespace zephyrant {

struct StayOnProcessor::SavedSet {
    cpu_set_t set;
};

// Pins the thread to the processor it is on now and keeps its former affinity mask; saved is
// emptied if any step fails, so the destructor then leaves affinity alone.
StayOnProcessor::StayOnProcessor() : saved(std::make_unique<SavedSet>()) {
    const int processor = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (processor >= 0 && processor < CPU_SETSIZE) CPU_SET(processor, &one);
    // Short-circuit order matters: an out-of-range processor skips both calls, and a failed read
    // skips the set, so a kept mask is always one that was fully read.
    if (processor < 0 || processor >= CPU_SETSIZE ||
        pthread_getaffinity_np(pthread_self(), sizeof(saved->set), &saved->set) != 0 ||
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one) != 0) {
        saved.reset();
    }
}

StayOnProcessor::~StayOnProcessor() {
    if (saved == nullptr) return;
    // Restores the mask read in the constructor; a failure here is ignored.
    pthread_setaffinity_np(pthread_self(), sizeof(saved->set), &saved->set);
}

}  // namespace zephyrant
