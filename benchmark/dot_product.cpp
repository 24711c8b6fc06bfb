// The dot product workload and its scalar loop (built without auto-vectorisation).
#include "benchmark/dot_product.h"

#include <cstring>
#include <string>

#include "framework/aligned_memory.h"
#include "framework/output_check.h"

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
      vectorKernel(dotProductKernels().best()),
      workerSums(threadCount, 0.0f) {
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
    const float product = dotProductScalar(inputA[index], inputB[index], length, repetitions);
    workerSums[index] = product;
    sum += product;
}

void DotProduct::workerVector(int index) {
    const float product = vectorKernel(inputA[index], inputB[index], length, repetitions);
    workerSums[index] = product;
    sum += product;
}

float DotProduct::expectedSum(bool vector) const {
    const unsigned long long terms = static_cast<unsigned long long>(length) * repetitions;
    const unsigned long long lastExact = 1ULL << 24;  // 8 x 2^24 = 2^27
    const bool oneRunningSum = !vector || vectorKernel == &dotProductScalar;
    if (oneRunningSum && terms > lastExact) return 8.0f * static_cast<float>(lastExact);
    return 8.0f * static_cast<float>(terms);
}

void DotProduct::verify(std::vector<WrongResult>* wrong) {
    const float expected = expectedSum(parameters->simd);
    for (int i = 0; i < threadCount; ++i) {
        // Bit for bit: the sums are exact, so any difference is a wrong result.
        if (std::memcmp(&expected, &workerSums[i], sizeof(float)) != 0) {
            wrong->push_back({i, std::to_string(expected), std::to_string(workerSums[i])});
        }
    }
}

void DotProduct::spoilOutput(int index) { flipBit(&workerSums[index], 0); }

double DotProduct::computeResult(double elapsed) {
    const unsigned long long operations =
        2ULL * static_cast<unsigned long long>(threadCount) * repetitions * length;
    return static_cast<double>(operations) / elapsed;
}

}  // namespace zephyrant
