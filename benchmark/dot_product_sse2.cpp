// The dot product kernel for SSE2: four lanes, separate multiply and add.
#include <emmintrin.h>

#include "benchmark/dot_product_kernels.h"
#include "benchmark/dot_product_loop.h"

namespace zephyrant {
namespace {

// The four-lane Lanes type for repeatedDotProduct; SSE2 has no fused multiply-add.
struct SSE2Lanes {
    static constexpr unsigned kWidth = 4;
    typedef __m128 Vector;
    static Vector zero() { return _mm_setzero_ps(); }
    static Vector multiplyAdd(Vector sum, const float* a, const float* b) {
        // Multiply, then add, so each product is rounded before it reaches the running sum.
        return _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(a), _mm_loadu_ps(b)));
    }
    static Vector add(Vector x, Vector y) { return _mm_add_ps(x, y); }
    static float total(Vector x) {
        // movehl adds lanes 2-3 onto 0-1, then the shuffle brings lane 1 onto lane 0; lanes
        // 1,2,3,4 give 4,6, then 10.
        const Vector pairs = _mm_add_ps(x, _mm_movehl_ps(x, x));
        return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
    }
};

}  // namespace

float dotProductSSE2(const float* a, const float* b, unsigned length, unsigned repetitions) {
    return repeatedDotProduct<SSE2Lanes>(a, b, length, repetitions);
}

}  // namespace zephyrant
