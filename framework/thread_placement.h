// Where worker threads run: each timed run's workers are placed on processors before it starts.
#pragma once

#include <pthread.h>

#include <vector>

namespace zephyrant {

// The processors this process may run on, in ascending order; empty where the system cannot tell.
std::vector<int> schedulableProcessors();

// The processor the calling thread runs on at this moment, or -1 where the system cannot tell.
int currentProcessor();

// Thread-creation attributes that keep a new thread on one processor from its first instruction,
// so that it neither waits for a move nor is moved during its work. Built outside any timed
// interval: setting a processor may allocate.
class ThreadPlacement {
public:
    ThreadPlacement();
    ~ThreadPlacement();
    ThreadPlacement(const ThreadPlacement&) = delete;
    ThreadPlacement& operator=(const ThreadPlacement&) = delete;

    // Keeps threads created with attributes() on `processor`; a negative processor, or one the
    // system refuses, leaves them unrestricted. Returns whether the restriction is in place.
    bool place(int processor);
    const pthread_attr_t* attributes() const { return &attributeSet; }

private:
    pthread_attr_t attributeSet;
};

// The processor for worker `index` of `workers` when the run starts on processor `home`: the
// last worker shares `home` with the caller, which only waits in the joins, the others take the
// next processors in turn, so no two workers share one while there are processors enough. -1
// when `home` is not among `processors`.
int workerProcessor(const std::vector<int>& processors, int home, int index, int workers);

}  // namespace zephyrant
