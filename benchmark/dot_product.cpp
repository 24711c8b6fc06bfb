// The dot product workload and its scalar loop (built without auto-vectorisation).
#include "benchmark/dot_product.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/aligned_memory.h"
#include "framework/output_check.h"

namespace zephyrant {
namespace {

float* newVector(unsigned length) {
    return static_cast<float*>(alignedAlloc(length * sizeof(float), kVectorAlignment));
}

}  // namespace

float dotProductTerm(unsigned j, unsigned length) {
    const float unit = 1.0f / 1024.0f;
    if (j < length / 2) return 2.0f * unit;
    return j == length / 2 ? -unit : -2.0f * unit;
}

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
        inputA[t] = newVector(length);
        inputB[t] = newVector(length);
        for (unsigned j = 0; j < length; ++j) {
            inputA[t][j] = dotProductTerm(j, length) / 2.0f;
            inputB[t][j] = 2.0f;
        }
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

namespace {

// std::atomic<float> gains addition only in C++20; until then a compare-exchange loop adds. Each
// worker adds once, after its kernel, so the loop never sits inside the measured work.
void addTo(std::atomic<float>* total, float amount) {
    float current = total->load();
    while (!total->compare_exchange_weak(current, current + amount)) {
    }
}

}  // namespace

void DotProduct::workerScalar(int index) {
    const unsigned passes = cutShort(index) ? repetitions - 1 : repetitions;
    const float product = dotProductScalar(inputA[index], inputB[index], length, passes);
    workerSums[index] = product;
    addTo(&sum, product);
}

void DotProduct::workerVector(int index) {
    const unsigned passes = cutShort(index) ? repetitions - 1 : repetitions;
    const float product = vectorKernel(inputA[index], inputB[index], length, passes);
    workerSums[index] = product;
    addTo(&sum, product);
}

// The pass's sum in closed form: (length / 2) x 2^-9 - 2^-10 - (length - length / 2 - 1) x 2^-9.
float DotProduct::expectedSum() const {
    if (length == 0) return 0.0f;
    const double half = length / 2, rest = length - length / 2 - 1;
    const double pass = (half * 2.0 - 1.0 - rest * 2.0) / 1024.0;
    return static_cast<float>(pass * repetitions);
}

void DotProduct::poisonOutputs() {
    for (float& sum : workerSums) sum = std::nanf("");
}

void DotProduct::verify(std::vector<WrongResult>* wrong) {
    const float expected = expectedSum();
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
