// The split-radix real FFT against a direct DFT, its inverse, and Hermitian squaring.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "benchmark/prime/prime_context.h"

namespace zephyrant {
namespace {

// Owns a PrimeContext whose tables init_fft builds for length n and fini_fft releases in the
// destructor, so each test starts from fresh tables.
class TransformContext {
public:
    explicit TransformContext(int n) : n(n) { init_fft(n, &ctx); }
    ~TransformContext() { fini_fft(&ctx); }

    // The values in the bit-reversed order the transforms take and give.
    std::vector<double> scrambled(const std::vector<double>& natural) const {
        std::vector<double> out(n);
        // ctx.scramble[i] is the natural index to read for position i; for n = 16 it is the 4-bit
        // reversal checked below, so out[1] = natural[8].
        for (int i = 0; i < n; ++i) out[i] = natural[ctx.scramble[i]];
        return out;
    }

    int n;
    PrimeContext ctx;
};

// Values are uniform in [-1000, 1000) from a fixed seed, so each length gets the same input on
// every run; the tolerances below are scaled to this bound of 1000.
std::vector<double> randomValues(int n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::vector<double> out(n);
    for (double& v : out) v = value(generator);
    return out;
}

// Bin k of the DFT sum y[j] e^(-2 pi i jk/n), in long double.
void directDft(const std::vector<double>& y, int k, long double* re, long double* im) {
    const int n = static_cast<int>(y.size());
    const long double pi = 3.141592653589793238462643383279502884L;
    *re = *im = 0;
    for (int j = 0; j < n; ++j) {
        // Reducing j * k modulo n in a long long before scaling keeps the angle in (-2pi, 0], so
        // cos and sin see small arguments.
        const long double angle = -2 * pi * ((static_cast<long long>(j) * k) % n) / n;
        *re += y[j] * std::cos(angle);
        *im += y[j] * std::sin(angle);
    }
}

class TransformLengthTest : public testing::TestWithParam<int> {};

TEST_P(TransformLengthTest, ForwardGivesTheDftInHermitianLayout) {
    TransformContext t(GetParam());
    const int n = t.n;
    const std::vector<double> y = randomValues(n, 7 + n);
    // The forward transform takes its input in bit-reversed order, so y is scrambled first; the
    // bins are then compared with the DFT of y in natural order.
    std::vector<double> x = t.scrambled(y);
    fft_real_to_hermitian(x.data(), n, &t.ctx);
    // The error grows with the number of summed terms, so the bound is 1e-12 times the largest
    // input times n; for n = 1024 that is about 1e-6.
    const double tolerance = 1e-12 * 1000.0 * n;
    // In the Hermitian layout x[k] holds the real part of bin k for 0 <= k <= n/2, and x[n-k]
    // holds its imaginary part for 0 < k < n/2. For n = 8, x[3] is the real part of bin 3 and x[5]
    // its imaginary part. Bins 0 and n/2 are real, so they have no imaginary slot.
    for (int k = 0; k <= n / 2; ++k) {
        long double re, im;
        directDft(y, k, &re, &im);
        EXPECT_NEAR(static_cast<double>(re), x[k], tolerance) << "bin " << k;
        if (k > 0 && k < n / 2) {
            EXPECT_NEAR(static_cast<double>(im), x[n - k], tolerance) << "bin " << k;
        }
    }
}

TEST_P(TransformLengthTest, InverseReturnsTheInputInTheSameOrder) {
    TransformContext t(GetParam());
    const std::vector<double> input = randomValues(t.n, 11 + t.n);
    // No scrambling here: the forward transform followed by the inverse must give the input back
    // index for index.
    std::vector<double> x = input;
    fft_real_to_hermitian(x.data(), t.n, &t.ctx);
    fftinv_hermitian_to_real(x.data(), t.n, &t.ctx);
    for (int i = 0; i < t.n; ++i) EXPECT_NEAR(input[i], x[i], 1e-9) << "element " << i;
}

// Squaring the bins and transforming back gives the cyclic self-convolution.
TEST_P(TransformLengthTest, SquaringBinsConvolvesCyclically) {
    TransformContext t(GetParam());
    const int n = t.n;
    std::vector<double> y(n);
    std::mt19937 generator(n);
    // Integers in [-100, 100] keep each convolution sum exact: at most 1024 * 100 * 100, about
    // 1e7, far below 2^53. So llround must match exactly.
    for (double& v : y) v = static_cast<int>(generator() % 201) - 100;
    std::vector<double> x = t.scrambled(y);
    fft_real_to_hermitian(x.data(), n, &t.ctx);
    square_hermitian(x.data(), n, &t.ctx);
    fftinv_hermitian_to_real(x.data(), n, &t.ctx);
    const std::vector<double> natural = t.scrambled(x);  // bit reversal is its own inverse
    for (int k = 0; k < n; ++k) {
        long long expected = 0;
        // Output k is the sum over j of y[j] * y[(k - j) mod n]; for n = 2 and y = {a, b}, output
        // 0 is a*a + b*b and output 1 is 2ab.
        for (int j = 0; j < n; ++j) expected += static_cast<long long>(y[j] * y[(k - j + n) % n]);
        EXPECT_EQ(expected, std::llround(natural[k])) << "output " << k;
    }
}

// With n = 2 there are no bins strictly between 0 and n/2, and with n = 4 only bin 1, so the
// smallest lengths cover the edge cases of the layout.
INSTANTIATE_TEST_SUITE_P(Lengths, TransformLengthTest,
                         testing::Values(2, 4, 8, 16, 32, 64, 256, 1024));

TEST(PrimeFftTest, WorkloadLengthRoundTrips) {
    // 16384 is the digit count the prime workload uses, as in the Lucas tests and prime_test.
    TransformContext t(16384);
    const std::vector<double> input = randomValues(t.n, 3);
    std::vector<double> x = input;
    fft_real_to_hermitian(x.data(), t.n, &t.ctx);
    fftinv_hermitian_to_real(x.data(), t.n, &t.ctx);
    double worst = 0;
    for (int i = 0; i < t.n; ++i) worst = std::max(worst, std::fabs(input[i] - x[i]));
    EXPECT_LT(worst, 1e-9);
}

TEST(PrimeFftTest, TablesAndBitReversal) {
    TransformContext t(16);
    // 4-bit reversal: 1 (0001) maps to 8 (1000), and 3 (0011) maps to 12 (1100).
    const int reversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(reversed[i], t.ctx.scramble[i]);
    // The table entries are spaced by 2pi/16: entry 2 is at pi/4, so its cos is sqrt(0.5), and
    // entry 4 is at pi/2, so its sin is 1.
    EXPECT_EQ(1.0, t.ctx.cos_table[0]);
    EXPECT_EQ(0.0, t.ctx.sin_table[0]);
    EXPECT_NEAR(1.0, t.ctx.sin_table[4], 1e-15);
    EXPECT_NEAR(std::sqrt(0.5), t.ctx.cos_table[2], 1e-15);
}

TEST(PrimeFftTest, SquareHermitianSquaresEachBin) {
    // The context never goes through init_fft, so this test passes only if squaring reads no
    // tables from it.
    PrimeContext unused;
    std::vector<double> x = {3, 1, 2, 5, 4, 7, 6, 8};  // bins 3, 1+8i, 2+6i, 5+7i, 4
    square_hermitian(x.data(), 8, &unused);
    // Each bin a+bi squares to a^2 - b^2 + 2abi. Bin 3 is 5+7i, giving -24 at x[3] and 70 at x[5];
    // bin 1 is 1+8i, giving -63 at x[1] and 16 at x[7]. Bins 0 and 4 are real and simply square.
    const std::vector<double> expected = {9, 1 - 64, 4 - 36, 25 - 49, 16, 70, 24, 16};
    EXPECT_EQ(expected, x);
}

}  // namespace
}  // namespace zephyrant
