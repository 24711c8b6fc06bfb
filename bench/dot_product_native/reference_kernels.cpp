// Dot product references, built at -O3 -march=native (bench/dot_product.cmake).
#include "bench/dot_product_native/reference_kernels.h"

#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zephyrant {

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Eight accumulators of sixteen lanes: two aligned loads and one multiply-add per vector.
__attribute__((target("avx512f"))) float avx512(const float* a, const float* b, unsigned length,
                                                unsigned repetitions) {
    __m512 s[8];
    for (__m512& v : s) v = _mm512_setzero_ps();
    for (unsigned pass = 0; pass < repetitions; ++pass) {
        for (std::size_t j = 0; j < length; j += 128) {
            for (unsigned k = 0; k < 8; ++k) {
                // Each load covers 16 floats, 64 bytes, so a + j + 16 * k stays 64-byte aligned
                // whenever a is, as the aligned load requires. With length 1024, one pass takes 8
                // steps of 128 floats.
                s[k] = _mm512_fmadd_ps(_mm512_load_ps(a + j + 16 * k),
                                       _mm512_load_ps(b + j + 16 * k), s[k]);
            }
        }
    }
    // The eight partial sums are folded into s[0] only after all passes, so during the loop each
    // multiply-add waits only on its own accumulator.
    for (unsigned k = 1; k < 8; ++k) s[0] = _mm512_add_ps(s[0], s[k]);
    // The aligned store needs a 64-byte-aligned target.
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, s[0]);
    float sum = 0.0f;
    for (float lane : lanes) sum += lane;
    return sum;
}

__attribute__((target("avx2,fma"))) float avx2(const float* a, const float* b, unsigned length,
                                               unsigned repetitions) {
    __m256 s[8];
    for (__m256& v : s) v = _mm256_setzero_ps();
    for (unsigned pass = 0; pass < repetitions; ++pass) {
        for (std::size_t j = 0; j < length; j += 64) {
            for (unsigned k = 0; k < 8; ++k) {
                // Eight floats, 32 bytes, per load keep each address 32-byte aligned. Each step
                // consumes 64 floats, so length 1024 takes 16 steps per pass.
                s[k] = _mm256_fmadd_ps(_mm256_load_ps(a + j + 8 * k), _mm256_load_ps(b + j + 8 * k),
                                       s[k]);
            }
        }
    }
    for (unsigned k = 1; k < 8; ++k) s[0] = _mm256_add_ps(s[0], s[k]);
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, s[0]);
    float sum = 0.0f;
    for (float lane : lanes) sum += lane;
    return sum;
}

}  // namespace

ReferenceDotProduct handWrittenAVX512() {
    // Null lets registerAll skip this reference on processors without AVX-512F.
    return __builtin_cpu_supports("avx512f") ? &avx512 : nullptr;
}

ReferenceDotProduct handWrittenAVX2() {
    // Both checks are needed because the kernel uses the FMA multiply-add as well as AVX2 loads.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &avx2 : nullptr;
}
#else
ReferenceDotProduct handWrittenAVX512() { return nullptr; }
ReferenceDotProduct handWrittenAVX2() { return nullptr; }
#endif

// Sixteen running sums, so that the compiler may keep them in vector lanes without reordering
// any single sum.
float nativeDotProduct(const float* a, const float* b, unsigned length, unsigned repetitions) {
    float s[16] = {};
    for (unsigned pass = 0; pass < repetitions; ++pass) {
        // Length must be a multiple of 16. With 1024, j takes 64 values per pass.
        for (unsigned j = 0; j < length; j += 16) {
            for (unsigned k = 0; k < 16; ++k) s[k] += a[j + k] * b[j + k];
        }
    }
    float sum = 0.0f;
    for (float part : s) sum += part;
    return sum;
}

}  // namespace zephyrant
