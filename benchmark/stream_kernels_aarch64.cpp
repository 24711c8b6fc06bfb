// The vector stream kernels aarch64 builds: NEON.
#include "benchmark/stream_kernels.h"

namespace zephyrant {

KernelSet<StreamKernel> vectorStreamKernels(BenchmarkType type) {
    KernelSet<StreamKernel> kernels;
    kernels.neon = streamKernelNeon(type);
    return kernels;
}

}  // namespace zephyrant
