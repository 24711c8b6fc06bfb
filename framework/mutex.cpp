// A non-recursive POSIX mutex.
#include "framework/mutex.h"

namespace zephyrant {

// Null attributes give the default, non-recursive type: a thread must not lock twice.
Mutex::Mutex() { pthread_mutex_init(&mutex, nullptr); }
Mutex::~Mutex() { pthread_mutex_destroy(&mutex); }
void Mutex::lock() { pthread_mutex_lock(&mutex); }
void Mutex::unlock() { pthread_mutex_unlock(&mutex); }

// Heap-made so that atomic can hold it by pointer and delete it.
Mutex* mutexFactory() { return new Mutex(); }

}  // namespace zephyrant
