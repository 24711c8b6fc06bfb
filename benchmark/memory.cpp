// Sequential read and write of a large buffer with plain 32-bit loads or stores.
#include "benchmark/memory.h"

#include <cstring>

#include "framework/large_block.h"
#include "framework/output_check.h"

namespace zephyrant {

namespace {
// The read loop takes four words at a time and may run up to three words past the count.
constexpr unsigned kSlackWords = 3;
}  // namespace

Benchmark* Memory::factory(const Parameters* parameters) {
    return new Memory(parameters, 16777216);
}

Memory::Memory(const Parameters* parameters, unsigned words)
    : Benchmark(parameters),
      buffers(threadCount),
      wordCount(words),
      readSum(0),
      workerSums(threadCount, 0),
      writeValue(0) {
    const std::size_t bytes = (static_cast<std::size_t>(words) + kSlackWords) * sizeof(unsigned);
    for (unsigned*& words_of_worker : buffers) {
        words_of_worker = static_cast<unsigned*>(largeBlockAlloc(bytes));
        for (unsigned i = 0; i < words; ++i) words_of_worker[i] = i + 1;
        for (unsigned i = 0; i < kSlackWords; ++i) words_of_worker[words + i] = 0;
    }
}

// Word values 1 and up: the write runs store 1, 2, 3, ... after the first word's own 1, so a
// run's value is never what the previous run left in any word.
void Memory::reset() {
    if (parameters->type == kWriteSequential) ++writeValue;
}

// The read sum of a worker that did not run differs from every prefix's sum.
void Memory::poisonOutputs() {
    for (unsigned& sum : workerSums) sum = expectedReadSum(wordCount) ^ 1u;
}

Memory::~Memory() {
    for (unsigned* words : buffers) largeBlockFree(words);
}

void Memory::worker(int index) {
    // The seam's short pass leaves out the last four words.
    const unsigned count = cutShort(index) && wordCount >= 4 ? wordCount - 4 : wordCount;
    if (parameters->type == kReadSequential) workerSums[index] = readLoop(buffers[index], count);
    if (parameters->type == kWriteSequential) writeLoop(buffers[index], writeValue, count);
}

double Memory::computeResult(double elapsed) {
    const unsigned bytes = 4u * wordCount;
    return bytes / elapsed;
}

// Returns the sum of every word read, modulo 2^32.
unsigned Memory::readLoop(const unsigned* words, unsigned count) {
    unsigned sum = 0;
    if (count == 0) return sum;
    for (unsigned i = 0; i < count; i += 4) {
        sum = sum + words[i] + words[i + 1] + words[i + 2] + words[i + 3];
        readSum = sum;
    }
    return sum;
}

// A prefix of m < n words reaches the same sum only if (n - m)(n + m + 1) / 2 is a multiple of
// 2^32: for odd n - m, 2^33 would have to divide n + m + 1 < 2^32; for even, n - m itself.
unsigned expectedReadSum(unsigned words) {
    const unsigned long long n = words;
    return static_cast<unsigned>(n * (n + 1) / 2);
}

void Memory::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) {
        if (parameters->type == kReadSequential)
            checkEqual(i, expectedReadSum(wordCount), workerSums[i], wrong);
        if (parameters->type == kWriteSequential)
            checkEveryWord(i, buffers[i], wordCount, writeValue, wrong);
    }
}

void Memory::spoilOutput(int index) {
    workerSums[index] ^= 1u << 7;
    if (wordCount > 0) flipBit(buffers[index], 2 * wordCount);
}

// Built with -fno-tree-loop-distribute-patterns (benchmark/build.cmake): otherwise the compiler
// turns this loop into a memset call, which is the other benchmark's subject.
void Memory::writeLoop(unsigned* words, unsigned value, unsigned count) {
    if (count == 0) return;
    for (unsigned i = 0; i < count; ++i) words[i] = value;
}

}  // namespace zephyrant
