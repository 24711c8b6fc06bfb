// Processors without vector stream kernels: every set stays empty.
#include "benchmark/stream_kernels.h"

namespace zephyrant {

KernelSet<StreamKernel> vectorStreamKernels(BenchmarkType) { return KernelSet<StreamKernel>(); }

}  // namespace zephyrant
