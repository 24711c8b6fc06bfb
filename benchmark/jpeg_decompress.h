// "Image Decompress" (105): JPEG decoding of the compiled-in photograph.
#pragma once

#include <atomic>
#include <vector>

#include "benchmark/image.h"
#include "framework/benchmark.h"

namespace zephyrant {

// Every worker decodes a private copy of the file into a pixel buffer that lives for one call.
class JpegDecompress : public Benchmark {
public:
    static Benchmark* factory(const Benchmark::Parameters* parameters);
    explicit JpegDecompress(const Benchmark::Parameters* parameters);
    ~JpegDecompress() override;

    BenchmarkUnit units() override { return kPixelsPerSecond; }
    void reset() override;
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // Zero-fills each worker's last pixels and forgets their size: a decoding that did not
    // happen, or wrote only part of its buffer, cannot pass on an earlier run's pixels (the
    // buffer it gets is most likely the one freed by the run before, poisoned here).
    void poisonOutputs() override;
    // Each worker's pixels equal the ones decoded once, single-threaded, at construction, which
    // must themselves be the reference decoder's (kPhotographPixelsDigest).
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // Visible for tests: the pixels of the reference decoding.
    const Image& referencePixels() const { return reference; }

private:
    std::vector<unsigned char*> sources;
    unsigned jpegSize;
    std::atomic<unsigned long long> pixelCount{0};
    std::vector<Image> outputs;  // each worker's last decoding
    Image reference;
    bool referenceRight;  // the construction's decoding is the reference decoder's
};

}  // namespace zephyrant
