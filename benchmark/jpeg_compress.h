// "Image Compress" (104): JPEG encoding of the decoded compiled-in photograph.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "benchmark/image.h"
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
    // Zero-fills each worker's output as far as the reference stream and a margin reach.
    void poisonOutputs() override;
    // Each worker's stream equals the one encoded once, single-threaded, at construction, and
    // ends where it does; that one must itself be the reference encoder's stream of the
    // reference decoder's pixels (kEncodedPhotographLength and kEncodedPhotographDigest).
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // Visible for tests: the encoded output of one worker index.
    const Image& output(int index) const { return outputs[index]; }

private:
    static constexpr unsigned kOutputCapacity = 1048576;
    // The stream and a margin past its end, which must stay as the poisoning left it.
    static constexpr unsigned kCheckedBytes = kEncodedPhotographLength + 64;

    void checkLibrary();
    bool compressAllButLastRow(int index);

    std::atomic<unsigned long long> pixelCount{0};
    std::vector<Image> outputs;
    Image image;
    Image reference;
    std::string libraryFault;  // what differs from the reference programs; empty when nothing
    std::uint64_t libraryDigest = 0;
};

}  // namespace zephyrant
