// Lucas-Lehmer squaring modulo 2^q - 1 with the irrational-base weighted real FFT.
#pragma once

namespace zephyrant {

// Tables for one transform length n (a power of two) and one exponent q. A residue is held in a
// separate array x[0..n-1] of integer-valued doubles standing for sum x[j] * 2^ceil(q*j/n) mod
// 2^q - 1; digit j is wide (high_base) or narrow (low_base) as isWideDigit tells. One context
// serves one thread at a time: lucas_square uses its work buffer.
struct PrimeContext {
    double* cos_table = nullptr;  // cos(2 pi i / n)
    double* sin_table = nullptr;  // sin(2 pi i / n)
    double* digit_weights = nullptr;
    double* inverse_digit_weights = nullptr;
    double* work = nullptr;  // transform buffer of lucas_square
    double high_base = 0;
    double low_base = 0;
    double high_base_inverse = 0;
    double low_base_inverse = 0;
    int fraction_step = 0;   // q mod n
    int high_threshold = 0;  // n - fraction_step
    int* scramble = nullptr;  // bit-reversal permutation of 0..n-1
};

void init_fft(int n, PrimeContext* ctx);
void fini_fft(PrimeContext* ctx);
void init_lucas(int q, int n, PrimeContext* ctx);
void fini_lucas(PrimeContext* ctx);

// Forward split-radix real FFT in place: bin k is the sum of x[j] e^(-2 pi i jk/n) over the
// input, which comes in bit-reversed order. Output x[0..n/2] the real parts of bins 0..n/2,
// x[n-k] the imaginary part of bin k (0 < k < n/2).
void fft_real_to_hermitian(double* x, int n, PrimeContext* ctx);
// The inverse of the above, scaled by 1/n: real values out, in bit-reversed order.
void fftinv_hermitian_to_real(double* x, int n, PrimeContext* ctx);
// Squares every frequency bin of a Hermitian-layout array.
void square_hermitian(double* x, int n, PrimeContext* ctx);
// Rounds every digit to an integer and carries; wrapped carries may leave low digits unbalanced.
void addsignal(double* x, int n, PrimeContext* ctx);
// Brings every digit j into -base(j)/2 <= x[j] <= base(j)/2, carrying cyclically.
void patch(double* x, int n, PrimeContext* ctx);
// Replaces the residue in x by its square modulo 2^q - 1, in balanced digits.
void lucas_square(double* x, int n, PrimeContext* ctx);

// Digit 0 is wide, digit n-1 narrow; any other digit j is wide when (j * fraction_step) mod n,
// passed as fraction, reaches high_threshold.
inline bool isWideDigit(int j, int fraction, int n, const PrimeContext* ctx) {
    if (j == 0) return true;
    if (j == n - 1) return false;
    return fraction >= ctx->high_threshold;
}

}  // namespace zephyrant
