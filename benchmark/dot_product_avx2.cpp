// The dot product kernel for AVX2 with FMA: eight lanes, fused multiply-add.
#include <immintrin.h>

#include "benchmark/dot_product_kernels.h"
#include "benchmark/dot_product_loop.h"

namespace zephyrant {
namespace {

// Supplies the operations repeatedDotProduct expects of a Lanes type, eight floats to each __m256
// register.
struct AVX2Lanes {
    static constexpr unsigned kWidth = 8;
    typedef __m256 Vector;
    static Vector zero() { return _mm256_setzero_ps(); }
    static Vector multiplyAdd(Vector sum, const float* a, const float* b) {
        // Unaligned loads, since the kernel contract asks only for float alignment; the fused
        // multiply-add rounds once per lane.
        return _mm256_fmadd_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b), sum);
    }
    static Vector add(Vector x, Vector y) { return _mm256_add_ps(x, y); }
    static float total(Vector x) {
        // Folds eight lanes into one: high half onto low gives four sums, then lanes 2-3 onto 0-1,
        // then lane 1 onto 0; lanes 1..8 give 6,8,10,12, then 16,20, then 36.
        const __m128 halves = _mm_add_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1));
        const __m128 pairs = _mm_add_ps(halves, _mm_movehl_ps(halves, halves));
        return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
    }
};

}  // namespace

float dotProductAVX2(const float* a, const float* b, unsigned length, unsigned repetitions) {
    return repeatedDotProduct<AVX2Lanes>(a, b, length, repetitions);
}

}  // namespace zephyrant
