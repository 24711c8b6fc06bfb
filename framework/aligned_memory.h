// Memory blocks on a chosen power-of-two alignment.
#pragma once

namespace zephyrant {

// Where every array that a vector kernel loads starts: a whole cache line, so that no 16-, 32- or
// 64-byte load or store splits a line.
constexpr unsigned kVectorAlignment = 64;

// Returns `size` uninitialised bytes at a multiple of `alignment` (a power of two). Only
// alignedFree may release the result. Ends the process when memory is exhausted.
void* alignedAlloc(unsigned size, unsigned alignment);
void alignedFree(void* block);

}  // namespace zephyrant
