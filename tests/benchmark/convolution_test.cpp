// The sharpen and blur passes on synthetic images: uniform input, clamping, sizes and counts.
#include "benchmark/convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/embedded_data.h"

namespace zephyrant {
namespace {

// The weights sum to 1, so with a divisor of 1 a flat region keeps its value: 5v - 4v = v.
const float kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
// The outer product of 1 4 6 4 1 with itself; each row sums to 16, so all weights sum to 256,
// which is the divisor the tests pass so that flat images stay flat.
const float kBlur[25] = {1, 4,  6,  4,  1, 4, 16, 24, 16, 4, 6, 24, 36,
                         24, 6, 4, 16, 24, 16, 4, 1, 4,  6,  4, 1};

// An owned RGB image of one colour with, optionally, one pixel of another at (x, y).
struct TestImage {
    // Allocates three interleaved bytes per pixel with new[] and fills every byte, all channels
    // alike, with the background.
    TestImage(int width, int height, unsigned char background) {
        image.width = width;
        image.height = height;
        image.data = new unsigned char[3 * width * height];
        for (int i = 0; i < 3 * width * height; ++i) image.data[i] = background;
    }
    void set(int x, int y, unsigned char value) {
        // Pixels are row-major at 3 bytes each, so pixel (x, y) starts at byte 3 * (y * width +
        // x); all three channels get the value.
        for (int c = 0; c < 3; ++c) image.data[3 * (y * image.width + x) + c] = value;
    }
    // Reads only the first channel, which is enough because set and the constructor always write
    // the three channels alike.
    unsigned char at(int x, int y) const { return image.data[3 * (y * image.width + x)]; }
    Image image;
};

// A radius-r pass shrinks each side by 2r, so 9 x 7 gives 7 x 5 for sharpen and 5 x 3 for blur;
// the loops below cover exactly those byte counts.
TEST(ConvolutionTest, UniformImagesStayUniform) {
    for (int value : {0, 1, 77, 128, 254, 255}) {
        const TestImage source(9, 7, static_cast<unsigned char>(value));
        Image sharpened, blurred;
        convolve(source.image, kSharpen, 1, 1.0f, &sharpened);
        convolve(source.image, kBlur, 2, 256.0f, &blurred);
        for (int i = 0; i < 3 * 7 * 5; ++i) ASSERT_EQ(value, sharpened.data[i]) << "sharpen " << value;
        for (int i = 0; i < 3 * 5 * 3; ++i) ASSERT_EQ(value, blurred.data[i]) << "blur " << value;
    }
}

// Output pixel (1, 1) of the 3 x 3 result is centred on input (2, 2), the odd pixel.
TEST(ConvolutionTest, SharpenClampsAtBothEnds) {
    TestImage bright(5, 5, 10), dark(5, 5, 200);
    bright.set(2, 2, 250);  // 5 x 250 - 4 x 10 = 1210
    dark.set(2, 2, 20);     // 5 x 20 - 4 x 200 = -700
    Image brightOut, darkOut;
    convolve(bright.image, kSharpen, 1, 1.0f, &brightOut);
    convolve(dark.image, kSharpen, 1, 1.0f, &darkOut);
    EXPECT_EQ(255, brightOut.data[3 * (1 * 3 + 1)]);
    EXPECT_EQ(0, darkOut.data[3 * (1 * 3 + 1)]);
    // Output (1, 0) is centred on input (2, 1), whose lower neighbour is the bright pixel, so the
    // sum goes negative and is clamped to 0.
    EXPECT_EQ(0, brightOut.data[3 * (0 * 3 + 1)]);  // 5 x 10 - 250 - 3 x 10 < 0
}

// Output (x, y) is centred on input (x + 2, y + 2): (1, 1) sees the lit pixel under weight 36, (0,
// 1) under 24 one column off, (0, 0) under 16 diagonally.
TEST(ConvolutionTest, BlurScalesByTheDivisorAndTruncates) {
    TestImage source(7, 7, 0);
    source.set(3, 3, 255);
    Image output;
    convolve(source.image, kBlur, 2, 256.0f, &output);
    ASSERT_EQ(3, output.width);
    const auto at = [&output](int x, int y) { return output.data[3 * (y * 3 + x)]; };
    EXPECT_EQ(35, at(1, 1));  // 36 x 255 / 256 = 35.86
    EXPECT_EQ(23, at(0, 1));  // 24 x 255 / 256
    EXPECT_EQ(15, at(0, 0));  // 16 x 255 / 256
}

// A 5 x 5 kernel needs at least 5 x 5 input; 4 x 1 leaves no full window, so both output sizes are
// expected to be 0.
TEST(ConvolutionTest, TooSmallImagesGiveEmptyOutput) {
    const TestImage source(4, 1, 9);
    Image output;
    convolve(source.image, kBlur, 2, 256.0f, &output);
    EXPECT_EQ(0, output.width);
    EXPECT_EQ(0, output.height);
}

TEST(ConvolutionTest, PhotographSizedPassesWriteAndCount) {
    const TestImage photo(800, 600, 90);
    Image sharpened, blurred;
    convolve(photo.image, kSharpen, 1, 1.0f, &sharpened);
    convolve(photo.image, kBlur, 2, 256.0f, &blurred);
    // 800 - 2 x 1 and 600 - 2 x 1 for sharpen; 800 - 2 x 2 and 600 - 2 x 2 for blur.
    EXPECT_EQ(798, sharpened.width);
    EXPECT_EQ(598, sharpened.height);
    EXPECT_EQ(796, blurred.width);
    EXPECT_EQ(596, blurred.height);

    const struct {
        BenchmarkType type;
        double pixels;
    } cases[] = {{kSharpenImage, 478601}, {kBlurImage, 477204}};
    for (const auto& c : cases) {
        for (bool multithreaded : {false, true}) {
            // The type, the multithreaded flag and a third flag left false.
            const Benchmark::Parameters parameters = {c.type, multithreaded, false};
            Convolution convolution(&parameters, photo.image.data, 800, 600);
            EXPECT_EQ(kPixelsPerSecond, convolution.units());
            // The result is the per-call count times the thread count divided by the seconds
            // given, so 0.5 s doubles it.
            EXPECT_EQ(c.pixels * convolution.threads() / 0.5, convolution.computeResult(0.5));
            // Runs one worker pass on the photograph; the test only needs it to return.
            convolution.worker(0);
        }
    }
}

// Every sum of integer weights times bytes is an exact integer in single precision and 1/256 is a
// power of two, so on real data both filters must equal exact integer arithmetic.
TEST(ConvolutionTest, PhotographFiltersEqualExactIntegerArithmetic) {
    Image jpeg, photo;
    // The decoder reads a private copy of the embedded bytes rather than the global array.
    jpeg.data = new unsigned char[g_jpegDataLength];
    std::memcpy(jpeg.data, g_jpegData, g_jpegDataLength);
    jpeg.size = g_jpegDataLength;
    ASSERT_TRUE(jpegDecompress(&jpeg, &photo));
    const struct {
        const float* kernel;
        int radius;
        int divisor;
    } filters[] = {{kSharpen, 1, 1}, {kBlur, 2, 256}};
    for (const auto& filter : filters) {
        Image output;
        convolve(photo, filter.kernel, filter.radius, static_cast<float>(filter.divisor), &output);
        // stride is the bytes in one input row; size is the kernel width, 3 or 5.
        const int size = 2 * filter.radius + 1, stride = 3 * photo.width;
        int mismatches = 0;
        for (int y = 0; y < output.height; ++y) {
            // x walks bytes, not pixels, so each channel is filtered on its own; moving one pixel
            // across is a step of 3 bytes.
            for (int x = 0; x < 3 * output.width; ++x) {
                long sum = 0;
                for (int i = 0; i < size * size; ++i) {
                    // Entry i sits at kernel row i / size and column i % size, and window row 0
                    // starts at output row y, so output byte (y, x) covers input rows y to y +
                    // size - 1.
                    sum += static_cast<long>(filter.kernel[i]) *
                           photo.data[(y + i / size) * stride + x + 3 * (i % size)];
                }
                // Integer division truncates toward zero; any negative sum is clamped to 0
                // afterwards, so its rounding direction never matters.
                const long expected = std::min(255L, std::max(0L, sum / filter.divisor));
                // Counting instead of asserting per byte keeps a failing run to one message.
                mismatches += output.data[y * 3 * output.width + x] != expected;
            }
        }
        EXPECT_EQ(0, mismatches) << "radius " << filter.radius;
    }
}

// The catalogue's instances decode the embedded 800 x 600 photograph.
TEST(ConvolutionTest, FactoryFiltersThePhotograph) {
    const Benchmark::Parameters sharpen = {kSharpenImage, false, false};
    const Benchmark::Parameters blur = {kBlurImage, true, false};
    Benchmark* sharpener = Convolution::factory(&sharpen);
    Benchmark* blurrer = Convolution::factory(&blur);
    // The sharpener is single-threaded, so its count is not multiplied by a thread count.
    EXPECT_EQ(478601.0, sharpener->computeResult(1.0));
    EXPECT_EQ(477204.0 * blurrer->threads(), blurrer->computeResult(1.0));
    // run() must come before result() is read; it fills in the units and a rate.
    sharpener->run();
    EXPECT_EQ(kPixelsPerSecond, sharpener->result()->units);
    EXPECT_GT(sharpener->result()->value, 0.0);
    delete sharpener;
    delete blurrer;
}

}  // namespace
}  // namespace zephyrant
