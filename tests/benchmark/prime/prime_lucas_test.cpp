// Lucas-Lehmer squaring checked against exact integer values computed by Python.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "benchmark/prime/prime_context.h"
#include "tests/benchmark/prime/lucas_lehmer_fixtures.h"
#include "tests/benchmark/prime/residue.h"

namespace zephyrant {
namespace {

using testkit::residueOf;

// Builds the FFT tables and then the Lucas digit layout for exponent q over n digits, and frees
// them in the reverse order. The digits start as the value 4, the Lucas-Lehmer seed.
class LucasContext {
public:
    LucasContext(int q, int n) : q(q), n(n), digits(n, 0.0) {
        init_fft(n, &ctx);
        init_lucas(q, n, &ctx);
        digits[0] = 4.0;
    }
    ~LucasContext() {
        fini_lucas(&ctx);
        fini_fft(&ctx);
    }

    void iterate(int times) {
        // Each pass is one step s -> s^2 - 2: lucas_square squares the digits in place, then 2
        // comes off digit 0.
        for (int i = 0; i < times; ++i) {
            lucas_square(digits.data(), n, &ctx);
            digits[0] += -2.0;
        }
    }

    bool wide(int j) const {
        // Digit j's fraction is j * fraction_step mod n, with the product taken in 64 bits;
        // isWideDigit decides from this fraction whether the digit is wide.
        const int fraction = static_cast<int>((1LL * j * ctx.fraction_step) % n);
        return isWideDigit(j, fraction, n, &ctx);
    }
    // For the workload sizes a wide digit has 9 bits (base 512) and any other digit 8 bits (base
    // 256); for q = 61 and n = 8 the widths are 8 and 7 bits.
    double base(int j) const { return wide(j) ? ctx.high_base : ctx.low_base; }
    std::string residueHex() const { return residueOf(digits.data(), q, n).hex(); }

