// Large blocks on Linux: 2 MiB-aligned and marked for transparent huge pages before first touch.
#include <sys/mman.h>

#include <cstdlib>

#include "framework/large_block.h"
#include "framework/out_of_memory.h"

namespace zephyrant {

void* largeBlockAlloc(std::size_t size) {
    const std::size_t rounded = (size + kLargeBlockAlignment - 1) & ~(kLargeBlockAlignment - 1);
    void* block = nullptr;
    if (posix_memalign(&block, kLargeBlockAlignment,
                       rounded == 0 ? kLargeBlockAlignment : rounded) != 0) {
        outOfMemory();
    }
    // Advice only: where huge pages are off or exhausted the block keeps small pages.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void largeBlockFree(void* block) { std::free(block); }

}  // namespace zephyrant
