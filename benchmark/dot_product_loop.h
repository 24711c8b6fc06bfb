// The vector dot-product loop shared by the instruction-set kernels; each kernel source supplies
// its register type and operations as a Lanes type (kWidth, Vector, zero, multiplyAdd, add, total).
#pragma once

#include <cstddef>

namespace zephyrant {

// Eight independent accumulators: enough to cover the latency of the multiply-add on current
// cores, so the loop runs at the load ports' limit. They carry over from one pass to the next and
// are combined once at the end; elements past the last whole vector are summed one by one.
template <typename Lanes>
float repeatedDotProduct(const float* a, const float* b, unsigned length, unsigned repetitions) {
    constexpr unsigned kAccumulators = 8;
    constexpr unsigned kWidth = Lanes::kWidth;
    constexpr unsigned kBlock = kAccumulators * kWidth;
    // Indices are pointer-sized so that addressing needs no zero extension in the loop.
    const std::size_t blocked = length - length % kBlock;
    const std::size_t whole = length - length % kWidth;
    typename Lanes::Vector accumulators[kAccumulators];
    for (unsigned k = 0; k < kAccumulators; ++k) accumulators[k] = Lanes::zero();
    float rest = 0.0f;
    for (unsigned pass = 0; pass < repetitions; ++pass) {
        std::size_t j = 0;
        for (; j < blocked; j += kBlock) {
#pragma GCC unroll 8
            for (unsigned k = 0; k < kAccumulators; ++k) {
                const std::size_t at = j + k * kWidth;
                accumulators[k] = Lanes::multiplyAdd(accumulators[k], a + at, b + at);
            }
        }
        for (; j < whole; j += kWidth) accumulators[0] = Lanes::multiplyAdd(accumulators[0], a + j, b + j);
        for (; j < length; ++j) rest += a[j] * b[j];
    }
    for (unsigned k = 1; k < kAccumulators; ++k) {
        accumulators[0] = Lanes::add(accumulators[0], accumulators[k]);
    }
    return Lanes::total(accumulators[0]) + rest;
}

}  // namespace zephyrant
