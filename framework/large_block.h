// Large buffers a workload streams through: whole pages, large pages where the system has them.
#pragma once

#include <cstddef>

namespace zephyrant {

// Alignment of a large block: the large page of the platform, which is also a whole cache line.
constexpr std::size_t kLargeBlockAlignment = 2u << 20;

// Returns `size` uninitialised bytes at a multiple of kLargeBlockAlignment, backed by large pages
// where the system grants them once touched: a stream through 64 MiB of small pages spends much
// of its time walking page tables, the more so in a virtual machine. Only largeBlockFree may
// release the result. Ends the process when memory is exhausted.
void* largeBlockAlloc(std::size_t size);
void largeBlockFree(void* block);

}  // namespace zephyrant
