// The sharpen and blur filter passes and their pixel counts.
#include "benchmark/convolution.h"

#include <cstring>
#include <string>
#include <utility>

#include "framework/output_check.h"

namespace zephyrant {
namespace {

// Weights sum to 1, which is why worker3x3 passes a divisor of 1.
const float sharpenKernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
// This is the outer product of 1 4 6 4 1 with itself, totalling 256, which matches worker5x5's
// divisor of 256.
const float blurKernel[25] = {1, 4,  6,  4,  1, 4, 16, 24, 16, 4, 6, 24, 36,
                              24, 6, 4, 16, 24, 16, 4, 1, 4,  6,  4, 1};

// Clamps first, then truncates toward zero. For example, 254.9 becomes 254 and -3.0 becomes 0.
unsigned char clampToByte(float value) {
    if (value < 0.0f) value = 0.0f;
    if (value > 255.0f) value = 255.0f;
    return static_cast<unsigned char>(static_cast<int>(value));
}

// The products are summed row by row, left to right, in single precision.
float neighbourhoodSum(const unsigned char* centre, int stride, const float* kernel, int radius) {
    const int size = 2 * radius + 1;
    float sum = 0.0f;
    for (int dy = -radius; dy <= radius; ++dy) {
        const unsigned char* row = centre + dy * stride;
        // weights points at the kernel's centre column for row dy, so weights[dx] is valid for dx
        // from -radius to radius.
        const float* weights = kernel + (dy + radius) * size + radius;
        // A step of 3 bytes reaches the same channel of the neighbouring pixel in interleaved RGB.
        for (int dx = -radius; dx <= radius; ++dx) sum += weights[dx] * static_cast<float>(row[3 * dx]);
    }
    return sum;
}

}  // namespace

// The caller's output must not own a buffer, since a new one is allocated here without freeing any
// old one; with rows < 0 every output row is filtered.
void convolve(const Image& source, const float* kernel, int radius, float divisor, Image* output,
              int rows) {
    const int width = source.width - 2 * radius;
    const int height = source.height - 2 * radius;
    // If either dimension comes out zero or negative, both are set to 0, so the allocation and the
    // memset cover zero bytes.
    output->width = width > 0 && height > 0 ? width : 0;
    output->height = width > 0 && height > 0 ? height : 0;
    output->data = new unsigned char[3 * output->width * output->height];
    const float scale = 1.0f / divisor;
    const int stride = 3 * source.width;
    unsigned char* out = output->data;
    // Negative rows, or rows at or above the height, mean all rows. For example, with an output
    // height of 100 and rows 99, the memset zeroes only the last row.
    const int filled = rows >= 0 && rows < output->height ? rows : output->height;
    std::memset(output->data + 3 * output->width * filled, 0,
                3u * output->width * (output->height - filled));
    for (int y = 0; y < filled; ++y) {
        // Output row y, pixel 0 sits over source pixel (radius, y + radius). x counts bytes, not
        // pixels, so centre + x walks the R, G and B bytes in turn.
        const unsigned char* centre = source.data + (y + radius) * stride + 3 * radius;
        for (int x = 0; x < 3 * output->width; ++x) {
            *out++ = clampToByte(neighbourhoodSum(centre + x, stride, kernel, radius) * scale);
        }
    }
}

// The pixels are copied into image, which makeReference then reads. The reference therefore exists
// before any worker runs.
Convolution::Convolution(const Parameters* parameters, const unsigned char* rgb, int width,
                         int height)
    : Benchmark(parameters) {
    image.width = width;
    image.height = height;
    image.data = new unsigned char[3 * width * height];
    std::memcpy(image.data, rgb, 3 * width * height);
    makeReference();
}

namespace {

unsigned char clampInteger(int value) {
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Room for (width - 2 radius) x (height - 2 radius) pixels, none when the image is too small.
unsigned char* newOutput(const Image& source, int radius, Image* output) {
    const int width = source.width - 2 * radius, height = source.height - 2 * radius;
    const bool fits = width > 0 && height > 0;
    output->width = fits ? width : 0;
    output->height = fits ? height : 0;
    delete[] output->data;
    output->data = new unsigned char[3 * output->width * output->height];
    return output->data;
}

}  // namespace

void sharpenIntegers(const Image& source, Image* output) {
    unsigned char* out = newOutput(source, 1, output);
    const int stride = 3 * source.width;
    for (int y = 1; y <= output->height; ++y) {
        // x runs over bytes from pixel 1 through pixel width. p[-3] and p[3] are the horizontal
        // neighbours in the same channel, and p[-stride] and p[stride] are the vertical ones.
        for (int x = 3; x < 3 * (output->width + 1); ++x) {
            const unsigned char* p = source.data + y * stride + x;
            *out++ = clampInteger(5 * p[0] - p[-3] - p[3] - p[-stride] - p[stride]);
        }
    }
}

void blurIntegers(const Image& source, Image* output) {
    static const int binomial[5] = {1, 4, 6, 4, 1};
    unsigned char* out = newOutput(source, 2, output);
    const int stride = 3 * source.width;
    for (int y = 2; y < output->height + 2; ++y) {
        for (int x = 6; x < 3 * (output->width + 2); ++x) {
            int sum = 0;
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j)
                    sum += binomial[i] * binomial[j] * source.data[(y + i - 2) * stride + x + 3 * (j - 2)];
            }
            *out++ = clampInteger(sum / 256);
        }
    }
}

