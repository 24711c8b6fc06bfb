// The JPEG workloads: counts per run and the validity of the encoded output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchmark/image.h"
#include "benchmark/jpeg_compress.h"
#include "benchmark/jpeg_decompress.h"
#include "data/embedded_data.h"

namespace zephyrant {
namespace {

// 800 x 600 pixels in the photograph.
constexpr unsigned long long kPhotoPixels = 480000;

// Calls each worker index in turn on this thread after a reset; with 1.0 s the rate equals the raw
// count.
unsigned long long jpegOneRun(Benchmark* benchmark) {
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
        // Each worker call counts the whole photograph once, so the total scales with the thread
        // count.
        EXPECT_EQ(kPhotoPixels * compress.threads(), jpegOneRun(&compress)) << multithreaded;
        EXPECT_EQ(kPhotoPixels * decompress.threads(), jpegOneRun(&decompress)) << multithreaded;
        EXPECT_EQ(kPixelsPerSecond, compress.units());
        EXPECT_EQ(kPixelsPerSecond, decompress.units());
    }
}

TEST(JpegWorkloadTest, CompressOutputDecodesTo800By600) {
    const Benchmark::Parameters parameters = {kImageCompress, false, false};
    JpegCompress benchmark(&parameters);
    jpegOneRun(&benchmark);
    Image decoded;
    // output(0) is the encoded image worker 0 left behind.
    jpegDecompress(&benchmark.output(0), &decoded);
    EXPECT_EQ(800, decoded.width);
    EXPECT_EQ(600, decoded.height);
}

// The pixels the decoding workers are checked against are the system djpeg's reading of the
// photograph, byte for byte (with the same library release, as on the build machine).
TEST(JpegWorkloadTest, CheckReferenceIsWhatDjpegDecodes) {
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
    const Benchmark::Parameters parameters = {kImageDecompress, false, false};
    JpegDecompress decompress(&parameters);
    const std::string path = testing::TempDir() + "zephyrant_photograph.jpg";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(g_jpegData, 1, g_jpegDataLength, file);
    std::fclose(file);
    // djpeg writes a binary PPM to stdout; its stderr is discarded.
    FILE* pipe = popen(("djpeg -ppm " + path + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::vector<unsigned char> ppm;
    unsigned char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        ppm.insert(ppm.end(), buffer, buffer + got);
    pclose(pipe);
    const std::string header = "P6\n800 600\n255\n";
    const Image& reference = decompress.referencePixels();
    // A 15-byte header followed by 3 bytes for each of 480,000 pixels.
    ASSERT_EQ(header.size() + 3u * 800 * 600, ppm.size());
    EXPECT_EQ(0, std::memcmp(header.data(), ppm.data(), header.size()));
    ASSERT_EQ(800, reference.width);
    // The pixel bytes must match the workload's reference exactly.
    EXPECT_EQ(0, std::memcmp(ppm.data() + header.size(), reference.data, 3u * 800 * 600));
}

}  // namespace
}  // namespace zephyrant
