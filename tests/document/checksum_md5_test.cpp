// The keyed document digest: the stored key state, and agreement with MD5(key + text) by OpenSSL.
#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <string>
#include <thread>
#include <vector>

#include "document/checksum_key.h"
#include "document/checksum_key_text.h"  // the configured key, for tests only
#include "document/md5.h"

namespace zephyrant {
namespace {

// Holds 192 hex digits, the accepted key length; the uppercase run in the second line checks that
// both letter cases are accepted.
const char kOtherKey[] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
    "202122232425262728292A2B2C2D2E2F303132333435363738393a3b3c3d3e3f"
    "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f";

// Turns each pair of hex digits into one byte, so 192 digits give 96 key bytes.
std::vector<unsigned char> keyBytes(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Reference value: the key bytes followed by the text, digested by OpenSSL in a single call and
// rendered with the same hex writer as the code under test.
std::string opensslKeyedMd5(const std::string& keyHex, const std::string& text) {
    std::vector<unsigned char> message = keyBytes(keyHex);
    message.insert(message.end(), text.begin(), text.end());
    unsigned char digest[16];
    MD5(message.data(), message.size(), digest);
    return md5_ascii(digest);
}

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Covers the empty text, one character, a typical benchmark checksum text and a 1003-byte text
// that spans many 64-byte blocks.
const std::string kTexts[] = {"", "0", "101Blowfish25690112.0118024.5 MB/sec10",
                              std::string(1000, 'x') + "end"};

TEST(ChecksumKeyTest, CompiledStateIsTheConfiguredKeysState) {
    Md5State configured;
    std::string err;
    ASSERT_TRUE(checksumKeyState(ZEPHYRANT_CHECKSUM_KEY_TEXT, &configured, &err)) << err;
    const Md5State compiled = compiledChecksumKeyState();
    // With the 96-byte key, count holds 768 bits; the first 64 bytes are already compressed into
    // abcd and the remaining 32 wait in buf for the text.
    EXPECT_EQ(768u, compiled.count[0]);
    EXPECT_EQ(0u, compiled.count[1]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(configured.abcd[i], compiled.abcd[i]);
    const std::vector<unsigned char> key = keyBytes(ZEPHYRANT_CHECKSUM_KEY_TEXT);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(key[64 + i], compiled.buf[i]) << i;
}

TEST(ChecksumKeyTest, ChecksumIsMd5OfConfiguredKeyAndText) {
    for (const std::string& text : kTexts) {
        const unsigned char* digest = checksum_md5(bytesOf(text), static_cast<int>(text.size()));
        EXPECT_EQ(opensslKeyedMd5(ZEPHYRANT_CHECKSUM_KEY_TEXT, text), md5_ascii(digest));
    }
}

// Without a fresh copy of the key state on each call, the second digest of "1050" would also cover
// the 1003-byte text appended in between.
TEST(ChecksumKeyTest, EachCallStartsFromAFreshKeyState) {
    const std::string text = "1050";
    const std::string first = md5_ascii(checksum_md5(bytesOf(text), 4));
    checksum_md5(bytesOf(kTexts[3]), static_cast<int>(kTexts[3].size()));
    EXPECT_EQ(first, md5_ascii(checksum_md5(bytesOf(text), 4)));
}

// The result server checks uploads on several threads at once: one thread's call must not
// overwrite the digest or the text another thread is still reading.
TEST(ChecksumKeyTest, ConcurrentCallsKeepTheirOwnBuffers) {
    // Each thread compares every new digest with its first one; a shared state or a shared result
    // buffer would let one thread's call change what the other is comparing.
    auto checkRepeatedly = [](const std::string& text, int* mismatches) {
        const std::string expected = md5_ascii(checksum_md5(bytesOf(text), 4));
        for (int i = 0; i < 20000; ++i) {
            const char* digest = md5_ascii(checksum_md5(bytesOf(text), 4));
            if (expected != digest) ++*mismatches;
        }
    };
    int mismatchesA = 0, mismatchesB = 0;
    std::thread a(checkRepeatedly, std::string("1050"), &mismatchesA);
    std::thread b(checkRepeatedly, std::string("2400"), &mismatchesB);
    a.join();
    b.join();
    EXPECT_EQ(0, mismatchesA);
    EXPECT_EQ(0, mismatchesB);
}

TEST(ChecksumKeyTest, AnotherKeyGivesMd5OfThatKeyAndText) {
    Md5State state;
    std::string err;
    // The other key is built at run time through the same parser, so any valid key, not only the
    // compiled one, can be checked against OpenSSL.
    ASSERT_TRUE(checksumKeyState(kOtherKey, &state, &err)) << err;
    for (const std::string& text : kTexts) {
        unsigned char digest[16];
        keyedMd5(state, bytesOf(text), static_cast<int>(text.size()), digest);
        EXPECT_EQ(opensslKeyedMd5(kOtherKey, text), md5_ascii(digest));
    }
}

TEST(ChecksumKeyTest, MalformedKeysAreRefused) {
    const std::string good = kOtherKey;
    // The bad keys are empty, 190 digits, 194 digits, a non-hex first digit, and a space as the
    // last digit; each must be refused with an error naming the checksum key.
    for (const std::string& bad : {std::string(), good.substr(2), good + "00", "g" + good.substr(1),
                                   good.substr(0, 191) + " "}) {
        Md5State state;
        std::string err;
        EXPECT_FALSE(checksumKeyState(bad, &state, &err)) << bad;
        EXPECT_NE(std::string::npos, err.find("checksum key")) << err;
    }
}

}  // namespace
}  // namespace zephyrant
