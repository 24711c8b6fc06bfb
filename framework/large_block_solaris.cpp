// Large blocks on Solaris: page-aligned; the system picks large pages for large mappings itself.
#include <cstdlib>

#include "framework/large_block.h"
#include "framework/out_of_memory.h"

namespace zephyrant {

void* largeBlockAlloc(std::size_t size) {
    void* block = nullptr;
    if (posix_memalign(&block, kLargeBlockAlignment, size == 0 ? 1 : size) != 0) {
        outOfMemory();
    }
    return block;
}

void largeBlockFree(void* block) { std::free(block); }

}  // namespace zephyrant
