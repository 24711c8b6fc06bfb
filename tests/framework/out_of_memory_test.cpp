// A refused allocation ends the process with status 1 and the message, on any thread.
#include "framework/out_of_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <new>
#include <thread>

// Under a sanitizer the allocator is the sanitizer's: it needs far more address space than the
// limit below for its shadow, and a refused request ends in its own report, not in the handler.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEPHYRANT_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEPHYRANT_OWN_ALLOCATOR 0
#endif
#endif
#ifndef ZEPHYRANT_OWN_ALLOCATOR
#define ZEPHYRANT_OWN_ALLOCATOR 1
#endif

namespace zephyrant {
namespace {

// An address-space limit of its own, far below the request, so that the refusal does not depend
// on the machine's memory or overcommit setting.
void limitAddressSpace() {
    const rlim_t limit = rlim_t{2} << 30;  // 2 GiB
    const rlimit address = {limit, limit};
    setrlimit(RLIMIT_AS, &address);
}

volatile std::size_t hugeBytes = std::size_t{1} << 40;  // 1 TiB
void* volatile hugeBlock = nullptr;

// operator new called directly: unlike a new-expression, the call may not be optimised away.
void allocateHuge() { hugeBlock = ::operator new(hugeBytes); }

void runOutOfMemory(bool onWorkerThread) {
    installOutOfMemoryHandler("zephyrant");
    limitAddressSpace();
    if (onWorkerThread) {
        std::thread worker(allocateHuge);
        worker.join();
    } else {
        allocateHuge();
    }
    std::_Exit(0);  // not reached
}

TEST(OutOfMemoryDeathTest, RefusedNewEndsWithStatusOneAndTheMessage) {
    if (!ZEPHYRANT_OWN_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator refuses for itself";
    testing::FLAGS_gtest_death_test_style = "threadsafe";  // the binary runs other threads
    for (bool onWorkerThread : {false, true}) {
        EXPECT_EXIT(runOutOfMemory(onWorkerThread), testing::ExitedWithCode(1),
                    "^zephyrant: out of memory\\.\n$")
            << (onWorkerThread ? "worker thread" : "main thread");
    }
}

TEST(OutOfMemoryDeathTest, DirectCallEndsTheSameWay) {
    EXPECT_EXIT(outOfMemory(), testing::ExitedWithCode(1), "^zephyrant: out of memory\\.\n$");
}

}  // namespace
}  // namespace zephyrant
