// The dot product's vector kernels, one per instruction set, and the set the workload picks from.
#pragma once

#include "framework/instruction_set.h"

namespace zephyrant {

// Returns the sum, over `repetitions` passes, of the dot product of the `length`-element vectors
// a and b. The vectors need only float alignment; the additions may be grouped in any order.
typedef float (*DotProductKernel)(const float* a, const float* b, unsigned length,
                                  unsigned repetitions);

// The same loop without vector instructions, one running sum in element order.
float dotProductScalar(const float* a, const float* b, unsigned length, unsigned repetitions);

float dotProductSSE2(const float* a, const float* b, unsigned length, unsigned repetitions);
float dotProductAVX2(const float* a, const float* b, unsigned length, unsigned repetitions);
float dotProductAVX512F(const float* a, const float* b, unsigned length, unsigned repetitions);
float dotProductNEON(const float* a, const float* b, unsigned length, unsigned repetitions);

// The kernels this build has for this architecture; sets it lacks stay null.
const KernelSet<DotProductKernel>& dotProductKernels();

}  // namespace zephyrant
