// A counter guarded by its own mutex, in which workers sum the work they did.
#pragma once

#include "framework/mutex.h"

namespace zephyrant {

// Each operation holds the mutex for that one access only. Workers add their count once, at the
// end of their call, so the lock never sits inside a timed inner loop.
template <typename T>
class atomic {
public:
    atomic() : mutex(mutexFactory()), value() {}
    ~atomic() { delete mutex; }
    atomic(const atomic&) = delete;
    atomic& operator=(const atomic&) = delete;

    atomic& operator=(T newValue) {
        mutex->lock();
        value = newValue;
        mutex->unlock();
        return *this;
    }

    atomic& operator+=(T amount) {
        mutex->lock();
        value += amount;
        mutex->unlock();
        return *this;
    }

    operator T() const {
        mutex->lock();
        T current = value;
        mutex->unlock();
        return current;
    }

private:
    Mutex* mutex;
    T value;
};

}  // namespace zephyrant
