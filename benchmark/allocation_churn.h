// The malloc/free churn of the allocate workload, written over any heap so tests can watch it.
#pragma once

#include <cstddef>

namespace zephyrant {

constexpr unsigned kChurnSlots = 1024;
constexpr unsigned kChurnFirstBlockBytes = 1024;

// Allocations one churn makes: the slot table, the first block of every slot, the replacements.
inline unsigned churnAllocationCount(unsigned replacements) {
    return replacements + kChurnSlots + 1;
}

// Bytes the churn's allocation number `index` (counted from 0, in call order) requests.
inline std::size_t churnRequestBytes(unsigned index) {
    if (index == 0) return kChurnSlots * sizeof(void*);
    if (index <= kChurnSlots) return kChurnFirstBlockBytes;
    return 4 * static_cast<std::size_t>((index - kChurnSlots - 1) % kChurnSlots);
}

// Fills 1,024 slots with 1 KiB blocks, then replaces slot after slot (cycling) with a block of
// 4 × slot bytes, so each cycle of requests runs 0, 4, 8, …, 4,092 bytes; shows the heap the
// last live blocks (heap.holding(slots)), then frees everything. Heap offers allocate(bytes),
// release(block) and holding(slots); a null block (a failed or 0-byte request) is kept and
// released like any other. Returns false, having done nothing, when the slot table itself cannot
// be had.
template <class Heap>
bool churnAllocations(Heap& heap, unsigned replacements) {
    // The table holds 1,024 pointers: sized by the pointer width, not by a 32-bit word.
    void** slots = static_cast<void**>(heap.allocate(kChurnSlots * sizeof(void*)));
    if (slots == nullptr) return false;
    for (unsigned s = 0; s < kChurnSlots; ++s) slots[s] = heap.allocate(kChurnFirstBlockBytes);
    unsigned slot = 0;
    for (unsigned r = 0; r < replacements; ++r) {
        heap.release(slots[slot]);
        slots[slot] = heap.allocate(4 * static_cast<std::size_t>(slot));
        slot = (slot + 1) % kChurnSlots;
    }
    heap.holding(slots);
    for (unsigned s = 0; s < kChurnSlots; ++s) heap.release(slots[s]);
    heap.release(slots);
    return true;
}

}  // namespace zephyrant
