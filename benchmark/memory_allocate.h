// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#pragma once

#include <atomic>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

class MemoryAllocate : public Benchmark {
  public:
    static Benchmark* factory(const Parameters* parameters);

    MemoryAllocate(const Parameters* parameters, unsigned replacements);

    BenchmarkUnit units() override { return kAllocationsPerSecond; }
    void reset() override { allocationCount = 0; }
    void worker(int index) override;
    double computeResult(double elapsed) override;

    unsigned long long allocations() const { return allocationCount; }

    // No worker has counts before its run.
    void poisonOutputs() override;
    // Each worker's last churn made exactly the allocations and releases its definition gives
    // (replacements + 1,024 slots + the slot table), every non-empty request answered, and
    // released exactly the addresses the allocator handed out (their sums agree modulo 2^64):
    // a release skipped, doubled or given another block shows.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // What one worker's churn did, counted by its heap.
    struct HeapCounts {
        unsigned long long allocated = 0;
        unsigned long long released = 0;
        unsigned long long refused = 0;  // null for a request of more than 0 bytes
        unsigned long long allocatedAddresses = 0;  // sum of the addresses handed out
        unsigned long long releasedAddresses = 0;   // sum of the addresses released
    };

  private:
    unsigned replacements;
    std::atomic<unsigned long long> allocationCount{0};
    std::vector<HeapCounts> workerCounts;
};

}  // namespace zephyrant
