// Memory blocks on a chosen power-of-two alignment.
#pragma once

namespace zephyrant {

// Returns `size` uninitialised bytes at a multiple of `alignment` (a power of two). Only
// alignedFree may release the result. Ends the process when memory is exhausted.
void* alignedAlloc(unsigned size, unsigned alignment);
void alignedFree(void* block);

}  // namespace zephyrant
