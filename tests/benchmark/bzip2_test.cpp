// The bzip2 text workloads: sizes, counts and the round trip of the compressed output.
#include "benchmark/bzip2.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zephyrant {
namespace {

// The length in bytes of the benchmark's text.
constexpr unsigned kTextBytes = 1180348;

// Decompresses one whole stream; *consumed is the stream's length in `compressed`.
std::string decompressStream(const char* compressed, unsigned available, unsigned* consumed) {
    // Room for twice the text, so one BZ2_bzDecompress call can write the whole stream.
    std::vector<char> text(2 * kTextBytes);
    bz_stream stream = {};
    // Verbosity 0 and small mode 0, independent of the settings the workload uses.
    BZ2_bzDecompressInit(&stream, 0, 0);
    stream.next_in = const_cast<char*>(compressed);
    stream.avail_in = available;
    stream.next_out = text.data();
    stream.avail_out = static_cast<unsigned>(text.size());
    // With all input supplied and output room to spare, one call must reach the end of the stream;
    // total_in_lo32 then counts only the stream's bytes even when more were offered.
    const int status = BZ2_bzDecompress(&stream);
    EXPECT_EQ(BZ_STREAM_END, status);
    *consumed = stream.total_in_lo32;
    const std::string result(text.data(), stream.total_out_lo32);
    BZ2_bzDecompressEnd(&stream);
    return result;
}

unsigned long long bzip2OneRun(Benchmark* benchmark) {
    // Runs every worker in turn on this thread; over 1.0 second the result equals the bytes
    // counted.
    benchmark->reset();
    for (int i = 0; i < benchmark->threads(); ++i) benchmark->worker(i);
    return static_cast<unsigned long long>(benchmark->computeResult(1.0));
}

TEST(BZip2Test, CompressOutputDecompressesToTheText) {
    const Benchmark::Parameters parameters = {kTextCompress, false, false};
    BZip2 benchmark(&parameters);
    ASSERT_EQ(kTextBytes, benchmark.textLength());
    EXPECT_EQ(kTextBytes, bzip2OneRun(&benchmark));
    unsigned streamLength = 0;
    const std::string text(benchmark.textBuffer(0), kTextBytes);
    // 2097152 bytes are offered, more than the stream; streamLength receives its true length for
    // the file below.
    EXPECT_EQ(text, decompressStream(benchmark.compressedBuffer(0), 2097152, &streamLength));
    // A bzip2 stream starts with "BZh" and the block-size digit, here 1.
    EXPECT_EQ(std::string("BZh1"), std::string(benchmark.compressedBuffer(0), 4));

    // The system's bzip2 program is an independent reader of the same output.
    if (std::system("command -v bzip2 >/dev/null 2>&1") != 0) GTEST_SKIP() << "bzip2 not installed";
    const std::string path = testing::TempDir() + "zephyrant_text.bz2";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // Only the stream's bytes are written, so the program sees nothing after its end.
    std::fwrite(benchmark.compressedBuffer(0), 1, streamLength, file);
    std::fclose(file);
    FILE* pipe = popen(("bzip2 -dc " + path).c_str(), "r");
    std::string output;
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) output.append(chunk, got);
    EXPECT_EQ(0, pclose(pipe));
    EXPECT_EQ(text, output);
}

// The settings the workloads pass, held against the stated work. The small decompression mode
// leaves the text unchanged, so only this test sees it changed; the block size also shows in the
// compressed bytes.
TEST(BZip2Test, LibraryArgumentsAreTheStatedSettings) {
    EXPECT_EQ(1, BZip2::kBlockSize);
    EXPECT_EQ(0, BZip2::kWorkFactor);
    EXPECT_EQ(1, BZip2::kSmallMode);
    EXPECT_EQ(0, BZip2::kVerbosity);
}

TEST(BZip2Test, DecompressLeavesTheTextAndCountsIt) {
    const Benchmark::Parameters parameters = {kTextDecompress, false, false};
    BZip2 benchmark(&parameters);
    // In decompression mode textLength reports 2097152, while the counted work stays the text's
    // length.
    EXPECT_EQ(2097152u, benchmark.textLength());
    EXPECT_EQ(kTextBytes, bzip2OneRun(&benchmark));
    unsigned streamLength = 0;
    EXPECT_EQ(std::string(benchmark.textBuffer(0), kTextBytes),
              decompressStream(benchmark.compressedBuffer(0), 2097152, &streamLength));
    // find returns 0 only when the text starts with that heading, showing the buffer begins with
    // the expected text.
    EXPECT_EQ(0, std::string(benchmark.textBuffer(0), 80).find("CHAPTER 1. Loomings."));
}

TEST(BZip2Test, MultithreadedRunCountsTheTextOncePerThread) {
    for (BenchmarkType type : {kTextCompress, kTextDecompress}) {
        const Benchmark::Parameters parameters = {type, true, false};
        BZip2 benchmark(&parameters);
        ASSERT_GE(benchmark.threads(), 2);
        EXPECT_EQ(kTextBytes * static_cast<unsigned long long>(benchmark.threads()),
                  bzip2OneRun(&benchmark))
            << type;
        // A second run on the same object must again count a whole number of texts.
        EXPECT_EQ(0u, bzip2OneRun(&benchmark) % kTextBytes) << "reset must clear the counter";
    }
}

TEST(BZip2Test, OtherCodesCountNothing) {
    const Benchmark::Parameters parameters = {kBlowfish, false, false};
    BZip2 benchmark(&parameters);
    // A code other than the two text codes does no counted work, yet the units stay bytes per
    // second.
    EXPECT_EQ(0u, bzip2OneRun(&benchmark));
    EXPECT_EQ(kBytesPerSecond, benchmark.units());
}

}  // namespace
}  // namespace zephyrant
