// A POSIX thread running one Thread::Worker.
#include "framework/thread.h"

namespace zephyrant {
namespace {

void* thread_func(void* argument) {
    static_cast<Thread::Worker*>(argument)->thread_main();
    return nullptr;
}

}  // namespace

Thread::Thread(Worker* worker) {
    error = pthread_create(&handle, nullptr, thread_func, worker);
    isStarted = error == 0;
}

void Thread::join() {
    if (isStarted) pthread_join(handle, nullptr);
}

}  // namespace zephyrant
