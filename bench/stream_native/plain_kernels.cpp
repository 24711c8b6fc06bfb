// The four stream kernels as plain loops, left to the compiler's own vectorisation
// (-O3 -march=native, see bench/stream.cmake). Copy stays a loop: memcpy is measured separately.
#include "bench/stream_native/plain_kernels.h"

#include "benchmark/stream_kernels.h"

namespace zephyrant {

void nativeCopy(float* a, float*, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) c[j] = a[j];
}

void nativeScale(float*, float* b, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) b[j] = kStreamFactor * c[j];
}

void nativeAdd(float* a, float* b, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) c[j] = a[j] + b[j];
}

void nativeTriad(float* a, float* b, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) a[j] = b[j] + kStreamFactor * c[j];
}

}  // namespace zephyrant
