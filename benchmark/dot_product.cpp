// The dot product workload and its scalar loop (built without auto-vectorisation).
#include "benchmark/dot_product.h"

#include "framework/aligned_memory.h"

namespace zephyrant {
namespace {

float* filledVector(unsigned length, float value) {
    float* vector = static_cast<float*>(alignedAlloc(length * sizeof(float), kVectorAlignment));
    for (unsigned j = 0; j < length; ++j) vector[j] = value;
    return vector;
}

}  // namespace

float dotProductScalar(const float* a, const float* b, unsigned length, unsigned repetitions) {
    float s = 0.0f;
    for (unsigned pass = 0; pass < repetitions; ++pass) {
        for (unsigned j = 0; j < length; ++j) s = s + a[j] * b[j];
    }
    return s;
}

Benchmark* DotProduct::factory(const Parameters* parameters) {
    return new DotProduct(parameters, 1024, 50000);
}

DotProduct::DotProduct(const Parameters* parameters, unsigned length, unsigned repetitions)
    : SIMDBenchmark(parameters),
      length(length),
      repetitions(repetitions),
      inputA(new float*[threadCount]),
      inputB(new float*[threadCount]),
      vectorKernel(dotProductKernels().best()) {
    for (int t = 0; t < threadCount; ++t) {
        inputA[t] = filledVector(length, 2.0f);
        inputB[t] = filledVector(length, 4.0f);
    }
    if (!vectorKernel) vectorKernel = &dotProductScalar;  // no vector kernel for this processor
}

DotProduct::~DotProduct() {
    for (int t = 0; t < threadCount; ++t) {
        alignedFree(inputA[t]);
        alignedFree(inputB[t]);
    }
    delete[] inputA;
    delete[] inputB;
}

void DotProduct::workerScalar(int index) {
    sum += dotProductScalar(inputA[index], inputB[index], length, repetitions);
}

void DotProduct::workerVector(int index) {
    sum += vectorKernel(inputA[index], inputB[index], length, repetitions);
}

double DotProduct::computeResult(double elapsed) {
    const unsigned long long operations =
        2ULL * static_cast<unsigned long long>(threadCount) * repetitions * length;
    return static_cast<double>(operations) / elapsed;
}

}  // namespace zephyrant