void Convolution::makeReference() {
    // outputs is sized here, so both constructors give each worker index an entry.
    outputs.resize(threadCount);
    if (parameters->type == kSharpenImage) {
        sharpenIntegers(image, &reference);
    } else {
        blurIntegers(image, &reference);
    }
}

void Convolution::poisonOutputs() {
    for (Image& output : outputs) {
        // The byte count is taken from the old width and height, so the zeroing must come before
        // the size is reset.
        const std::size_t bytes = 3u * static_cast<std::size_t>(output.width) * output.height;
        if (output.data != nullptr) std::memset(output.data, 0, bytes);
        output.width = output.height = 0;
    }
}

void Convolution::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) checkSameImage(i, reference, outputs[i], wrong);
}

void Convolution::spoilOutput(int index) {
    // This does nothing for an empty output, so a zero-width image is never written to.
    if (outputs[index].width > 0) flipBit(outputs[index].data, 3u * outputs[index].width);
}

void Convolution::worker(int index) {
    if (parameters->type == kSharpenImage) {
        worker3x3(index);
    } else {
        worker5x5(index);
    }
}

void Convolution::worker3x3(int index) { filter(index, sharpenKernel, 1, 1.0f); }

void Convolution::worker5x5(int index) { filter(index, blurKernel, 2, 256.0f); }

// The pass allocates its output; the previous pass's output is freed here in its place, so a
// pass still allocates and frees one buffer.
void Convolution::filter(int index, const float* kernel, int radius, float divisor) {
    Image output;
    // On the seam's short call, the last output row is left zero, which verify then sees against
    // the reference.
    convolve(image, kernel, radius, divisor, &output, cutShort(index) ? image.height - 2 * radius - 1 : -1);
    // Callers may drive more indices than the instance has workers; those go unchecked.
    if (index >= static_cast<int>(outputs.size())) return;
    // Only the pointer is swapped; width and height are copied separately. The old buffer leaves
    // with the local output.
    std::swap(outputs[index].data, output.data);
    outputs[index].width = output.width;
    outputs[index].height = output.height;
}

// Counts (width - r) x (height - r) pixels per thread, r subtracted once: the rates of the
// reference machine were counted so, although a pass writes (width - 2r) x (height - 2r).
double Convolution::computeResult(double elapsed) {
    const int radius = parameters->type == kSharpenImage ? 1 : 2;
    const int width = image.width - radius;
    const int height = image.height - radius;
    // For example, a 1,000 x 800 sharpen image counts 999 x 799 = 798,201 pixels per thread. An
    // image narrower than the radius counts 0.
    const unsigned pixels = width > 0 && height > 0 ? unsigned(width) * unsigned(height) : 0u;
    // Converting to float can round once the product passes 2^24.
    const float work = static_cast<float>(pixels) * static_cast<float>(threadCount);
    return static_cast<double>(work) / elapsed;
}

}  // namespace zephyrant
