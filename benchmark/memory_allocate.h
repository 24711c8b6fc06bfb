// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#pragma once

#include "framework/atomic.h"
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

  private:
    unsigned replacements;
    atomic<unsigned long long> allocationCount;
};

}  // namespace zephyrant
