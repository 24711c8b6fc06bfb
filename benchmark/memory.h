// Sequential read and write of a large buffer with plain 32-bit loads or stores.
#pragma once

#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// What the read loop must sum over `words` words of the pattern 1, 2, 3, ...: n (n + 1) / 2
// modulo 2^32. For n below 2^31 no shorter prefix of the pattern has the same sum.
unsigned expectedReadSum(unsigned words);

// "Read Sequential" (302) and "Write Sequential" (304); the instance's code picks the loop.
class Memory : public Benchmark {
  public:
    static Benchmark* factory(const Parameters* parameters);

    // Allocates wordCount + 3 words per worker and writes them all, so every page is touched
    // before the first timed run: word i holds i + 1, the three spare words 0. The buffers are
    // large blocks (framework/large_block.h): on small pages the loops measure page-table walks
    // as much as memory.
    Memory(const Parameters* parameters, unsigned words);
    ~Memory() override;

    BenchmarkUnit units() override { return kBytesPerSecond; }
    // Picks the value the next write run stores: one no earlier run or fill has left.
    void reset() override;
    void poisonOutputs() override;
    void worker(int index) override;
    double computeResult(double elapsed) override;

    unsigned* buffer(int index) { return buffers[index]; }
    unsigned sum() const { return readSum; }

    // Read: every worker's sum is the pattern's, n (n + 1) / 2 modulo 2^32, which no shorter
    // prefix of the pattern reaches. Write: every word holds the run's value.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

  private:
    unsigned readLoop(const unsigned* words, unsigned count);
    void writeLoop(unsigned* words, unsigned value, unsigned count);

    std::vector<unsigned*> buffers;
    unsigned wordCount;
    // Sink of the read loop: stored after every group of four loads so the loads stay.
    unsigned readSum;
    std::vector<unsigned> workerSums;  // each worker's read sum at the end of its last loop
    unsigned writeValue;  // what the write loop stores in the current run
};

}  // namespace zephyrant