    int q, n;
    PrimeContext ctx;
    std::vector<double> digits;
};

// position is ceil(q * j / n), the bit where digit j starts. With q = 61 and n = 8, digit 1 starts
// at 8, digit 2 at ceil(15.25) = 16 and digit 3 at 23, so digit 1 is 8 bits wide and digit 2 is 7
// bits wide.
long long position(int q, int n, int j) { return (1LL * q * j + n - 1) / n; }

TEST(PrimeLucasTest, WorkloadSizesGiveTheDigitLayout) {
    LucasContext c(132049, 16384);
    EXPECT_EQ(256.0, c.ctx.low_base);
    EXPECT_EQ(512.0, c.ctx.high_base);
    EXPECT_EQ(1.0 / 256, c.ctx.low_base_inverse);
    EXPECT_EQ(1.0 / 512, c.ctx.high_base_inverse);
    // 132049 = 8 * 16384 + 977, so fraction_step is q mod n and 15407 is n - 977. Each digit has 8
    // bits plus 977/16384 of a ninth bit, which makes exactly 977 digits 9 bits wide.
    EXPECT_EQ(977, c.ctx.fraction_step);
    EXPECT_EQ(15407, c.ctx.high_threshold);
    std::vector<int> wideDigits;
    long long bits = 0;
    for (int j = 0; j < c.n; ++j) {
        const long long width = position(c.q, c.n, j + 1) - position(c.q, c.n, j);
        ASSERT_EQ(width == 9, c.wide(j)) << "digit " << j;
        bits += width;
        if (c.wide(j)) wideDigits.push_back(j);
    }
    EXPECT_EQ(132049, bits);
    ASSERT_EQ(977u, wideDigits.size());
    // Digit 0 is wide because position(1) = ceil(132049 / 16384) = 9.
    EXPECT_EQ((std::vector<int>{0, 16, 33, 50, 67, 83}),
              std::vector<int>(wideDigits.begin(), wideDigits.begin() + 6));
    // digit_weights[1] = 2^(position(1) - q/n) = 2^(9 - 132049/16384) = 2^(15407/16384).
    EXPECT_DOUBLE_EQ(std::pow(2.0, 15407.0 / 16384), c.ctx.digit_weights[1]);
    for (int j = 0; j < c.n; j += 97) {
        // The exponent is the fractional part ceil(qj/n) - qj/n, which lies in [0, 1), so every
        // weight lies in [1, 2); every 97th digit is sampled.
        const double exponent = position(c.q, c.n, j) - 1.0L * c.q * j / c.n;
        EXPECT_NEAR(std::pow(2.0, exponent), c.ctx.digit_weights[j], 1e-14) << "digit " << j;
        EXPECT_NEAR(1.0, c.ctx.digit_weights[j] * c.ctx.inverse_digit_weights[j], 1e-15);
    }
}

TEST(PrimeLucasTest, FirstStepsFromFourHoldPythonsDigits) {
    LucasContext c(132049, 16384);
    for (const fixtures::EarlyStep& step : fixtures::kEarlySteps) {
        c.iterate(1);
        std::vector<double> expected(c.n, 0.0);
        for (std::size_t j = 0; j < step.digits.size(); ++j) expected[j] = step.digits[j];
        // Each early step must match the fixture exactly: its leading digits, with every later
        // digit zero.
        EXPECT_EQ(expected, c.digits) << "step " << step.step;
        const std::vector<unsigned char> bytes = residueOf(c.digits.data(), c.q, c.n).bytes();
        unsigned long long low = 0;
        // The residue bytes are little-endian, so reading from byte 7 down to byte 0 builds the
        // low 64 bits.
        for (int i = 7; i >= 0; --i) low = (low << 8) | bytes[i];
        EXPECT_EQ(step.value, low) << "step " << step.step;
    }
}

// Known Mersenne primes end the full test at residue 0; 2^523 - 1 ends at Python's residue.
TEST(PrimeLucasTest, FullTestsEndAtPythonsResidues) {
    for (const fixtures::FullTest& test : fixtures::kFullTests) {
        LucasContext c(test.exponent, test.length);
        // The Lucas-Lehmer test runs q - 2 steps from 4, and 2^q - 1 is prime exactly when the
        // result is 0 modulo 2^q - 1. isZero accepts both 0 and 2^q - 1.
        c.iterate(test.exponent - 2);
        const testkit::Residue residue = residueOf(c.digits.data(), c.q, c.n);
        EXPECT_EQ(test.prime, residue.isZero()) << "2^" << test.exponent << " - 1";
        EXPECT_EQ(test.residueHex, residue.hex()) << "2^" << test.exponent << " - 1";
    }
}

// q = 61, n = 8: digits of 7 and 8 bits (bases 128 and 256).
class SmallLucasTest : public testing::Test {
protected:
    SmallLucasTest() : c(61, 8) {}
    LucasContext c;
};

TEST_F(SmallLucasTest, PatchCarriesPlusLimitAndKeepsMinusLimit) {
    for (int j = 0; j < c.n; ++j) {
        // limit is half of digit j's base. +limit must become -limit plus a carry of 1 into the
        // next digit, which adds the same amount, base_j, at digit j's scale.
        const double limit = c.base(j) / 2;
        std::vector<double> x(c.n, 0.0);
        x[j] = limit;
        patch(x.data(), c.n, &c.ctx);
        std::vector<double> expected(c.n, 0.0);
        expected[j] = -limit;
        // The carry out of the last digit wraps to digit 0 because 2^q = 1 modulo 2^q - 1.
        expected[(j + 1) % c.n] = 1;
        EXPECT_EQ(expected, x) << "digit " << j;

        std::fill(x.begin(), x.end(), 0.0);
        x[j] = -limit;
        patch(x.data(), c.n, &c.ctx);
        expected.assign(c.n, 0.0);
        expected[j] = -limit;
        EXPECT_EQ(expected, x) << "digit " << j;
    }
}

TEST_F(SmallLucasTest, PatchBalancesEveryDigitAndKeepsTheValue) {
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> value(-(1 << 20), 1 << 20);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> x(c.n);
        for (double& v : x) v = value(generator);
        // Odd trials set the last digit to exactly +limit, so patch must carry into digit 0.
        if (trial % 2) x[c.n - 1] = c.base(c.n - 1) / 2;  // a carry that wraps to digit 0
        const std::string before = residueOf(x.data(), c.q, c.n).hex();
        patch(x.data(), c.n, &c.ctx);
        for (int j = 0; j < c.n; ++j) {
            // Every digit must end within half of its own base, which is 64 or 128 for these
            // sizes.
            EXPECT_LE(-c.base(j) / 2, x[j]) << "digit " << j;
            EXPECT_GE(c.base(j) / 2, x[j]) << "digit " << j;
        }
        EXPECT_EQ(before, residueOf(x.data(), c.q, c.n).hex());
    }
}

TEST_F(SmallLucasTest, AddsignalRoundsHalvesAwayFromZeroAndKeepsTheValue) {
    // Halves round away from zero: 2.5 -> 3, -3.5 -> -4 and 70.5 -> 71, while ±0.49 rounds to 0.
    // The test compares residues rather than digits, so it holds whatever carrying addsignal does
    // between digits.
    std::vector<double> x = {2.5, -2.5, 0.49, -0.49, 1000.4, -1000.4, 70.5, -3.5};
    const std::vector<double> rounded = {3, -3, 0, 0, 1000, -1000, 71, -4};
    addsignal(x.data(), c.n, &c.ctx);
    for (double digit : x) EXPECT_EQ(std::floor(digit), digit);
    EXPECT_EQ(residueOf(rounded.data(), c.q, c.n).hex(), residueOf(x.data(), c.q, c.n).hex());

    std::mt19937 generator(9);
    std::uniform_int_distribution<int> value(-(1 << 30), 1 << 30);
    // The noise stays below 0.5 in magnitude, so rounding recovers each exact integer. Values up
    // to 2^30 far exceed the 7- and 8-bit digit bases, which forces carries.
    std::uniform_real_distribution<double> noise(-0.45, 0.45);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> exact(c.n), noisy(c.n);
        for (int j = 0; j < c.n; ++j) {
            exact[j] = value(generator);
            noisy[j] = exact[j] + noise(generator);
        }
        addsignal(noisy.data(), c.n, &c.ctx);
        EXPECT_EQ(residueOf(exact.data(), c.q, c.n).hex(), residueOf(noisy.data(), c.q, c.n).hex());
    }
}

}  // namespace
}  // namespace zephyrant
