// No dot product kernels on architectures without vector kernels in this build.
#include "benchmark/dot_product_kernels.h"

namespace zephyrant {

const KernelSet<DotProductKernel>& dotProductKernels() {
    static const KernelSet<DotProductKernel> none;
    return none;
}

}  // namespace zephyrant
