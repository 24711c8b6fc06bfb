// A non-recursive POSIX mutex.
#pragma once

#include <pthread.h>

namespace zephyrant {

class Mutex {
public:
    Mutex();
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    pthread_mutex_t mutex;
};

// Returns a new unlocked mutex; the caller owns it.
Mutex* mutexFactory();

}  // namespace zephyrant
