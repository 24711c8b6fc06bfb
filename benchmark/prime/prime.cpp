// The "Primality Test" workload: each worker squares its own residue modulo 2^132049 - 1.
#include "benchmark/prime/prime.h"

#include <cmath>

#include "framework/aligned_memory.h"
#include "framework/output_check.h"

namespace zephyrant {

// Allocated with new; the caller owns the Prime it returns.
Benchmark* Prime::factory(const Benchmark::Parameters* parameters) {
    return new Prime(parameters);
}

// With q = 132049 and n = 16384, q/n is about 8.06, so init_lucas gives digits of 8 or 9 bits
// (low_base 256, high_base 512, fraction_step 977); each signal gets its start value only in
// reset().
Prime::Prime(const Benchmark::Parameters* parameters)
    : Benchmark(parameters),
      contexts(threadCount),
      signals(threadCount),
      exponent(132049),
      fftLength(16384),
      iterations(100) {
    for (int t = 0; t < threadCount; ++t) {
        contexts[t] = new PrimeContext();
        signals[t] = static_cast<double*>(alignedAlloc(fftLength * sizeof(double), 64));
        init_fft(fftLength, contexts[t]);
        init_lucas(exponent, fftLength, contexts[t]);
    }
}

Prime::~Prime() {
    for (int t = 0; t < threadCount; ++t) {
        fini_lucas(contexts[t]);
        fini_fft(contexts[t]);
        delete contexts[t];
        alignedFree(signals[t]);
    }
}

BenchmarkUnit Prime::units() { return kFlops; }

// Rebuilds each context, then loads x = {4, 0, ..., 0}; digit 0 weighs 2^0, so this stands for s_0
// = 4.
void Prime::reset() {
    for (int t = 0; t < threadCount; ++t) {
        fini_lucas(contexts[t]);
        fini_fft(contexts[t]);
        init_fft(fftLength, contexts[t]);
        init_lucas(exponent, fftLength, contexts[t]);
        double* x = signals[t];
        for (int j = 0; j < fftLength; ++j) x[j] = 0.0;
        x[0] = 4.0;
    }
}

void Prime::worker(int index) {
    double* x = signals[index];
    PrimeContext* ctx = contexts[index];
    const int last = cutShort(index) ? iterations - 1 : iterations;  // the seam's short test
    // Starting from i = 1, 100 iterations give 99 squarings, taking s_0 to s_99, the value
    // verify() expects; the short call stops at s_98.
    for (int i = 1; i < last; ++i) {
        lucas_square(x, fftLength, ctx);
        // Digit 0 weighs 1, so this subtracts 2 from the residue; the next patch rebalances the
        // digit.
        x[0] = x[0] + (-2.0);
    }
}

namespace {

constexpr unsigned long long kM61 = (1ULL << 61) - 1;

// Since 2^61 = 1 modulo 2^61 - 1, the low 61 bits plus the rest keep the residue; a second fold
// and one subtraction land in [0, 2^61 - 1). Callers pass values below 2^122, so value >> 61 fits
// in 64 bits. Example: 2^61 folds to 0 + 1 = 1.
unsigned long long reduceM61(unsigned __int128 value) {
    unsigned long long folded = static_cast<unsigned long long>(value & kM61) +
                                static_cast<unsigned long long>(value >> 61);
    folded = (folded & kM61) + (folded >> 61);
    return folded >= kM61 ? folded - kM61 : folded;
}

unsigned long long addM61(unsigned long long a, unsigned long long b) { return reduceM61(a + b); }

}  // namespace

unsigned long long Prime::digitsModM61(const double* x, int q, int n) {
    unsigned long long sum = 0;
    for (int j = 0; j < n; ++j) {
        // This is ceil(q j / n), computed in long long because q j reaches about 2.2e9; for q =
        // 132049, digit 1 weighs 2^9.
        const long long position = (static_cast<long long>(q) * j + n - 1) / n;
        const long long digit = static_cast<long long>(x[j]);
        const unsigned long long magnitude =
            static_cast<unsigned long long>(digit < 0 ? -digit : digit) % kM61;
        // 2^position = 2^(position mod 61) modulo 2^61 - 1.
        const unsigned long long term =
            reduceM61(static_cast<unsigned __int128>(magnitude) << (position % 61));
        // A negative digit adds the inverse 2^61 - 1 - term, which addM61 maps to 0 when term is
        // 0.
        sum = addM61(sum, digit < 0 ? kM61 - term : term);
    }
    return reduceM61(sum);
}

// Balanced digits stand for the residue plus a small multiple k of 2^q - 1 (|k| <= 1 when
// balanced; 2 gives room for the unbalanced low digits a wrapped carry may leave).
void Prime::verify(std::vector<WrongResult>* wrong) {
    // Here 2^q = 2^(q mod 61); 132049 mod 61 is 45, so modulus is 2^45 - 1.
    const unsigned long long modulus = reduceM61((1ULL << (exponent % 61)) - 1);
    for (int t = 0; t < threadCount; ++t) {
        // Digits must be integers of a sane size before they can be converted.
        bool digitsInteger = true;
        for (int j = 0; j < fftLength && digitsInteger; ++j) {
            const double digit = signals[t][j];
            // The bound is 2^52; NaN fails the equality and infinity fails the bound, so neither
            // reaches the conversion.
            digitsInteger = digit == std::nearbyint(digit) && std::fabs(digit) < 4503599627370496.0;
        }
        const unsigned long long got =
            digitsInteger ? digitsModM61(signals[t], exponent, fftLength) : 0;
        bool matches = false;
        // A negative k subtracts its shift by adding the shift's inverse modulo 2^61 - 1.
        for (int k = -2; k <= 2 && digitsInteger; ++k) {
            const unsigned long long shift =
                reduceM61(static_cast<unsigned __int128>(modulus) * (k < 0 ? -k : k));
            const unsigned long long candidate =
                k < 0 ? addM61(kResidueModM61, kM61 - shift) : addM61(kResidueModM61, shift);
            matches = matches || candidate == got;
        }
        if (!matches) {
            wrong->push_back({t, "s_99 mod M61 = " + std::to_string(kResidueModM61),
                              digitsInteger ? std::to_string(got)
                                            : std::string("digits that are not integers")});
        }
    }
}

// One wrong digit: digit 1000 off by one.
void Prime::spoilOutput(int index) { signals[index][1000] += 1.0; }

// For one thread: 132049 x 1 x 100 = 13,204,900, times ln 132049 (about 11.79), near 1.557e8;
// float keeps about seven significant digits.
double Prime::computeResult(double elapsed) {
    const unsigned long long count = static_cast<unsigned long long>(exponent) *
                                     static_cast<unsigned long long>(threadCount) *
                                     static_cast<unsigned long long>(iterations);
    const float operations = static_cast<float>(count) * logf(static_cast<float>(exponent));
    return (1.0 / elapsed) * static_cast<double>(operations);
}

}  // namespace zephyrant
