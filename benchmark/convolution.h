// The sharpen and blur workloads: 3 x 3 and 5 x 5 single-precision filters over the photograph.
#pragma once

#include <vector>

#include "benchmark/image.h"
#include "framework/benchmark.h"

namespace zephyrant {

// Filters every pixel of `source` whose (2 radius + 1)-square neighbourhood lies inside it, each
// channel separately, into a new buffer in `output` (which must not own one yet): the products
// with `kernel` (row by row) are summed, scaled by the reciprocal of `divisor`, clamped to 0..255
// and truncated. The output is (width - 2 radius) x (height - 2 radius); an image too small for
// the kernel gives an empty output.
// `rows` below the output's height leaves the rows past them zero (the test seam's short pass).
void convolve(const Image& source, const float* kernel, int radius, float divisor, Image* output,
              int rows = -1);

// The same filters, written apart from convolve() in integer arithmetic with their own weights:
// sharpen is 5 x centre - the four edge neighbours, clamped to 0..255; blur the binomial
// 1 4 6 4 1 in both directions, divided by 256 with truncation. Every product and sum in
// convolve() is an integer below 2^24 and the scales are 1 and 2^-8, so both give the same bytes.
void sharpenIntegers(const Image& source, Image* output);
void blurIntegers(const Image& source, Image* output);

class Convolution : public Benchmark {
public:
    // Serves both the sharpen (205) and the blur (206) instance.
    static Benchmark* factory(const Parameters* parameters);

    // Decodes the embedded photograph.
    explicit Convolution(const Parameters* parameters);
    // Filters a copy of the given RGB pixels instead.
    Convolution(const Parameters* parameters, const unsigned char* rgb, int width, int height);

    BenchmarkUnit units() override { return kPixelsPerSecond; }
    void reset() override {}
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // One sharpen or blur pass over the whole image; the output is kept until the next pass.
    virtual void worker3x3(int index);
    virtual void worker5x5(int index);
    // Zero-fills each worker's last output and forgets its size; the pass's new buffer is most
    // likely the one the pass before freed, poisoned here, so a pass that writes only part of it
    // cannot pass on an earlier pass's pixels.
    void poisonOutputs() override;
    // Each worker's output equals the integer filter's, applied once at construction.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

private:
    void filter(int index, const float* kernel, int radius, float divisor);
    void makeReference();

    Image image;
    std::vector<Image> outputs;  // each worker's last pass
    Image reference;
};

}  // namespace zephyrant
