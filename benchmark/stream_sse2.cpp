// The stream kernels on SSE2: four floats per register.
#include <emmintrin.h>

#include "benchmark/stream_vector.h"

namespace zephyrant {

namespace {

// Four floats per register; mul and add stay separate so the triad rounds twice, as the scalar
// form does.
struct Sse2Vector {
    static constexpr unsigned kWidth = 4;
    typedef __m128 Reg;
    static Reg load(const float* p) { return _mm_loadu_ps(p); }
    // _mm_store_ps needs a 16-byte boundary, which the head of single elements reaches before the
    // first whole register.
    static void storeAligned(float* p, Reg v) { _mm_store_ps(p, v); }
    static Reg splat(float x) { return _mm_set1_ps(x); }
    static Reg mul(Reg x, Reg y) { return _mm_mul_ps(x, y); }
    static Reg add(Reg x, Reg y) { return _mm_add_ps(x, y); }
};

}  // namespace

StreamKernel streamKernelSse2(BenchmarkType type) { return vectorKernelFor<Sse2Vector>(type); }

}  // namespace zephyrant
