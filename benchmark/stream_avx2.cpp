// The stream kernels on AVX2: eight floats per register.
#include <immintrin.h>

#include "benchmark/stream_vector.h"

namespace zephyrant {

namespace {

// Eight floats per register; mul and add stay separate so the triad rounds twice, as the scalar
// form does.
struct Avx2Vector {
    static constexpr unsigned kWidth = 8;
    typedef __m256 Reg;
    static Reg load(const float* p) { return _mm256_loadu_ps(p); }
    // _mm256_store_ps needs a 32-byte boundary, which the head of single elements reaches before
    // the first whole register.
    static void storeAligned(float* p, Reg v) { _mm256_store_ps(p, v); }
    static Reg splat(float x) { return _mm256_set1_ps(x); }
    static Reg mul(Reg x, Reg y) { return _mm256_mul_ps(x, y); }
    static Reg add(Reg x, Reg y) { return _mm256_add_ps(x, y); }
};

}  // namespace

StreamKernel streamKernelAvx2(BenchmarkType type) { return vectorKernelFor<Avx2Vector>(type); }

}  // namespace zephyrant
