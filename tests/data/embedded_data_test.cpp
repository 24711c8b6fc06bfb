// The compiled-in text, photograph and script have the shapes the workloads rely on.
#include "data/embedded_data.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zephyrant {
namespace {

// Decompresses a whole bzip2 stream into a buffer of `capacity` bytes and returns only the bytes
// the library reports written; the two trailing zeros select the library's normal memory mode and
// no verbosity.
std::string unpack(const unsigned char* stream, int length, unsigned capacity) {
    std::vector<char> text(capacity);
    unsigned textLength = capacity;
    // textLength goes in as the buffer size and comes back as the decompressed length, which sizes
    // the returned string.
    const int status = BZ2_bzBuffToBuffDecompress(
        text.data(), &textLength, reinterpret_cast<char*>(const_cast<unsigned char*>(stream)),
        static_cast<unsigned>(length), 0, 0);
    EXPECT_EQ(BZ_OK, status);
    return std::string(text.data(), textLength);
}

TEST(EmbeddedDataTest, TextIsCrLfAsciiProseOfTheFixedShape) {
    // A capacity of 2097152 bytes leaves room above the expected 1180348-byte text.
    const std::string text = unpack(g_bzip2Data, g_bzip2DataLength, 2097152);
    ASSERT_EQ(1180348u, text.size());
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\r' || c == '\n' || (c >= 32 && c <= 126);
    }));
    size_t lines = 0, start = 0, longest = 0;
    // Each pass takes the bytes between start and the next CRLF, then moves start past both bytes;
    // after the loop start equals the text size only when the text ends with CRLF.
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        const std::string line = text.substr(start, end - start);
        // A bare carriage return or line feed inside a line would still pass the character check
        // above, so it is looked for here.
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << "line " << lines;
        longest = std::max(longest, line.size());
        ++lines;
        start = end + 2;
    }
    EXPECT_EQ(25664u, lines);
    EXPECT_EQ(text.size(), start) << "text must end with a line end";
    EXPECT_LE(longest, 76u);
}

TEST(EmbeddedDataTest, TextStreamUsesBlockSizeOne) {
    // Guards the four-byte header read below.
    ASSERT_GT(g_bzip2DataLength, 4);
    // A bzip2 header is "BZh" followed by the block-size digit, here 1 for the smallest blocks.
    EXPECT_EQ(std::string("BZh1"), std::string(reinterpret_cast<const char*>(g_bzip2Data), 4));
}

TEST(EmbeddedDataTest, LuaScriptIs1046BytesIn560) {
    EXPECT_EQ(560, g_luaDataLength);
    EXPECT_EQ(std::string("BZh9"), std::string(reinterpret_cast<const char*>(g_luaData), 4));
    EXPECT_EQ(1046u, unpack(g_luaData, g_luaDataLength, 32768).size());
}

// Walks the segments up to the frame header: JFIF 1.01, APP1, APP13, then a baseline frame of
// 8-bit samples, 800 x 600, three components sampled 2x2, 1x1, 1x1.
TEST(EmbeddedDataTest, PhotographHasTheFixedLayout) {
    ASSERT_EQ(134596, g_jpegDataLength);
    const unsigned char* jpeg = g_jpegData;
    ASSERT_TRUE(jpeg[0] == 0xFF && jpeg[1] == 0xD8);
    std::vector<int> markers;
    int at = 2;
    // Each segment is 0xFF, a marker byte and a big-endian length that counts its own two bytes,
    // hence the step of 2 plus the length; the walk stops at the baseline frame marker 0xC0, at
    // any byte that is not a marker, or near the end of the data.
    while (jpeg[at] == 0xFF && jpeg[at + 1] != 0xC0 && at < g_jpegDataLength - 4) {
        markers.push_back(jpeg[at + 1]);
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    ASSERT_GE(markers.size(), 3u);
    EXPECT_EQ(std::vector<int>({0xE0, 0xE1, 0xED}), std::vector<int>(markers.begin(), markers.begin() + 3));
    // Offset 6 lies just past the start marker, the APP0 marker and its length, where the JFIF
    // identifier and version begin.
    EXPECT_EQ(0, std::memcmp(jpeg + 6, "JFIF\0\x01\x01", 7));
    ASSERT_EQ(0xC0, jpeg[at + 1]);
    // Skipping the marker and length leaves precision, then height and width as big-endian pairs,
    // then the component count, then three bytes per component, which puts the sampling bytes at
    // 7, 10 and 13.
    const unsigned char* frame = jpeg + at + 4;
    EXPECT_EQ(8, frame[0]);
    EXPECT_EQ(600, frame[1] << 8 | frame[2]);
    EXPECT_EQ(800, frame[3] << 8 | frame[4]);
    ASSERT_EQ(3, frame[5]);
    EXPECT_EQ(0x22, frame[7]);
    EXPECT_EQ(0x11, frame[10]);
    EXPECT_EQ(0x11, frame[13]);
}

}  // namespace
}  // namespace zephyrant
