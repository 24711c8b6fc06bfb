// The vector stream kernels x86-64 builds: SSE2, AVX2 and AVX-512F.
#include "benchmark/stream_kernels.h"

namespace zephyrant {

KernelSet<StreamKernel> vectorStreamKernels(BenchmarkType type) {
    KernelSet<StreamKernel> kernels;
    kernels.sse2 = streamKernelSse2(type);
    kernels.avx2 = streamKernelAvx2(type);
    kernels.avx512f = streamKernelAvx512(type);
    return kernels;
}

}  // namespace zephyrant
