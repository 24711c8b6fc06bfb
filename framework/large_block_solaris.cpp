// Large blocks on Solaris: page-aligned; the system picks large pages for large mappings itself.
#include <cstdio>
#include <cstdlib>

#include "framework/large_block.h"

namespace zephyrant {

void* largeBlockAlloc(std::size_t size) {
    void* block = nullptr;
    if (posix_memalign(&block, kLargeBlockAlignment, size == 0 ? 1 : size) != 0) {
        std::fputs("zephyrant: out of memory.\n", stderr);
        std::exit(1);
    }
    return block;
}

void largeBlockFree(void* block) { std::free(block); }

}  // namespace zephyrant
