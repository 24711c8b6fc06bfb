// The scalar stream kernels. Built without auto-vectorisation (benchmark/ rule) and without
// memcpy pattern matching (benchmark/build.cmake), so each is one float per step.
#include "benchmark/stream_kernels.h"

namespace zephyrant {

namespace {

void copyScalar(float* a, float*, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) c[j] = a[j];
}

void scaleScalar(float*, float* b, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) b[j] = kStreamFactor * c[j];
}

void addScalar(float* a, float* b, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) c[j] = a[j] + b[j];
}

void triadScalar(float* a, float* b, float* c, unsigned count) {
    for (unsigned j = 0; j < count; ++j) a[j] = b[j] + kStreamFactor * c[j];
}

}  // namespace

StreamKernel scalarStreamKernel(BenchmarkType type) {
    switch (type) {
        case kStreamCopy:
            return copyScalar;
        case kStreamScale:
            return scaleScalar;
        case kStreamAdd:
            return addScalar;
        case kStreamTriad:
            return triadScalar;
        default:
            return nullptr;
    }
}

}  // namespace zephyrant
