// "Stdlib Write" and "Stdlib Copy": the platform's memset and memcpy on a 64 MiB block.
#pragma once

#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// Code 307 fills each worker's target with memset, 308 copies its source into it with memcpy.
class MemoryLibrary : public Benchmark {
  public:
    static Benchmark* factory(const Parameters* parameters);

    // Allocates a source and a target of `size` bytes per worker and writes both here, outside
    // every timed run: the source with a non-zero byte, so that a copy reads memory of its own;
    // the target with another, so that no timed run pays for the first access to its pages (a
    // first run that faults in 64 MiB measured a fifth of the others) and a write or copy that
    // did not happen shows in verify().
    MemoryLibrary(const Parameters* parameters, unsigned size);
    ~MemoryLibrary() override;

    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override {}
    void worker(int index) override;
    double computeResult(double elapsed) override;

    // Any byte but zero: a never-written source is the system's shared zero page, read from cache.
    static constexpr unsigned char kSourceFill = 0x5a;
    // Neither zero (what a write leaves) nor the source's byte (what a copy leaves).
    static constexpr unsigned char kTargetFill = 0xa5;

    char* source(int index) { return sourceBuffers[index]; }
    char* target(int index) { return targetBuffers[index]; }

    // Write: every byte of every worker's target reads back as 0. Copy: every worker's target
    // equals its source, whatever the source holds.
    // Fills every target with kTargetFill again before each run: what an earlier run wrote must
    // not satisfy the check of a run that wrote less.
    void poisonOutputs() override;
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

  private:
    std::vector<char*> sourceBuffers;
    std::vector<char*> targetBuffers;
    unsigned bufferSize;
};

}  // namespace zephyrant
