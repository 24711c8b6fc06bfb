// A POSIX thread running one Thread::Worker.
#pragma once

#include <pthread.h>

namespace zephyrant {

class Thread {
public:
    class Worker {
    public:
        virtual ~Worker() {}
        virtual void thread_main() = 0;
    };

    // Starts the thread at once. The worker is borrowed and must outlive the join.
    explicit Thread(Worker* worker);
    // Neither joins nor detaches: the owner joins first.
    virtual ~Thread() {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the system could not create the thread; such a thread must not be joined.
    bool started() const { return isStarted; }
    // pthread_create's error number when the thread did not start, else 0.
    int startError() const { return error; }
    void join();

protected:
    // A thread that the system refused with `startError`: stands in for such a failure in tests.
    explicit Thread(int startError) : handle(), isStarted(false), error(startError) {}

private:
    pthread_t handle;
    bool isStarted;
    int error;
};

}  // namespace zephyrant
