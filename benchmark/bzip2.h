// "Text Compress" (102) and "Text Decompress" (103): bzip2 on the compiled-in English text.
#pragma once

#include <atomic>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// One class serves both codes; the instance's type picks the direction. Every worker index has a
// compressed buffer and a text buffer of its own.
class BZip2 : public Benchmark {
public:
    static Benchmark* factory(const Benchmark::Parameters* parameters);
    explicit BZip2(const Benchmark::Parameters* parameters);
    ~BZip2() override;

    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override;
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // Compress: each worker's stream equals the compiled-in one (made by the bzip2 program) or,
    // from another library release, decompresses to the text. Decompress: each worker's text
    // has the text's length and digest, taken from the bzip2 program's output.
    // Each worker's output length 0 and its output buffer zero-filled up to the stream's or the
    // text's length, so that no earlier run's output is left for a run that skips its work.
    void poisonOutputs() override;
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // The stated settings of the work, passed to the library exactly as named here: block size 1
    // (100,000-byte blocks) and the default work factor for compression; the small (slower,
    // low-memory) mode for decompression; no verbosity. The small mode changes only speed and
    // memory, never the text, so no output check can see it: the unit tests hold these values.
    static constexpr int kBlockSize = 1;
    static constexpr int kWorkFactor = 0;
    static constexpr int kSmallMode = 1;
    static constexpr int kVerbosity = 0;

    // The unpacked text: its length and 64-bit FNV-1a digest.
    static constexpr unsigned kTextLength = 1180348;
    static constexpr unsigned long long kTextDigest = 0x307c3db5ca1369faULL;

    // Visible for tests: the buffers of one worker index and the current text length.
    const char* textBuffer(int index) const { return textBuffers[index]; }
    const char* compressedBuffer(int index) const { return compressedBuffers[index]; }
    unsigned textLength() const { return textSize; }

private:
    static constexpr unsigned kBufferSize = 2097152;
    static constexpr unsigned kSlack = 100;  // every buffer is this much larger than its usable size

    unsigned compressOnce(int index);
    unsigned decompressOnce(int index);

    std::atomic<unsigned long long> byteCount{0};
    unsigned compressedCapacity;
    unsigned textSize;
    std::vector<char*> compressedBuffers;
    std::vector<char*> textBuffers;
    std::vector<unsigned> outputLengths;  // what each worker's last call produced
};

}  // namespace zephyrant
