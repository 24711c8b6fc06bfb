// The Blowfish cipher against published vectors and OpenSSL, the workload's counts and self-check.
#include "benchmark/blowfish.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/metadata.h"

namespace zephyrant {
namespace {

// Two hex digits make one byte; a trailing odd digit is ignored.
std::vector<unsigned char> hexBytes(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The standard key schedule, as OpenSSL computes it, in our table layout.
BlowfishSchedule standardSchedule(const std::vector<unsigned char>& key) {
    // OpenSSL runs the key expansion; its P array and its flat S array of 4×256 words are then
    // copied into schedule.p and the four rows of schedule.s.
    BF_KEY openssl;
    BF_set_key(&openssl, static_cast<int>(key.size()), key.data());
    BlowfishSchedule schedule;
    for (int i = 0; i < 18; ++i) schedule.p[i] = openssl.P[i];
    for (int i = 0; i < 4 * 256; ++i) schedule.s[i / 256][i % 256] = openssl.S[i];
    return schedule;
}

// The reverse copy, so OpenSSL enciphers with exactly the tables under test.
BF_KEY opensslKey(const BlowfishSchedule& schedule) {
    BF_KEY openssl;
    for (int i = 0; i < 18; ++i) openssl.P[i] = schedule.p[i];
    for (int i = 0; i < 4 * 256; ++i) openssl.S[i] = schedule.s[i / 256][i % 256];
    return openssl;
}

// One key in hex with a plaintext and a ciphertext block, each as left and right 32-bit halves.
struct PublishedVector {
    const char* key;
    unsigned plainLeft, plainRight, cipherLeft, cipherRight;
};

// From the published Blowfish ECB test vectors (8-byte keys).
const PublishedVector kPublishedVectors[] = {
    {"0000000000000000", 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
    {"FFFFFFFFFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
    {"3000000000000000", 0x10000000, 0x00000001, 0x7D856F9A, 0x613063F2},
    {"1111111111111111", 0x11111111, 0x11111111, 0x2466DD87, 0x8B963C9D},
    {"0123456789ABCDEF", 0x11111111, 0x11111111, 0x61F9C380, 0x2281B096},
    {"FEDCBA9876543210", 0x01234567, 0x89ABCDEF, 0x0ACEAB0F, 0xC6A0A28D},
    {"7CA110454A1A6E57", 0x01A1D6D0, 0x39776742, 0x59C68245, 0xEB05282B},
    {"0131D9619DC1376E", 0x5CD54CA8, 0x3DEF57DA, 0xB1B8CC0B, 0x250F09A0},
};

TEST(BlowfishCipherTest, StandardScheduleGivesPublishedVectors) {
    // Each vector must encipher to its ciphertext and decipher back to its plaintext.
    for (const PublishedVector& vector : kPublishedVectors) {
        SCOPED_TRACE(vector.key);
        const BlowfishSchedule schedule = standardSchedule(hexBytes(vector.key));
        unsigned xl = vector.plainLeft, xr = vector.plainRight;
        blowfish_encipher(schedule, &xl, &xr);
        EXPECT_EQ(vector.cipherLeft, xl);
        EXPECT_EQ(vector.cipherRight, xr);
        blowfish_decipher(schedule, &xl, &xr);
        EXPECT_EQ(vector.plainLeft, xl);
        EXPECT_EQ(vector.plainRight, xr);
    }
}

TEST(BlowfishCipherTest, MatchesOpensslForRandomKeysAndBlocks) {
    // A fixed seed makes the random keys and blocks repeat on every run.
    std::mt19937 random(20240601);
    for (int keyIndex = 0; keyIndex < 16; ++keyIndex) {
        // Key lengths from 1 to 56 bytes cover Blowfish's whole key range.
        std::vector<unsigned char> key(1 + random() % 56);
        for (unsigned char& byte : key) byte = static_cast<unsigned char>(random());
        const BlowfishSchedule schedule = standardSchedule(key);
        const BF_KEY openssl = opensslKey(schedule);
        for (int blockIndex = 0; blockIndex < 64; ++blockIndex) {
            // BF_encrypt takes the block as a two-word array, left half first, and overwrites it
            // in place.
            BF_LONG expected[2] = {static_cast<BF_LONG>(random()), static_cast<BF_LONG>(random())};
            unsigned xl = expected[0], xr = expected[1];
            BF_encrypt(expected, &openssl);
            blowfish_encipher(schedule, &xl, &xr);
            ASSERT_EQ(expected[0], xl);
            ASSERT_EQ(expected[1], xr);
        }
    }
}

TEST(BlowfishCipherTest, FixedTablesAgreeWithOpensslAndExpectedCiphertext) {
    unsigned xl = 0, xr = 0;
    // The overloads without a schedule must map the all-zero block to the stored expected
    // ciphertext.
    blowfish_encipher(&xl, &xr);
    EXPECT_EQ(g_blowfishZeroCipherLeft, xl);
    EXPECT_EQ(g_blowfishZeroCipherRight, xr);

    // OpenSSL given g_blowfishSchedule is the reference for the schedule-less overloads, in both
    // directions.
    const BF_KEY openssl = opensslKey(g_blowfishSchedule);
    std::mt19937 random(7);
    for (int blockIndex = 0; blockIndex < 256; ++blockIndex) {
        BF_LONG block[2] = {static_cast<BF_LONG>(random()), static_cast<BF_LONG>(random())};
        xl = block[0];
        xr = block[1];
        BF_encrypt(block, &openssl);
        blowfish_encipher(&xl, &xr);
        ASSERT_EQ(block[0], xl);
        ASSERT_EQ(block[1], xr);
        // Deciphering the ciphertext from above must give back the random block in both
        // implementations.
        BF_decrypt(block, &openssl);
        blowfish_decipher(&xl, &xr);
        ASSERT_EQ(block[0], xl);
        ASSERT_EQ(block[1], xr);
    }
}

// Parameters for the Blowfish code, single-threaded and multithreaded.
const Benchmark::Parameters kBlowfishSingle = {kBlowfish, false, false};
const Benchmark::Parameters kBlowfishMulti = {kBlowfish, true, false};

TEST(BlowfishWorkloadTest, CatalogueFactoryMakesTheFullSizeWorkload) {
    // The catalogue must point at this factory for kBlowfish.
    ASSERT_EQ(&Blowfish::factory, Metadata::benchmark_factory(kBlowfish));
    std::unique_ptr<Benchmark> blowfish(Blowfish::factory(&kBlowfishSingle));
    EXPECT_EQ(kBytesPerSecond, blowfish->units());
    blowfish->reset();
    blowfish->worker(0);
    // One worker over one second gives 4194304 bytes per second, so a full-size worker counts
    // 4194304 bytes; a reset clears the count to 0.
    EXPECT_EQ(4194304.0, blowfish->computeResult(1.0));
    blowfish->reset();
    EXPECT_EQ(0.0, blowfish->computeResult(1.0));
}

TEST(BlowfishWorkloadTest, FourConcurrentWorkersCountFourTimesTheBytes) {
    std::unique_ptr<Benchmark> blowfish(Blowfish::factory(&kBlowfishMulti));
    blowfish->reset();
    std::vector<std::thread> workers;
    for (int index = 0; index < 4; ++index)
        workers.emplace_back([&, index] { blowfish->worker(index); });
    for (std::thread& worker : workers) worker.join();
    // Four workers count 4 × 4194304 = 16777216 bytes; over 2.0 seconds the same count gives
    // 8388608 per second.
    EXPECT_EQ(16777216.0, blowfish->computeResult(1.0));
    EXPECT_EQ(8388608.0, blowfish->computeResult(2.0));
}

TEST(BlowfishWorkloadTest, ZeroBlocksCountNothing) {
    // The second argument sets the block count; zero blocks leave the byte count at 0.
    Blowfish blowfish(&kBlowfishSingle, 0);
    blowfish.reset();
    blowfish.worker(0);
    EXPECT_EQ(0.0, blowfish.computeResult(1.0));
}

TEST(BlowfishWorkloadTest, SmallRunFillsTheResult) {
    Blowfish blowfish(&kBlowfishMulti, 4096);
    blowfish.run();
    const Result* result = blowfish.result();
    EXPECT_EQ(kBlowfish, result->type);
    EXPECT_EQ(kBytesPerSecond, result->units);
    EXPECT_GE(result->threads, 2);
    EXPECT_GT(result->elapsed, 0.0);
    // The expected value takes 16 bytes per block and 4096 blocks per worker over all threads,
    // divided by the run's elapsed seconds.
    EXPECT_DOUBLE_EQ(4096.0 * 16 * result->threads / result->elapsed, result->value);
}

// A wrong cipher no longer ends the process: every block is counted and the check reports it.
TEST(BlowfishWorkloadTest, WrongCiphertextIsCountedAndReported) {
    BlowfishSchedule corrupted = g_blowfishSchedule;
    // Flipping one bit of P[3] makes the cipher disagree with the expected zero-block ciphertext
    // passed below, which belongs to the intact tables.
    corrupted.p[3] ^= 1;
    Blowfish blowfish(&kBlowfishSingle, 64, &corrupted, g_blowfishZeroCipherLeft,
                      g_blowfishZeroCipherRight);
    blowfish.reset();
    blowfish.worker(0);
    std::vector<WrongResult> wrong;
    // verify collects the mismatches; with only worker 0 run, exactly one entry for worker 0 is
    // expected.
    blowfish.verify(&wrong);
    ASSERT_EQ(1u, wrong.size());
    EXPECT_EQ(0, wrong[0].worker);
    EXPECT_EQ("128 wrong blocks", wrong[0].got);  // each block enciphered and deciphered wrong
}

TEST(BlowfishWorkloadTest, WrongExpectedCiphertextFailsEveryWorkerOfAFullRun) {
    Blowfish blowfish(&kBlowfishMulti, 64, &g_blowfishSchedule,
                      g_blowfishZeroCipherLeft ^ 0x80000000u, g_blowfishZeroCipherRight);
    blowfish.run();
    // A full run yields one wrong-result entry per thread, in worker order, and a result value of
    // 0.
    ASSERT_EQ(static_cast<std::size_t>(blowfish.threads()), blowfish.wrongResults().size());
    for (int i = 0; i < blowfish.threads(); ++i) EXPECT_EQ(i, blowfish.wrongResults()[i].worker);
    EXPECT_EQ(0.0, blowfish.result()->value);
}

}  // namespace
}  // namespace zephyrant
