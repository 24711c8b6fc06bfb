// The dot product kernel for AVX-512F: sixteen lanes, fused multiply-add.
#include <immintrin.h>

#include "benchmark/dot_product_kernels.h"
#include "benchmark/dot_product_loop.h"

namespace zephyrant {
namespace {

struct AVX512Lanes {
    static constexpr unsigned kWidth = 16;
    typedef __m512 Vector;
    static Vector zero() { return _mm512_setzero_ps(); }
    static Vector multiplyAdd(Vector sum, const float* a, const float* b) {
        return _mm512_fmadd_ps(_mm512_loadu_ps(a), _mm512_loadu_ps(b), sum);
    }
    static Vector add(Vector x, Vector y) { return _mm512_add_ps(x, y); }
    // Through memory: GCC 12's lane-extracting intrinsics read an undefined register and warn.
    static float total(Vector x) {
        alignas(64) float lanes[kWidth];
        _mm512_store_ps(lanes, x);
        float sum = 0.0f;
        for (unsigned k = 0; k < kWidth; ++k) sum += lanes[k];
        return sum;
    }
};

}  // namespace

float dotProductAVX512F(const float* a, const float* b, unsigned length, unsigned repetitions) {
    return repeatedDotProduct<AVX512Lanes>(a, b, length, repetitions);
}

}  // namespace zephyrant
