// "Image Compress" (104): JPEG encoding of the decoded compiled-in photograph.
#pragma once

#include <vector>

#include "benchmark/image.h"
#include "framework/atomic.h"
#include "framework/benchmark.h"

namespace zephyrant {

// All workers encode the same decoded photograph, each into its own 1 MiB output buffer.
class JpegCompress : public Benchmark {
public:
    static Benchmark* factory(const Benchmark::Parameters* parameters);
    explicit JpegCompress(const Benchmark::Parameters* parameters);

    BenchmarkUnit units() override { return kPixelsPerSecond; }
    void reset() override;
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // Each worker's stream equals the one encoded once, single-threaded, at construction (the
    // exact bytes depend on the library release).
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // Visible for tests: the encoded output of one worker index.
    const Image& output(int index) const { return outputs[index]; }

private:
    static constexpr unsigned kOutputCapacity = 1048576;

    atomic<unsigned long long> pixelCount;
    std::vector<Image> outputs;
    Image image;
    Image reference;
};

}  // namespace zephyrant
