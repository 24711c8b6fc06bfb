// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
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
    // a release skipped, doubled or given another block shows. No two blocks it held at the same
    // time overlap (from the addresses the run recorded), and its last live blocks kept a byte
    // written at each end: an allocator that hands out one block, or a block still in use, shows.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // What one worker's churn did, counted by its heap.
    struct HeapCounts {
        unsigned long long allocated = 0;
        unsigned long long released = 0;
        unsigned long long refused = 0;  // null for a request of more than 0 bytes
        unsigned long long releasedAddresses = 0;   // sum of the addresses released
        unsigned long long unwritable = 0;  // last live blocks whose end bytes lost what was written
    };

  private:
    unsigned replacements;
    // Per worker, made at construction: the address of each allocation of its last churn, in call
    // order, written by the timed run and read by verify().
    std::vector<std::vector<std::uintptr_t>> workerAddresses;
    std::atomic<unsigned long long> allocationCount{0};
    std::vector<HeapCounts> workerCounts;
};

// Whether the blocks of a churn, handed out at `addresses` (one per allocation, in call order;
// null ones hold nothing), never overlap while both are held. A 0-byte block counts as one
// byte. On an overlap, false with the two allocations' numbers in *err.
bool churnBlocksDistinct(const std::vector<std::uintptr_t>& addresses, std::string* err);

}  // namespace zephyrant
