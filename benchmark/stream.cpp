// The stream kernels copy, scale, add and triad on single-precision arrays, scalar and vector.
#include "benchmark/stream.h"

#include <cstdint>
#include <cstring>

#include "framework/large_block.h"
#include "framework/output_check.h"

namespace zephyrant {

namespace {

// Small pages cost a 4 MiB stream a page walk every 4 KiB; on a virtual machine that is several
// percent of the copy's rate and much of its spread from run to run.
float* newArray(unsigned elements) {
    return static_cast<float*>(largeBlockAlloc(elements * sizeof(float)));
}

// c's fill: not 3, which the add kernel writes there.
constexpr float kFillC = 5.0f;

void fill(float* array, unsigned elements, float value) {
    for (unsigned j = 0; j < elements; ++j) array[j] = value;
}

// Bytes one element moves: copy and scale read one float and write one, add and triad read two.
std::uint64_t bytesPerElementFactor(BenchmarkType type) {
    switch (type) {
        case kStreamCopy:
        case kStreamScale:
            return 2;
        case kStreamAdd:
        case kStreamTriad:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

Benchmark* Stream::factory(const Parameters* parameters) { return new Stream(parameters, 1048576); }

// Where this build has no vector kernel the vector form runs the scalar one: it must still move
// the bytes it reports.
Stream::Stream(const Parameters* parameters, unsigned elements)
    : SIMDBenchmark(parameters),
      a(new float*[threadCount]),
      b(new float*[threadCount]),
      c(new float*[threadCount]),
      elementCount(elements),
      scalarKernel(scalarStreamKernel(parameters->type)),
      vectorKernel(vectorStreamKernels(parameters->type).best()) {
    if (vectorKernel == nullptr) vectorKernel = scalarKernel;
    for (int i = 0; i < threadCount; ++i) {
        a[i] = newArray(elements);
        b[i] = newArray(elements);
        c[i] = newArray(elements);
    }
    // Pages new to the process were measured to run slow for their first passes on a virtual
    // machine; one pass here moves that out of the first timed runs.
    reset();
}

Stream::~Stream() {
    for (int i = 0; i < threadCount; ++i) {
        largeBlockFree(a[i]);
        largeBlockFree(b[i]);
        largeBlockFree(c[i]);
    }
    delete[] a;
    delete[] b;
    delete[] c;
}

void Stream::reset() {
    for (int i = 0; i < threadCount; ++i) {
        fill(a[i], elementCount, 1.0f);
        fill(b[i], elementCount, 2.0f);
        fill(c[i], elementCount, kFillC);
    }
}

void Stream::workerScalar(int index) { runKernel(scalarKernel, index); }

void Stream::workerVector(int index) { runKernel(vectorKernel, index); }

void Stream::runKernel(StreamKernel kernel, int index) {
    // The seam's short pass leaves out the last element.
    const unsigned count = cutShort(index) && elementCount > 0 ? elementCount - 1 : elementCount;
    if (kernel != nullptr) kernel(a[index], b[index], c[index], count);
}

float* Stream::written(int index) const {
    switch (parameters->type) {
        case kStreamScale: return b[index];
        case kStreamTriad: return a[index];
        default: return c[index];
    }
}

// Written out rather than computed from the fills: a changed fill or factor must show.
float Stream::writtenValue() const {
    switch (parameters->type) {
        case kStreamCopy: return 1.0f;
        case kStreamScale: return 15.0f;
        case kStreamAdd: return 3.0f;
        default: return 17.0f;
    }
}

void Stream::verify(std::vector<WrongResult>* wrong) {
    const float value = writtenValue();
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < threadCount; ++i) checkEveryWord(i, written(i), elementCount, bits, wrong);
}

void Stream::spoilOutput(int index) {
    if (elementCount > 0) flipBit(written(index), 2 * elementCount);
}

double Stream::computeResult(double elapsed) {
    const unsigned bytesPerPass = 4u * static_cast<unsigned>(threadCount) * elementCount;
    const std::uint64_t bytes = bytesPerElementFactor(parameters->type) * bytesPerPass;
    return static_cast<double>(bytes) / elapsed;
}

}  // namespace zephyrant
