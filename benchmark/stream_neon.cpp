// The stream kernels on NEON: four floats per register.
#include <arm_neon.h>

#include "benchmark/stream_vector.h"

namespace zephyrant {

namespace {

// vmulq then vaddq, never vmlaq/vfmaq: the triad rounds the product before the sum.
struct NeonVector {
    static constexpr unsigned kWidth = 4;
    typedef float32x4_t Reg;
    static Reg load(const float* p) { return vld1q_f32(p); }
    static void storeAligned(float* p, Reg v) { vst1q_f32(p, v); }
    static Reg splat(float x) { return vdupq_n_f32(x); }
    static Reg mul(Reg x, Reg y) { return vmulq_f32(x, y); }
    static Reg add(Reg x, Reg y) { return vaddq_f32(x, y); }
};

}  // namespace

StreamKernel streamKernelNeon(BenchmarkType type) { return vectorKernelFor<NeonVector>(type); }

}  // namespace zephyrant
