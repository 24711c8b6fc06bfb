// The dot product kernel for NEON (aarch64): four lanes, fused multiply-add.
#include <arm_neon.h>

#include "benchmark/dot_product_kernels.h"
#include "benchmark/dot_product_loop.h"

namespace zephyrant {
namespace {

// The Lanes operations for repeatedDotProduct on four-float NEON registers.
struct NEONLanes {
    static constexpr unsigned kWidth = 4;
    typedef float32x4_t Vector;
    static Vector zero() { return vdupq_n_f32(0.0f); }
    static Vector multiplyAdd(Vector sum, const float* a, const float* b) {
        // vfmaq_f32 computes sum + a*b in each lane with one rounding; vld1q_f32 needs only float
        // alignment.
        return vfmaq_f32(sum, vld1q_f32(a), vld1q_f32(b));
    }
    static Vector add(Vector x, Vector y) { return vaddq_f32(x, y); }
    // Adds all four lanes into one float, the final horizontal sum.
    static float total(Vector x) { return vaddvq_f32(x); }
};

}  // namespace

float dotProductNEON(const float* a, const float* b, unsigned length, unsigned repetitions) {
    return repeatedDotProduct<NEONLanes>(a, b, length, repetitions);
}

}  // namespace zephyrant
