// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#include "benchmark/memory_allocate.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmark/allocation_churn.h"

namespace zephyrant {

namespace {

// The platform allocator, called exactly as an application would, counting its calls.
struct SystemHeap {
    void* allocate(std::size_t bytes) {
        void* block = std::malloc(bytes);
        ++counts.allocated;
        if (block == nullptr && bytes != 0) ++counts.refused;
        return block;
    }
    void release(void* block) {
        ++counts.released;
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
    if (!churnAllocations(heap, replacements)) {
        std::fputs("zephyrant: out of memory.\n", stderr);
        std::exit(1);
    }
    // Callers may drive more indices than the instance has workers; those go unchecked.
    if (index < static_cast<int>(workerCounts.size())) workerCounts[index] = heap.counts;
    allocationCount += churnAllocationCount(replacements);
}

void MemoryAllocate::verify(std::vector<WrongResult>* wrong) {
    const unsigned long long expected = churnAllocationCount(replacements);
    for (int i = 0; i < threadCount; ++i) {
        const HeapCounts& counts = workerCounts[i];
        if (counts.allocated != expected || counts.released != expected || counts.refused != 0) {
            wrong->push_back({i,
                              std::to_string(expected) + " allocations and releases, none refused",
                              std::to_string(counts.allocated) + " allocations, " +
                                  std::to_string(counts.released) + " releases, " +
                                  std::to_string(counts.refused) + " refused"});
        }
    }
}

void MemoryAllocate::spoilOutput(int index) { workerCounts[index].released ^= 1; }

double MemoryAllocate::computeResult(double elapsed) {
    const unsigned long long count = allocationCount;
    return (1.0 / elapsed) * static_cast<double>(count);
}

}  // namespace zephyrant
