// Weights, rounding, carrying and the Lucas-Lehmer squaring step over a PrimeContext.
#include <cmath>

#include "benchmark/prime/prime_context.h"
#include "framework/aligned_memory.h"

namespace zephyrant {
namespace {

const double kLn2 = 0.6931471805599453;

// A digit's base with its stored reciprocal.
struct DigitBase {
    double base;
    double inverse;
};

inline DigitBase baseOf(int j, int fraction, int n, const PrimeContext* ctx) {
    if (isWideDigit(j, fraction, n, ctx)) return {ctx->high_base, ctx->high_base_inverse};
    return {ctx->low_base, ctx->low_base_inverse};
}

inline int nextFraction(int fraction, int n, const PrimeContext* ctx) {
    fraction += ctx->fraction_step;
    return fraction >= n ? fraction - n : fraction;
}

// Adds the rounded magnitude z of digit k, with that digit's sign, into digits k, k+1, ...
// (cyclically), carrying each overflow on until nothing is left. Digits above k still hold
// their unrounded values and are rounded when addsignal reaches them.
inline void carryChain(double* x, int n, int k, int fk, double z, bool negative,
                       const PrimeContext* ctx) {
    int j = k;
    int fj = fk;
    do {
        if (j == n) {
            j = 0;
            fj = 0;
        }
        const DigitBase digit = baseOf(j, fj, n, ctx);
        const double w = std::floor(z * digit.inverse);
        if (negative) {
            x[j] = (x[j] - z) + w * digit.base;
        } else {
            x[j] = (z + x[j]) - w * digit.base;
        }
        z = w;
        ++j;
        fj = nextFraction(fj, n, ctx);
    } while (z != 0);
}

// Balancing of one base: digits end in [-limit, limit]; +limit is carried, -limit is kept.
struct Balancer {
    double base;
    double limit;
    double inverse;  // 1 / limit
};

Balancer balancerFor(double base) {
    const double limit = base / 2;
    return {base, limit, 1.0 / limit};
}

// The argument of each conversion is at least 2, so truncation is the floor.
inline int carryOf(double v, const Balancer& b) {
    if (v >= b.limit) return static_cast<int>(v * b.inverse + 1.0) >> 1;
    if (v < -b.limit) return -(static_cast<int>(1.0 - v * b.inverse) >> 1);
    return 0;
}

// Balances digit j holding v and returns the carry into the next digit.
inline int balanceDigit(double* x, int j, double v, const Balancer& b) {
    const int carry = carryOf(v, b);
    x[j] = v - carry * b.base;
    return carry;
}

// Carries a leftover carry of the last digit on from digit 0, wrapping, until it is absorbed.
void patchWrapped(double* x, int n, int carry, const Balancer& wide, const Balancer& narrow,
                  const PrimeContext* ctx) {
    int j = 0;
    int fj = 0;
    while (carry != 0) {
        const Balancer& b = isWideDigit(j, fj, n, ctx) ? wide : narrow;
        carry = balanceDigit(x, j, x[j] + carry, b);
        fj = nextFraction(fj, n, ctx);
        if (++j == n) {
            j = 0;
            fj = 0;
        }
    }
}

double* newDoubles(int n) {
    return static_cast<double*>(alignedAlloc(n * sizeof(double), 64));
}

}  // namespace

void init_lucas(int q, int n, PrimeContext* ctx) {
    ctx->low_base = std::floor(std::exp(std::floor(q * (1.0 / n)) * kLn2) + 0.5);
    ctx->high_base = 2 * ctx->low_base;
    ctx->low_base_inverse = 1.0 / ctx->low_base;
    ctx->high_base_inverse = 1.0 / ctx->high_base;
    ctx->fraction_step = q & (n - 1);
    ctx->high_threshold = n - ctx->fraction_step;
    ctx->digit_weights = newDoubles(n);
    ctx->inverse_digit_weights = newDoubles(n);
    ctx->digit_weights[0] = 1.0;
    ctx->inverse_digit_weights[0] = 1.0;
    int fraction = 0;
    for (int j = 1; j < n; ++j) {
        fraction = nextFraction(fraction, n, ctx);
        ctx->digit_weights[j] = std::exp((n - fraction) * ((1.0 / n) * kLn2));
        ctx->inverse_digit_weights[j] = 1.0 / ctx->digit_weights[j];
    }
}

void fini_lucas(PrimeContext* ctx) {
    alignedFree(ctx->digit_weights);
    alignedFree(ctx->inverse_digit_weights);
    ctx->digit_weights = ctx->inverse_digit_weights = nullptr;
}

void addsignal(double* x, int n, PrimeContext* ctx) {
    int fk = 0;
    for (int k = 0; k < n; ++k) {
        const double v = x[k];
        const bool negative = v < 0;
        const double z = negative ? std::floor(0.5 - v) : std::floor(v + 0.5);
        x[k] = 0.0;
        carryChain(x, n, k, fk, z, negative, ctx);
        fk = nextFraction(fk, n, ctx);
    }
}

void patch(double* x, int n, PrimeContext* ctx) {
    const Balancer wide = balancerFor(ctx->high_base);
    const Balancer narrow = balancerFor(ctx->low_base);
    int carry = balanceDigit(x, 0, x[0], wide);
    int fj = 0;
    for (int j = 1; j <= n - 2; ++j) {
        fj = nextFraction(fj, n, ctx);
        const Balancer& b = isWideDigit(j, fj, n, ctx) ? wide : narrow;
        carry = balanceDigit(x, j, x[j] + carry, b);
    }
    carry = balanceDigit(x, n - 1, x[n - 1] + carry, narrow);
    patchWrapped(x, n, carry, wide, narrow, ctx);
}

void lucas_square(double* x, int n, PrimeContext* ctx) {
    const int* scramble = ctx->scramble;
    double* work = ctx->work;
    for (int i = 0; i < n; ++i) work[i] = x[scramble[i]] * ctx->digit_weights[scramble[i]];
    fft_real_to_hermitian(work, n, ctx);
    square_hermitian(work, n, ctx);
    fftinv_hermitian_to_real(work, n, ctx);
    for (int i = 0; i < n; ++i) x[i] = work[scramble[i]] * ctx->inverse_digit_weights[i];
    addsignal(x, n, ctx);
    patch(x, n, ctx);
}

}  // namespace zephyrant
