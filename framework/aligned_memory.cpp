// Memory blocks on a chosen power-of-two alignment: the system block's address is kept in the
// word just below the aligned address.
#include "framework/aligned_memory.h"

#include <cstdint>
#include <cstdlib>

#include "framework/out_of_memory.h"

namespace zephyrant {

void* alignedAlloc(unsigned size, unsigned alignment) {
    const std::size_t extra = alignment + sizeof(void*);
    void* base = std::malloc(static_cast<std::size_t>(size) + extra);
    if (base == nullptr) {
        outOfMemory();
    }
    const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(base) + extra;
    void** aligned = reinterpret_cast<void**>(raw & ~static_cast<std::uintptr_t>(alignment - 1));
    aligned[-1] = base;
    return aligned;
}

void alignedFree(void* block) {
    if (block == nullptr) return;
    std::free(static_cast<void**>(block)[-1]);
}

}  // namespace zephyrant
