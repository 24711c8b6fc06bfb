// The split-radix real FFT (Sorensen, Jones, Heideman, Burrus) and its Hermitian-to-real inverse.
#include <cmath>
#include <cstdlib>

#include "benchmark/prime/prime_context.h"
#include "framework/aligned_memory.h"

namespace zephyrant {
namespace {

// kSqrtHalf is cos(pi/4) = sin(pi/4), the twiddle of column L/8, which forwardEighth applies
// without the tables.
const double kTwoPi = 6.283185307179586;
const double kSqrtHalf = 0.7071067811865476;
const double kSqrtTwo = 1.4142135623730951;
const unsigned kAlignment = 64;

double* newDoubles(int n) {
    return static_cast<double*>(alignedAlloc(n * sizeof(double), kAlignment));
}

// Twiddle factors of one butterfly column j of a stage: angles 2 pi j / L and 3 * 2 pi j / L.
struct Twiddle {
    double cc1, ss1, cc3, ss3;
};

// Index j n/L puts angle 2 pi j / L on the n-entry table; masking 3a with n - 1 (n a power of two)
// wraps it by whole turns. For n = 16384, L = 16, j = 1: a = 1024, a3 = 3072.
Twiddle twiddleAt(int j, int n, int L, const PrimeContext* ctx) {
    const int a = j * (n / L);
    const int a3 = (3 * a) & (n - 1);
    return {ctx->cos_table[a], ctx->sin_table[a], ctx->cos_table[a3], ctx->sin_table[a3]};
}

// Sum and difference of the pairs (x[m], x[m+1]) that the split-radix pattern leaves as
// length-two transforms: starts 0, 6, 30, 126, ... with strides 4, 16, 64, 256, ...
void lengthTwoButterflies(double* x, int n) {
    // For n = 16: pairs at 0, 4, 8, 12, then at 6; the next start, 30, ends the loop.
    int start = 0;
    int stride = 4;
    do {
        for (int m = start; m <= n - 2; m += stride) {
            const double first = x[m];
            x[m] = first + x[m + 1];
            x[m + 1] = first - x[m + 1];
        }
        start = 2 * stride - 2;
        stride *= 4;
    } while (start < n - 1);
}

// Calls visit(blockStart) for every L-shaped block of a stage of size L.
template <typename Visit>
void forEachBlock(int n, int L, Visit visit) {
    // For n = 16, L = 4: blocks 0 and 8, then 12; the next start, 60, ends it.
    int start = 0;
    int stride = 2 * L;
    do {
        for (int i = start; i < n; i += stride) visit(i);
        start = 2 * stride - L;
        stride *= 4;
    } while (start < n);
}

inline void forwardPlain(double* x, int i, int n4) {
    double* x1 = x + i;
    double* x3 = x1 + 2 * n4;
    // x2 is left untouched; x4 takes its difference before x3 is overwritten.
    double* x4 = x3 + n4;
    const double t1 = *x4 + *x3;
    *x4 -= *x3;
    *x3 = *x1 - t1;
    *x1 += t1;
}

inline void forwardEighth(double* x, int i, int n4) {
    double* x1 = x + i;
    double* x2 = x1 + n4;
    double* x3 = x2 + n4;
    double* x4 = x3 + n4;
    const double t1 = (*x3 + *x4) * kSqrtHalf;
    const double t2 = (*x3 - *x4) * kSqrtHalf;
    *x4 = *x2 - t1;
    *x3 = -*x2 - t1;
    *x2 = *x1 - t2;
    *x1 += t2;
}

// The general butterfly of column j in the block at i: x1..x4 ascend from i + j, x5..x8 from
// i + L/4 - j, each a quarter block apart.
inline void forwardTwiddled(double* x, int i, int j, int n4, const Twiddle& w) {
    // Each slot is read before any statement stores into it, so the stores cannot be reordered
    // freely.
    const int i1 = i + j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
    const int i5 = i + n4 - j, i6 = i5 + n4, i7 = i6 + n4, i8 = i7 + n4;
    const double t1 = x[i3] * w.cc1 + x[i7] * w.ss1;
    double t2 = x[i7] * w.cc1 - x[i3] * w.ss1;
    double t3 = x[i4] * w.cc3 + x[i8] * w.ss3;
    double t4 = x[i8] * w.cc3 - x[i4] * w.ss3;
    const double t5 = t1 + t3;
    const double t6 = t2 + t4;
    t3 = t1 - t3;
    t4 = t2 - t4;
    t2 = x[i6] + t6;
    x[i3] = t6 - x[i6];
    x[i8] = t2;
    t2 = x[i2] - t3;
    x[i7] = -x[i2] - t3;
    x[i4] = t2;
    const double sum1 = x[i1] + t5;
    x[i6] = x[i1] - t5;
    x[i1] = sum1;
    const double sum5 = x[i5] + t4;
    x[i5] -= t4;
    x[i2] = sum5;
}

inline void inversePlain(double* x, int i, int n4) {
    double* x1 = x + i;
    double* x2 = x1 + n4;
    double* x3 = x2 + n4;
    double* x4 = x3 + n4;
    // The factors of 2 are not halved back here; the 1/n at the end of fftinv_hermitian_to_real is
    // the only scaling.
    const double t1 = *x1 - *x3;
    *x1 += *x3;
    *x2 += *x2;
    *x3 = t1 - 2.0 * *x4;
    *x4 = t1 + 2.0 * *x4;
}

// Column L/8 of the inverse, using kSqrtTwo in place of table twiddles.
inline void inverseEighth(double* x, int i, int n4) {
    double* x1 = x + i;
    double* x2 = x1 + n4;
    double* x3 = x2 + n4;
    double* x4 = x3 + n4;
    const double t1 = *x2 - *x1;
    const double t2 = *x4 + *x3;
    *x1 += *x2;
    *x2 = *x4 - *x3;
    *x3 = -kSqrtTwo * (t2 + t1);
    *x4 = kSqrtTwo * (t1 - t2);
}

inline void inverseTwiddled(double* x, int i, int j, int n4, const Twiddle& w) {
    const int i1 = i + j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
    const int i5 = i + n4 - j, i6 = i5 + n4, i7 = i6 + n4, i8 = i7 + n4;
    // Stores the first results in x1, x5, x6 and x2, then the twiddled ones in x3, x7, x4 and x8,
    // each slot read before it is overwritten.
    double t1 = x[i1] - x[i6];
    x[i1] += x[i6];
    double t2 = x[i5] - x[i2];
    x[i5] += x[i2];
    const double t3 = x[i8] + x[i3];
    x[i6] = x[i8] - x[i3];
    double t4 = x[i4] + x[i7];
    x[i2] = x[i4] - x[i7];
    const double t5 = t1 - t4;
    t1 += t4;
    t4 = t2 - t3;
    t2 += t3;
    x[i3] = t5 * w.cc1 + t4 * w.ss1;
    x[i7] = -t4 * w.cc1 + t5 * w.ss1;
    x[i4] = t1 * w.cc3 - t2 * w.ss3;
    x[i8] = t2 * w.cc3 + t1 * w.ss3;
}

// One stage of size L: the butterflies without table twiddles, then the twiddled columns
// j = 1 .. L/8 - 1, each column over every block (the published loop order, which reads each
// twiddle once per stage).
template <bool kForward>
void stage(double* x, int n, int L, const PrimeContext* ctx) {
    // For L = 4, n4 = 1 and n8 = 0, so only the plain butterfly runs; L = 8 has no twiddled
    // column; those start at L = 16 with j = 1.
    const int n4 = L / 4;
    const int n8 = L / 8;
    forEachBlock(n, L, [=](int i) {
        if constexpr (kForward) {
            forwardPlain(x, i, n4);
            if (n4 > 1) forwardEighth(x, i + n8, n4);
        } else {
            inversePlain(x, i, n4);
            if (n4 > 1) inverseEighth(x, i + n8, n4);
        }
    });
    for (int j = 1; j < n8; ++j) {
        const Twiddle w = twiddleAt(j, n, L, ctx);
        forEachBlock(n, L, [=](int i) {
            if constexpr (kForward) {
                forwardTwiddled(x, i, j, n4, w);
            } else {
                inverseTwiddled(x, i, j, n4, w);
            }
        });
    }
}

// A whole turn of n entries, because twiddleAt's masked triple index ranges over 0..n - 1.
void fillTables(int n, PrimeContext* ctx) {
    double counter = 0.0;
    for (int i = 0; i < n; ++i) {
        const double angle = counter * (kTwoPi / n);
        sincos(angle, &ctx->sin_table[i], &ctx->cos_table[i]);
        counter += 1.0;
    }
}

// j tracks i with its bits reversed, and swapping only when i < j moves each pair once. For n = 8
// this gives 0, 4, 2, 6, 1, 5, 3, 7; n must be a power of two.
void fillBitReversal(int n, int* scramble) {
    for (int i = 0; i < n; ++i) scramble[i] = i;
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (i < j) {
            const int held = scramble[i];
            scramble[i] = scramble[j];
            scramble[j] = held;
        }
        int k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

}  // namespace

// reset() calls this again after fini_fft; work is the buffer lucas_square transforms in.
void init_fft(int n, PrimeContext* ctx) {
    ctx->cos_table = newDoubles(n);
    ctx->sin_table = newDoubles(n);
    ctx->work = newDoubles(n);
    ctx->scramble = static_cast<int*>(alignedAlloc(n * sizeof(int), kAlignment));
    fillTables(n, ctx);
    fillBitReversal(n, ctx->scramble);
}

void fini_fft(PrimeContext* ctx) {
    alignedFree(ctx->work);
    alignedFree(ctx->scramble);
    alignedFree(ctx->sin_table);
    alignedFree(ctx->cos_table);
    // Null pointers mark the context as holding no tables until the next init_fft.
    ctx->work = ctx->sin_table = ctx->cos_table = nullptr;
    ctx->scramble = nullptr;
}

void fft_real_to_hermitian(double* x, int n, PrimeContext* ctx) {
    lengthTwoButterflies(x, n);
    // The input must already be in bit-reversed order, as lucas_square writes it through scramble;
    // n = 16384 runs thirteen stages, L = 4 to 16384.
    for (int L = 4; L <= n; L *= 2) stage<true>(x, n, L, ctx);
}

void fftinv_hermitian_to_real(double* x, int n, PrimeContext* ctx) {
    // Runs the stages largest first and the length-two butterflies last, mirroring the forward
    // order.
    for (int L = n; L >= 4; L /= 2) stage<false>(x, n, L, ctx);
    lengthTwoButterflies(x, n);
    const double scale = 1.0 / n;
    for (int i = 0; i < n; ++i) x[i] *= scale;
}

void square_hermitian(double* x, int n, PrimeContext*) {
    const int half = n / 2;
    // Bins 0 and n/2 are real.
    x[0] = x[0] * x[0];
    x[half] = x[half] * x[half];
    for (int k = 1; k < half; ++k) {
        const double re = x[k];
        const double im = x[n - k];
        // The real part re^2 - im^2 is formed as one product: re = 3, im = 2 gives 5 x 1 = 5, and
        // the imaginary part 2 x 6 = 12.
        x[k] = (re + im) * (re - im);
        x[n - k] = re * im + re * im;
    }
}

}  // namespace zephyrant
