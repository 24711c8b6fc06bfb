// The workloads' compiled-in truths and real settings held against independent answers: the
// libjpeg-turbo programs, filters and sieves worked out in Python's exact integers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/convolution.h"
#include "benchmark/dot_product.h"
#include "benchmark/image.h"
#include "benchmark/jpeg_compress.h"
#include "benchmark/lua.h"
#include "data/embedded_data.h"
#include "framework/output_check.h"

namespace zephyrant {
namespace {

bool havePrograms() {
    return std::system("command -v djpeg >/dev/null 2>&1 && command -v cjpeg >/dev/null 2>&1") == 0;
}

std::string writeTemp(const std::string& name, const void* data, std::size_t length) {
    const std::string path = testing::TempDir() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "";
    std::fwrite(data, 1, length, file);
    std::fclose(file);
    return path;
}

std::vector<unsigned char> programOutput(const std::string& command) {
    std::vector<unsigned char> bytes;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return bytes;
    unsigned char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    pclose(pipe);
    return bytes;
}

std::vector<unsigned char> ppmFile(const Image& pixels) {
    const std::string header =
        "P6\n" + std::to_string(pixels.width) + " " + std::to_string(pixels.height) + "\n255\n";
    std::vector<unsigned char> file(header.begin(), header.end());
    file.insert(file.end(), pixels.data, pixels.data + 3 * pixels.width * pixels.height);
    return file;
}

// What jpegCompress makes of `pixels` (the stream's length is where cjpeg's ends).
std::vector<unsigned char> encoded(const Image& pixels, std::size_t length) {
    Image jpeg;
    jpeg.size = 4 * 1048576;
    jpeg.data = new unsigned char[jpeg.size]();
    EXPECT_TRUE(jpegCompress(&pixels, &jpeg));
    return std::vector<unsigned char>(jpeg.data, jpeg.data + length);
}

// djpeg's pixels of the photograph and cjpeg's stream of them at quality 100 are the constants
// compiled in, and the library calls of the workloads give the same bytes.
TEST(WorkloadTruthTest, PhotographDigestsAreTheReferenceProgramsOutput) {
    if (!havePrograms()) GTEST_SKIP() << "djpeg and cjpeg not installed";
    const std::string jpegPath = writeTemp("truth_photograph.jpg", g_jpegData, g_jpegDataLength);
    const std::vector<unsigned char> ppm = programOutput("djpeg -ppm " + jpegPath);
    const std::string header = "P6\n800 600\n255\n";
    ASSERT_EQ(header.size() + 3u * 800 * 600, ppm.size());
    EXPECT_EQ(kPhotographPixelsDigest, fnv1a64(ppm.data() + header.size(), 3u * 800 * 600));

    const std::string ppmPath = writeTemp("truth_photograph.ppm", ppm.data(), ppm.size());
    const std::vector<unsigned char> stream = programOutput("cjpeg -quality 100 " + ppmPath);
    ASSERT_EQ(kEncodedPhotographLength, stream.size());
    EXPECT_EQ(kEncodedPhotographDigest, fnv1a64(stream.data(), stream.size()));

    Image jpeg, pixels;
    jpeg.size = static_cast<unsigned>(g_jpegDataLength);
    jpeg.data = new unsigned char[jpeg.size];
    std::memcpy(jpeg.data, g_jpegData, jpeg.size);
    jpegDecompress(&jpeg, &pixels);
    EXPECT_TRUE(isReferenceDecoding(pixels));
    EXPECT_TRUE(encoded(pixels, stream.size()) == stream);
}

// A small picture of our own at the encoder's stated setting: a changed quality, sampling or
// table shows here even where the photograph's digests were changed along with it.
TEST(WorkloadTruthTest, EncoderSettingsAreCjpegQuality100) {
    if (!havePrograms()) GTEST_SKIP() << "djpeg and cjpeg not installed";
    Image picture;
    picture.width = 40;
    picture.height = 24;
    picture.data = new unsigned char[3 * 40 * 24];
    for (int i = 0; i < 3 * 40 * 24; ++i) picture.data[i] = static_cast<unsigned char>(i * 7 % 251);
    const std::vector<unsigned char> ppm = ppmFile(picture);
    const std::string path = writeTemp("truth_small.ppm", ppm.data(), ppm.size());
    const std::vector<unsigned char> stream = programOutput("cjpeg -quality 100 " + path);
    ASSERT_GT(stream.size(), 100u);
    EXPECT_TRUE(encoded(picture, stream.size()) == stream);
}

// A 7 x 6 picture, 100 + (3x^2 + 7y^2 + 11c + 5xy) mod 60, filtered in Python's integers.
void fixturePicture(Image* out) {
    Image& picture = *out;
    picture.width = 7;
    picture.height = 6;
    picture.data = new unsigned char[3 * 7 * 6];
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            for (int c = 0; c < 3; ++c)
                picture.data[3 * (7 * y + x) + c] =
                    static_cast<unsigned char>(100 + (3 * x * x + 7 * y * y + 11 * c + 5 * x * y) % 60);
        }
    }
}

