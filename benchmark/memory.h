// Sequential read and write of a large buffer with plain 32-bit loads or stores.
#pragma once

#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// "Read Sequential" (302) and "Write Sequential" (304); the instance's code picks the loop.
class Memory : public Benchmark {
  public:
    static Benchmark* factory(const Parameters* parameters);

    // Allocates and zero-fills wordCount + 3 words per worker, so every page is touched before
    // the first timed run. The buffers are large blocks (framework/large_block.h): on small pages
    // the loops measure page-table walks as much as memory.
    Memory(const Parameters* parameters, unsigned words);
    ~Memory() override;

    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override {}
    void worker(int index) override;
    double computeResult(double elapsed) override;

    unsigned* buffer(int index) { return buffers[index]; }
    unsigned sum() const { return readSum; }

    // The buffers are zero-filled and only ever written with zeros: every worker's read sum is
    // 0, and every word of every written buffer reads back as 0.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

  private:
    unsigned readLoop(const unsigned* words);
    void writeLoop(unsigned* words);

    std::vector<unsigned*> buffers;
    unsigned wordCount;
    // Sink of the read loop: stored after every group of four loads so the loads stay.
    unsigned readSum;
    std::vector<unsigned> workerSums;  // each worker's read sum at the end of its last loop
};

}  // namespace zephyrant
