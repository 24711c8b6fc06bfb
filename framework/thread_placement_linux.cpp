// Thread placement on Linux: the process's affinity mask and pthread's processor attribute.
#include <sched.h>

#include "framework/thread_placement.h"

namespace zephyrant {

std::vector<int> schedulableProcessors() {
    std::vector<int> processors;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    }
    return processors;
}

int currentProcessor() { return sched_getcpu(); }

ThreadPlacement::ThreadPlacement() { pthread_attr_init(&attributeSet); }

ThreadPlacement::~ThreadPlacement() { pthread_attr_destroy(&attributeSet); }

bool ThreadPlacement::place(int processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (processor >= 0 && processor < CPU_SETSIZE) {
        CPU_SET(processor, &set);
        if (pthread_attr_setaffinity_np(&attributeSet, sizeof(set), &set) == 0) return true;
    }
    // Unrestricted: every processor of the set the process may use.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        pthread_attr_setaffinity_np(&attributeSet, sizeof(set), &set);
    }
    return false;
}

}  // namespace zephyrant
