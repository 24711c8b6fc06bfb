// The JPEG workloads: counts per run and the validity of the encoded output.
#include <gtest/gtest.h>

#include "benchmark/image.h"
#include "benchmark/jpeg_compress.h"
#include "benchmark/jpeg_decompress.h"

namespace zephyrant {
namespace {

constexpr unsigned long long kPhotoPixels = 480000;

unsigned long long oneRun(Benchmark* benchmark) {
    benchmark->reset();
    for (int i = 0; i < benchmark->threads(); ++i) benchmark->worker(i);
    return static_cast<unsigned long long>(benchmark->computeResult(1.0));
}

TEST(JpegWorkloadTest, EachWorkerCallCountsThePhotograph) {
    for (bool multithreaded : {false, true}) {
        const Benchmark::Parameters compressing = {kImageCompress, multithreaded, false};
        const Benchmark::Parameters decompressing = {kImageDecompress, multithreaded, false};
        JpegCompress compress(&compressing);
        JpegDecompress decompress(&decompressing);
        EXPECT_EQ(kPhotoPixels * compress.threads(), oneRun(&compress)) << multithreaded;
        EXPECT_EQ(kPhotoPixels * decompress.threads(), oneRun(&decompress)) << multithreaded;
        EXPECT_EQ(kPixelsPerSecond, compress.units());
        EXPECT_EQ(kPixelsPerSecond, decompress.units());
    }
}

TEST(JpegWorkloadTest, CompressOutputDecodesTo800By600) {
    const Benchmark::Parameters parameters = {kImageCompress, false, false};
    JpegCompress benchmark(&parameters);
    oneRun(&benchmark);
    Image decoded;
    jpegDecompress(&benchmark.output(0), &decoded);
    EXPECT_EQ(800, decoded.width);
    EXPECT_EQ(600, decoded.height);
}

}  // namespace
}  // namespace zephyrant
