// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#include "benchmark/memory_allocate.h"

#include <cstdio>
#include <cstdlib>

#include "benchmark/allocation_churn.h"

namespace zephyrant {

namespace {

// The platform allocator, called exactly as an application would.
struct SystemHeap {
    void* allocate(std::size_t bytes) { return std::malloc(bytes); }
    void release(void* block) { std::free(block); }
};

}  // namespace

Benchmark* MemoryAllocate::factory(const Parameters* parameters) {
    return new MemoryAllocate(parameters, 262144);
}

MemoryAllocate::MemoryAllocate(const Parameters* parameters, unsigned replacements)
    : Benchmark(parameters), replacements(replacements) {}

void MemoryAllocate::worker(int) {
    SystemHeap heap;
    if (!churnAllocations(heap, replacements)) {
        std::fputs("zephyrant: out of memory.\n", stderr);
        std::exit(1);
    }
    allocationCount += churnAllocationCount(replacements);
}

double MemoryAllocate::computeResult(double elapsed) {
    const unsigned long long count = allocationCount;
    return (1.0 / elapsed) * static_cast<double>(count);
}

}  // namespace zephyrant
