// The four stream kernels: the scalar form and the vector forms per instruction set.
#pragma once

#include "framework/instruction_set.h"
#include "framework/types.h"

namespace zephyrant {

// One pass over elements 0 to count − 1 of one worker's three arrays, in ascending order; each
// kernel reads and writes only the arrays its operation names, every element once:
//   copy  (401)  c[j] = a[j]            scale (402)  b[j] = q × c[j]
//   add   (403)  c[j] = a[j] + b[j]     triad (404)  a[j] = b[j] + q × c[j]
// in single precision with every operation rounded on its own (no fused multiply-add), so the
// vector forms give bit for bit the results of the scalar one.
typedef void (*StreamKernel)(float* a, float* b, float* c, unsigned count);

constexpr float kStreamFactor = 3.0f;

// The scalar kernel for a stream code; null for any other code.
StreamKernel scalarStreamKernel(BenchmarkType type);
// The vector kernels for a stream code, one per instruction set this build has (all null for
// any other code). Defined per architecture.
KernelSet<StreamKernel> vectorStreamKernels(BenchmarkType type);

// The kernel of one instruction set for a code, or null; each is built with that set enabled.
StreamKernel streamKernelSse2(BenchmarkType type);
StreamKernel streamKernelAvx2(BenchmarkType type);
StreamKernel streamKernelAvx512(BenchmarkType type);
StreamKernel streamKernelNeon(BenchmarkType type);

}  // namespace zephyrant
