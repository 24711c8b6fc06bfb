// The whole Lucas-Lehmer test of 2^132049 - 1 with the workload's transform length, timed.
// Not part of the test suite: it runs q - 2 = 132047 squarings.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchmark/prime/prime_context.h"

namespace {

double now() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec + tv.tv_usec * 1e-6;
}

bool isZeroResidue(const std::vector<double>& digits) {
    // Balanced digits hold a value of magnitude well below 2^q - 1, so a zero residue is the
    // value 0, whose only balanced digits are all zeros.
    for (double d : digits) {
        if (d != 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int exponent = argc > 1 ? std::atoi(argv[1]) : 132049;
    const int length = argc > 2 ? std::atoi(argv[2]) : 16384;
    zephyrant::PrimeContext ctx;
    zephyrant::init_fft(length, &ctx);
    zephyrant::init_lucas(exponent, length, &ctx);
    std::vector<double> digits(length, 0.0);
    digits[0] = 4.0;
    const double start = now();
    for (int i = 0; i < exponent - 2; ++i) {
        zephyrant::lucas_square(digits.data(), length, &ctx);
        digits[0] += -2.0;
    }
    const double seconds = now() - start;
    const bool prime = isZeroResidue(digits);
    std::printf("2^%d - 1 with n = %d: %d squarings in %.2f s (%.1f us each): %s\n", exponent,
                length, exponent - 2, seconds, seconds * 1e6 / (exponent - 2),
                prime ? "prime (residue 0)" : "composite (residue not 0)");
    zephyrant::fini_lucas(&ctx);
    zephyrant::fini_fft(&ctx);
    return prime ? 0 : 1;
}
