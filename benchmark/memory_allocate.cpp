// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#include "benchmark/memory_allocate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "benchmark/allocation_churn.h"
#include "framework/out_of_memory.h"

namespace zephyrant {

namespace {

// The platform allocator, called exactly as an application would, counting its calls.
struct SystemHeap {
    void* allocate(std::size_t bytes) {
        void* block = std::malloc(bytes);
        ++counts.allocated;
        counts.allocatedAddresses += reinterpret_cast<std::uintptr_t>(block);
        if (block == nullptr && bytes != 0) ++counts.refused;
        return block;
    }
    void release(void* block) {
        ++counts.released;
        counts.releasedAddresses += reinterpret_cast<std::uintptr_t>(block);
        std::free(block);
    }
    MemoryAllocate::HeapCounts counts;
};

}  // namespace

Benchmark* MemoryAllocate::factory(const Parameters* parameters) {
    return new MemoryAllocate(parameters, 262144);
}

MemoryAllocate::MemoryAllocate(const Parameters* parameters, unsigned replacements)
    : Benchmark(parameters), replacements(replacements), workerCounts(threadCount) {}

void MemoryAllocate::worker(int index) {
    SystemHeap heap;
    if (!churnAllocations(heap, replacements)) outOfMemory();  // on this worker's thread
    // Callers may drive more indices than the instance has workers; those go unchecked.
    if (index < static_cast<int>(workerCounts.size())) workerCounts[index] = heap.counts;
    allocationCount += churnAllocationCount(replacements);
}

void MemoryAllocate::poisonOutputs() {
    for (HeapCounts& counts : workerCounts) counts = HeapCounts();
}

void MemoryAllocate::verify(std::vector<WrongResult>* wrong) {
    const unsigned long long expected = churnAllocationCount(replacements);
    for (int i = 0; i < threadCount; ++i) {
        const HeapCounts& counts = workerCounts[i];
        if (counts.allocated != expected || counts.released != expected || counts.refused != 0 ||
            counts.allocatedAddresses != counts.releasedAddresses) {
            wrong->push_back({i,
                              std::to_string(expected) +
                                  " allocations and releases, none refused, the same addresses",
                              std::to_string(counts.allocated) + " allocations, " +
                                  std::to_string(counts.released) + " releases, " +
                                  std::to_string(counts.refused) + " refused, " +
                                  (counts.allocatedAddresses == counts.releasedAddresses
                                       ? "released what was allocated"
                                       : "released other addresses")});
        }
    }
}

void MemoryAllocate::spoilOutput(int index) { workerCounts[index].released ^= 1; }

double MemoryAllocate::computeResult(double elapsed) {
    const unsigned long long count = allocationCount;
    return (1.0 / elapsed) * static_cast<double>(count);
}

}  // namespace zephyrant