const unsigned char kSharpened[60] = {
    95,  106, 177, 169, 240, 251, 249, 0,   0,   0,   106, 237, 247, 255, 0,
    241, 252, 0,   0,   0,   102, 105, 236, 247, 255, 27,  38,  113, 184, 255,
    101, 112, 243, 245, 255, 27,  35,  106, 177, 251, 22,  33,  113, 184, 255,
    35,  106, 177, 184, 255, 26,  99,  110, 181, 0,   31,  102, 247, 255, 29};
const unsigned char kBlurred[18] = {125, 129, 128, 130, 126, 128, 134, 127, 130,
                                    127, 132, 126, 129, 128, 128, 131, 127, 130};

// The workload's own pass (its real weights and divisors) and the integer filters its check
// uses both give the bytes worked out apart.
TEST(WorkloadTruthTest, FiltersGiveTheIndependentlyComputedBytes) {
    Image picture;
    fixturePicture(&picture);
    struct Case {
        BenchmarkType type;
        const unsigned char* expected;
        std::size_t bytes;
        void (*integers)(const Image&, Image*);
    };
    const Case cases[] = {{kSharpenImage, kSharpened, sizeof kSharpened, &sharpenIntegers},
                          {kBlurImage, kBlurred, sizeof kBlurred, &blurIntegers}};
    for (const Case& filter : cases) {
        Image fromIntegers;
        filter.integers(picture, &fromIntegers);
        ASSERT_EQ(filter.bytes, 3u * fromIntegers.width * fromIntegers.height);
        EXPECT_EQ(0, std::memcmp(filter.expected, fromIntegers.data, filter.bytes)) << filter.type;

        const Benchmark::Parameters parameters = {filter.type, false, false};
        Convolution workload(&parameters, picture.data, picture.width, picture.height);
        workload.reset();
        workload.poisonOutputs();
        workload.worker(0);
        std::vector<WrongResult> wrong;
        workload.verify(&wrong);
        EXPECT_TRUE(wrong.empty()) << filter.type << ": " << wrong.front().got;
    }
}

// pi(160,000), pi(80,000) and pi(40,000) by a plain sieve, as Python's sympy.primepi gives them.
TEST(WorkloadTruthTest, LuaPrimeCountsAreThoseOfAPlainSieve) {
    for (int k = 0; k < Lua::kSieves; ++k) {
        const int bound = Lua::kSieveBounds[k];
        std::vector<bool> composite(bound + 1, false);
        int primes = 0;
        for (int n = 2; n <= bound; ++n) {
            if (composite[n]) continue;
            ++primes;
            for (long long m = 1LL * n * n; m <= bound; m += n) composite[m] = true;
        }
        EXPECT_EQ(primes, Lua::kPrimeCounts[k]) << bound;
    }
    EXPECT_EQ(14683, Lua::kPrimeCounts[0]);
    EXPECT_EQ(7837, Lua::kPrimeCounts[1]);
    EXPECT_EQ(4203, Lua::kPrimeCounts[2]);
}

// The factory's dot product: 1,024 terms of which 512 are 2^-9, one -2^-10 and 511 -2^-9, so
// a pass adds 2^-10 and 50,000 passes 48.828125; summed in double (exact here) as a check.
TEST(WorkloadTruthTest, DotProductPassSumsToOneUnit) {
    double pass = 0.0;
    for (unsigned j = 0; j < 1024; ++j) pass += dotProductTerm(j, 1024);
    EXPECT_EQ(1.0 / 1024.0, pass);
    const Benchmark::Parameters parameters = {kDotProduct, false, false};
    DotProduct product(&parameters, 1024, 50000);
    EXPECT_EQ(48.828125f, product.expectedSum());
}

}  // namespace
}  // namespace zephyrant
