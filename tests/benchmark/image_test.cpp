// The JPEG conversions and the in-memory managers, on the compiled-in photograph.
#include "benchmark/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchmark/jpeg_memory.h"
#include <jerror.h>
#include "data/embedded_data.h"

namespace zephyrant {
namespace {

// An encoded Image holding a copy of the first `length` bytes of the photograph.
void loadPhotograph(Image* jpeg, unsigned length = static_cast<unsigned>(g_jpegDataLength)) {
    // The Image receives a new[] buffer holding only the copied bytes, with size set to match.
    jpeg->data = new unsigned char[length];
    std::memcpy(jpeg->data, g_jpegData, length);
    jpeg->size = length;
}

int countOf(const std::string& haystack, const std::string& needle) {
    int count = 0;
    // Searching again from at + 1 also counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

TEST(ImageTest, PhotographDecodesTo800By600Rgb) {
    Image jpeg, pixels;
    loadPhotograph(&jpeg);
    ASSERT_TRUE(jpegDecompress(&jpeg, &pixels));
    EXPECT_EQ(800, pixels.width);
    EXPECT_EQ(600, pixels.height);
    ASSERT_NE(nullptr, pixels.data);
    // A real photograph: the middle row is not one flat colour.
    const unsigned char* row = pixels.data + 300 * 800 * 3;
    // A row is 2,400 bytes; this compares its first 400 pixels with its next 400.
    EXPECT_NE(0, std::memcmp(row, row + 1200, 1200));
}

TEST(ImageTest, EncodedPhotographDecodesAgain) {
    Image jpeg, pixels, encoded, decoded;
    loadPhotograph(&jpeg);
    jpegDecompress(&jpeg, &pixels);
    // The output buffer is preallocated, and size gives its capacity before compression.
    encoded.data = new unsigned char[1048576];
    encoded.size = 1048576;
    ASSERT_TRUE(jpegCompress(&pixels, &encoded));
    jpegDecompress(&encoded, &decoded);
    EXPECT_EQ(800, decoded.width);
    EXPECT_EQ(600, decoded.height);
}

// The system's djpeg is an independent reader of what jpegCompress writes.
TEST(ImageTest, DjpegReadsTheEncodedPhotograph) {
    // The shell exits nonzero when djpeg is not on the path, and the test is then skipped.
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
    Image jpeg, pixels, encoded;
    loadPhotograph(&jpeg);
    jpegDecompress(&jpeg, &pixels);
    encoded.data = new unsigned char[1048576];
    encoded.size = 1048576;
    jpegCompress(&pixels, &encoded);
    const std::string path = testing::TempDir() + "zephyrant_encoded.jpg";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(encoded.data, 1, encoded.size, file);  // trailing bytes after EOI are ignored
    std::fclose(file);
    FILE* pipe = popen(("djpeg -ppm " + path + " 2>/dev/null").c_str(), "r");
    char header[16] = {};
    // "P6\n800 600\n255\n" is 15 bytes; header has 16 zeroed bytes, so the string stays
    // terminated.
    ASSERT_EQ(15u, std::fread(header, 1, 15, pipe));
    pclose(pipe);
    EXPECT_EQ(std::string("P6\n800 600\n255\n"), std::string(header));
}

TEST(ImageTest, TruncatedFileWarnsOnceAndGivesAFullImage) {
    Image jpeg, pixels;
    loadPhotograph(&jpeg, static_cast<unsigned>(g_jpegDataLength) / 2);
    // The library's default handler prints warnings to stderr, so the text is captured and
    // counted.
    testing::internal::CaptureStderr();
    jpegDecompress(&jpeg, &pixels);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, countOf(messages, "Premature end of JPEG file")) << messages;
    EXPECT_EQ(800, pixels.width);
    EXPECT_EQ(600, pixels.height);
}

// Counts the warnings the source manager raises, without printing them.
struct CountingErrors {
    // base must stay the first member: the library holds a pointer to it, and countWarning casts
    // that pointer back to the whole struct.
    jpeg_error_mgr base;
    int endOfFileWarnings = 0;
};

void countWarning(j_common_ptr cinfo, int level) {
    CountingErrors* errors = reinterpret_cast<CountingErrors*>(cinfo->err);
    // In libjpeg a negative level marks a warning; nonnegative levels are trace messages and are
    // ignored.
    if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF) ++errors->endOfFileWarnings;
}

class MemorySourceTest : public testing::Test {
protected:
    void SetUp() override {
        cinfo.err = jpeg_std_error(&errors.base);
        // Replacing emit_message after jpeg_std_error keeps the other defaults but stops printing.
        errors.base.emit_message = countWarning;
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, sizeof(bytes), bytes);
        // With no jpeg_read_header, nothing calls init_source, so the fixture calls it by hand.
        cinfo.src->init_source(&cinfo);
    }
    void TearDown() override { jpeg_destroy_decompress(&cinfo); }

    unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CountingErrors errors;
    jpeg_decompress_struct cinfo;
};

TEST_F(MemorySourceTest, HandsOverTheWholeBufferInOnePiece) {
    // A memory source has no more data to fetch, so one fill is expected to expose all 10 bytes
    // and warn nothing.
    ASSERT_TRUE(cinfo.src->fill_input_buffer(&cinfo));
    EXPECT_EQ(bytes, cinfo.src->next_input_byte);
    EXPECT_EQ(10u, cinfo.src->bytes_in_buffer);
    EXPECT_EQ(0, errors.endOfFileWarnings);
}

TEST_F(MemorySourceTest, SkipWithinTheBufferAdvances) {
    cinfo.src->skip_input_data(&cinfo, 4);
    EXPECT_EQ(bytes + 4, cinfo.src->next_input_byte);
    EXPECT_EQ(6u, cinfo.src->bytes_in_buffer);
}

TEST_F(MemorySourceTest, SkipPastTheEndLandsOnTheEndOfImageMarker) {
    for (long count : {11L, 12L, 1001L, 1000000L}) {
        // The source is installed afresh for each count so that every skip starts from byte 0.
        jpeg_mem_src(&cinfo, sizeof(bytes), bytes);
        cinfo.src->init_source(&cinfo);
        errors.endOfFileWarnings = 0;
        cinfo.src->skip_input_data(&cinfo, count);
        // Any skip past the 10 bytes is expected to leave a two-byte end-of-image marker and raise
        // one end-of-file warning.
        ASSERT_EQ(2u, cinfo.src->bytes_in_buffer) << count;
        EXPECT_EQ(0xFF, cinfo.src->next_input_byte[0]);
        EXPECT_EQ(JPEG_EOI, cinfo.src->next_input_byte[1]);
        EXPECT_EQ(1, errors.endOfFileWarnings);
    }
}

// Every warning counted, not only the first one the standard manager prints.
TEST(ImageTest, TruncatedFileRaisesThePrematureEndWarningExactlyOnce) {
    // Half the file cuts the image data short partway through.
    std::vector<unsigned char> half(g_jpegData, g_jpegData + g_jpegDataLength / 2);
    CountingErrors errors;
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.emit_message = countWarning;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, static_cast<unsigned>(half.size()), half.data());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> row(cinfo.output_width * cinfo.output_components);
    JSAMPROW rowPointer = row.data();
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &rowPointer, 1);
    jpeg_finish_decompress(&cinfo);
    // Even truncated, all 600 rows are delivered.
    EXPECT_EQ(600u, cinfo.output_scanline);
    jpeg_destroy_decompress(&cinfo);
    EXPECT_EQ(1, errors.endOfFileWarnings);
}

TEST(ImageTest, OutputTooLargeForItsBufferReportsFailure) {
    Image jpeg, pixels, encoded;
    loadPhotograph(&jpeg);
    jpegDecompress(&jpeg, &pixels);
    // 4,096 bytes cannot hold the encoded photograph, so jpegCompress must return false.
    encoded.data = new unsigned char[4096];
    encoded.size = 4096;
    EXPECT_FALSE(jpegCompress(&pixels, &encoded));
}

}  // namespace
}  // namespace zephyrant
