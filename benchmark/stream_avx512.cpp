// The stream kernels on AVX-512F: sixteen floats per register.
#include <immintrin.h>

#include "benchmark/stream_vector.h"

namespace zephyrant {

namespace {

// Mul and add stay separate so the triad rounds twice, as the scalar form does.
struct Avx512Vector {
    static constexpr unsigned kWidth = 16;
    typedef __m512 Reg;
    static Reg load(const float* p) { return _mm512_loadu_ps(p); }
    // _mm512_store_ps needs a 64-byte boundary; a target 16 bytes past one gets a head of (64 −
    // 16) / 4 = 12 single elements.
    static void storeAligned(float* p, Reg v) { _mm512_store_ps(p, v); }
    static Reg splat(float x) { return _mm512_set1_ps(x); }
    static Reg mul(Reg x, Reg y) { return _mm512_mul_ps(x, y); }
    static Reg add(Reg x, Reg y) { return _mm512_add_ps(x, y); }
};

}  // namespace

StreamKernel streamKernelAvx512(BenchmarkType type) { return vectorKernelFor<Avx512Vector>(type); }

}  // namespace zephyrant
