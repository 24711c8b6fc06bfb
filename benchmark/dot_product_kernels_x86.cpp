// The dot product kernels built for x86-64.
#include "benchmark/dot_product_kernels.h"

namespace zephyrant {

const KernelSet<DotProductKernel>& dotProductKernels() {
    static const KernelSet<DotProductKernel> kernels = [] {
        KernelSet<DotProductKernel> set;
        set.sse2 = &dotProductSSE2;
        set.avx2 = &dotProductAVX2;
        set.avx512f = &dotProductAVX512F;
        return set;
    }();
    return kernels;
}

}  // namespace zephyrant
