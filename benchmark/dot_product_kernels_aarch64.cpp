// The dot product kernels built for aarch64.
#include "benchmark/dot_product_kernels.h"

namespace zephyrant {

const KernelSet<DotProductKernel>& dotProductKernels() {
    static const KernelSet<DotProductKernel> kernels = [] {
        KernelSet<DotProductKernel> set;
        set.neon = &dotProductNEON;
        return set;
    }();
    return kernels;
}

}  // namespace zephyrant
