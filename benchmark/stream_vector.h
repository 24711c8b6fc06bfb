// The stream kernels written once over a vector type. Included only by the instruction-set
// sources, each with its own vector type; everything here has internal linkage so code compiled
// for one instruction set can never be shared with a source built for another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "benchmark/stream_kernels.h"

namespace zephyrant {
namespace {

// V supplies kWidth (floats per register), Reg, load (unaligned), storeAligned (at a multiple
// of kWidth floats), splat, mul and add.
//
// The arrays are only 16-byte aligned: a head of single elements brings the written array to
// a whole register so no store is split across cache lines; loads stay unaligned (the arrays
// need not share an offset). A tail of single elements finishes the count. Every element is
// still visited once, in ascending order.
template <class V>
unsigned headElements(const float* target, unsigned count) {
    const unsigned registerBytes = V::kWidth * sizeof(float);
    const unsigned offset = reinterpret_cast<std::uintptr_t>(target) % registerBytes;
    const unsigned head = offset == 0 ? 0 : (registerBytes - offset) / sizeof(float);
    return head < count ? head : count;
}

template <class V, class Single, class Whole>
inline void sweep(const float* target, unsigned count, Single single, Whole whole) {
    const unsigned head = headElements<V>(target, count);
    std::size_t j = 0;
    for (; j < head; ++j) single(j);
#pragma GCC unroll 4
    for (; count - j >= V::kWidth; j += V::kWidth) whole(j);
    for (; j < count; ++j) single(j);
}

template <class V>
void copyVector(float* a, float*, float* c, unsigned count) {
    sweep<V>(
        c, count, [=](std::size_t j) { c[j] = a[j]; },
        [=](std::size_t j) { V::storeAligned(c + j, V::load(a + j)); });
}

template <class V>
void scaleVector(float*, float* b, float* c, unsigned count) {
    const typename V::Reg q = V::splat(kStreamFactor);
    sweep<V>(
        b, count, [=](std::size_t j) { b[j] = kStreamFactor * c[j]; },
        [=](std::size_t j) { V::storeAligned(b + j, V::mul(q, V::load(c + j))); });
}

template <class V>
void addVector(float* a, float* b, float* c, unsigned count) {
    sweep<V>(
        c, count, [=](std::size_t j) { c[j] = a[j] + b[j]; },
        [=](std::size_t j) { V::storeAligned(c + j, V::add(V::load(a + j), V::load(b + j))); });
}

// Multiply, then add: two roundings, as in the scalar form.
template <class V>
void triadVector(float* a, float* b, float* c, unsigned count) {
    const typename V::Reg q = V::splat(kStreamFactor);
    sweep<V>(
        a, count, [=](std::size_t j) { a[j] = b[j] + kStreamFactor * c[j]; },
        [=](std::size_t j) {
            V::storeAligned(a + j, V::add(V::load(b + j), V::mul(q, V::load(c + j))));
        });
}

template <class V>
StreamKernel vectorKernelFor(BenchmarkType type) {
    switch (type) {
        case kStreamCopy:
            return copyVector<V>;
        case kStreamScale:
            return scaleVector<V>;
        case kStreamAdd:
            return addVector<V>;
        case kStreamTriad:
            return triadVector<V>;
        default:
            return nullptr;
    }
}

}  // namespace
}  // namespace zephyrant
