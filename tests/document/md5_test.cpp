// MD5 against RFC 1321's test suite and OpenSSL, at every split of the input, and its hex text.
#include "document/md5.h"

#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <random>
#include <string>
#include <vector>

namespace zephyrant {
namespace {

// Feeds the data in two appends cut at split, so splits 0 and size also exercise an empty append
// at either end.
std::string md5Hex(const std::vector<unsigned char>& data, size_t split) {
    Md5State state;
    md5_init(&state);
    md5_append(&state, data.data(), static_cast<int>(split));
    md5_append(&state, data.data() + split, static_cast<int>(data.size() - split));
    unsigned char digest[16];
    md5_finish(&state, digest);
    return md5_ascii(digest);
}

std::string opensslMd5Hex(const std::vector<unsigned char>& data) {
    unsigned char digest[16];
    MD5(data.data(), data.size(), digest);
    return md5_ascii(digest);
}

TEST(Md5Test, ReproducesTheRfc1321TestSuite) {
    const struct {
        const char* text;
        const char* digest;
    } kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& entry : kSuite) {
        const std::string text = entry.text;
        // With split 0 the whole text arrives in the second append, after an empty first one.
        EXPECT_EQ(entry.digest, md5Hex(std::vector<unsigned char>(text.begin(), text.end()), 0))
            << '"' << text << '"';
    }
}

// Lengths around one and two blocks and the 56-byte padding limit, each cut at every point.
TEST(Md5Test, EverySplitOfTheInputGivesOpensslsDigest) {
    // The fixed seed makes the data repeatable; 55 bytes is the most that fits with the padding
    // and 8-byte length in one block, so 56 needs a second block, and 119/120 mark the same limit
    // for two blocks.
    std::mt19937 random(1321);
    for (size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 200}) {
        std::vector<unsigned char> data(length);
        for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
        const std::string expected = opensslMd5Hex(data);
        for (size_t split = 0; split <= length; ++split) {
            ASSERT_EQ(expected, md5Hex(data, split)) << "length " << length << " split " << split;
        }
    }
}

TEST(Md5Test, ByteByByteAndEmptyAppendsGiveTheSameDigest) {
    std::vector<unsigned char> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    Md5State state;
    md5_init(&state);
    // Every byte is appended on its own, followed by a zero-length and a negative-length append
    // that must leave the state unchanged.
    for (unsigned char& byte : data) {
        md5_append(&state, &byte, 1);
        md5_append(&state, &byte, 0);
        md5_append(&state, &byte, -5);
    }
    unsigned char digest[16];
    md5_finish(&state, digest);
    EXPECT_EQ(opensslMd5Hex(data), md5_ascii(digest));
}

TEST(Md5Test, AsciiWritesLowercaseDigitsHighNibbleFirst) {
    unsigned char digest[16];
    // Bytes 0 to 15 must give "00" to "0f", and 0xf0 upward must give "f0" with the high nibble
    // first and lowercase letters.
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(i);
    EXPECT_STREQ("000102030405060708090a0b0c0d0e0f", md5_ascii(digest));
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(0xf0 + i);
    EXPECT_STREQ("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", md5_ascii(digest));
}

}  // namespace
}  // namespace zephyrant
