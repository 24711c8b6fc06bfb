// The "Primality Test" workload: start value, the residue a worker call leaves, the rate.
#include "benchmark/prime/prime.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "tests/benchmark/prime/lucas_lehmer_fixtures.h"
#include "tests/benchmark/prime/residue.h"

namespace zephyrant {
namespace {

const Benchmark::Parameters kPrimeSingle = {kPrimalityTest, false, false};
// kPrimeMulti differs only in its second field, which gives the instance at least two workers, as
// asserted below.
const Benchmark::Parameters kPrimeMulti = {kPrimalityTest, true, false};

// Exposes the settings a test needs to vary.
class TestPrime : public Prime {
public:
    explicit TestPrime(const Parameters* parameters) : Prime(parameters) {}
    // Sets how many iterations a worker call runs; the test below shows that n iterations perform
    // n - 1 squarings.
    void setIterations(int count) { iterations = count; }
    // computeResult as if the instance ran `threads` workers.
    double rateFor(int threads, double elapsed) {
        // threadCount is swapped only around the one computeResult call and then restored, so
        // later calls see the real count.
        const int actual = threadCount;
        threadCount = threads;
        const double rate = computeResult(elapsed);
        threadCount = actual;
        return rate;
    }
};

std::string sha256Hex(const std::vector<unsigned char>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest is the one-shot SHA-256 and sets length to 32; each byte is then written high
    // nibble first.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Copies length() digits of worker index's signal into a vector so that EXPECT_EQ can compare them
// as a whole.
std::vector<double> digitsOf(const Prime& prime, int index) {
    return std::vector<double>(prime.signal(index), prime.signal(index) + prime.length());
}

TEST(PrimeTest, ResetLoadsFourIntoEveryThread) {
    TestPrime prime(&kPrimeMulti);
    ASSERT_GE(prime.threads(), 2);
    std::vector<double> start(16384, 0.0);
    start[0] = 4.0;
    // The second round checks that reset restores 4 even after worker(0) has changed thread 0's
    // digits.
    for (int repeat = 0; repeat < 2; ++repeat) {
        prime.reset();
        for (int t = 0; t < prime.threads(); ++t) EXPECT_EQ(start, digitsOf(prime, t));
        prime.worker(0);
    }
}

TEST(PrimeTest, IterationSettingCountsOneMoreThanTheSquarings) {
    const std::vector<std::pair<int, std::vector<double>>> cases = {
        {0, {4}}, {1, {4}}, {2, {14}}, {4, {-254, 74}}};
    for (const auto& c : cases) {
        TestPrime prime(&kPrimeSingle);
        prime.setIterations(c.first);
        prime.reset();
        prime.worker(0);
        std::vector<double> expected(16384, 0.0);
        std::copy(c.second.begin(), c.second.end(), expected.begin());
        EXPECT_EQ(expected, digitsOf(prime, 0)) << c.first << " iterations";
    }
}

TEST(PrimeTest, WorkerCallLeavesS99ModuloTheMersenneNumber) {
    Prime prime(&kPrimeSingle);
    prime.reset();
    prime.worker(0);
    const std::vector<unsigned char> bytes =
        testkit::residueOf(prime.signal(0), 132049, 16384).bytes();
    unsigned long long low = 0;
    for (int i = 7; i >= 0; --i) low = (low << 8) | bytes[i];
    EXPECT_EQ(fixtures::kWorkloadResidueLow64, low);
    EXPECT_EQ(fixtures::kWorkloadResidueSha256, sha256Hex(bytes));
}

TEST(PrimeTest, RateFollowsTheSinglePrecisionRecipe) {
    TestPrime prime(&kPrimeSingle);
    EXPECT_EQ(kFlops, prime.units());
    // One thread does 155698016 units per second at 1 s; the rate halves when the time doubles and
    // doubles with each doubling of threads.
    EXPECT_EQ(155698016.0, prime.computeResult(1.0));
    EXPECT_EQ(155698016.0 / 2, prime.computeResult(2.0));
    EXPECT_EQ(311396032.0, prime.rateFor(2, 1.0));
    EXPECT_EQ(622792064.0, prime.rateFor(4, 1.0));
    EXPECT_EQ(1245584128.0, prime.rateFor(8, 1.0));
    // 163 threads count past 2^31: the product must not wrap.
    EXPECT_EQ(static_cast<double>(2152398700.0f * 11.790928f), prime.rateFor(163, 1.0));
    // 163 * 155698016 is about 2.54e10, so the bound of 2.5e10 catches a product that wrapped to a
    // small or negative number.
    EXPECT_GT(prime.rateFor(163, 1.0), 2.5e10);
}

// Three iterations of the 99 are work cut short: every worker is wrong after the first timed
// run, and the instance reports its form but no rate.
TEST(PrimeTest, RunCutShortIsWrongAndHasNoRate) {
    for (const Benchmark::Parameters* parameters : {&kPrimeSingle, &kPrimeMulti}) {
        TestPrime prime(parameters);
        prime.setIterations(3);
        prime.run();
        const Result* result = prime.result();
        EXPECT_EQ(kPrimalityTest, result->type);
        EXPECT_EQ(kFlops, result->units);
        EXPECT_EQ(prime.threads(), result->threads);
        // A wrong run leaves value at 0, one wrong result for each worker, and the first reported
        // on run 1, the first timed run.
        EXPECT_EQ(0.0, result->value);
        ASSERT_EQ(static_cast<std::size_t>(prime.threads()), prime.wrongResults().size());
        EXPECT_EQ(1, prime.wrongResults()[0].run);
    }
}

}  // namespace
}  // namespace zephyrant
