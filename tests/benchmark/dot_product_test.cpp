// The dot product workload: its count, and every available vector kernel against the scalar loop.
#include "benchmark/dot_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace zephyrant {
namespace {

// Accumulates in double so that it serves as a reference less rounded than either float kernel.
double referenceDot(const float* a, const float* b, unsigned length) {
    double sum = 0.0;
    for (unsigned j = 0; j < length; ++j) sum += static_cast<double>(a[j]) * b[j];
    return sum;
}

TEST(DotProductTest, RunCountsTwoOperationsPerElementPerWorker) {
    const Benchmark::Parameters parameters = {kDotProduct, false, false};
    DotProduct product(&parameters, 1024, 50000);
    // 2 operations x 1,024 elements x 50,000 repetitions for one worker; a quarter of a second
    // gives four times the rate.
    EXPECT_EQ(102400000.0, product.computeResult(1.0));
    EXPECT_EQ(102400000.0 * 4, product.computeResult(0.25));
}

TEST(DotProductTest, BothFormsComputeTheSameSums) {
    for (bool simd : {false, true}) {
        const Benchmark::Parameters parameters = {kDotProduct, true, simd};
        DotProduct product(&parameters, 1000, 10);
        // Clears the running total before the workers are called one by one on this thread.
        product.reset();
        for (int index = 0; index < product.threads(); ++index) product.worker(index);
        // Each pass of 1,000 terms sums to 2^-10 exactly: 500 x 2^-9 - 2^-10 - 499 x 2^-9.
        EXPECT_EQ(10.0f / 1024.0f * product.threads(), product.total())
            << (simd ? "vector" : "scalar");
    }
}

TEST(DotProductTest, EmptyWorkAddsZero) {
    const Benchmark::Parameters parameters = {kDotProduct, false, false};
    // Zero elements and zero repetitions are both expected to add nothing through either path.
    DotProduct noElements(&parameters, 0, 5), noRepetitions(&parameters, 1024, 0);
    for (DotProduct* product : {&noElements, &noRepetitions}) {
        product->reset();
        product->workerScalar(0);
        product->workerVector(0);
        EXPECT_EQ(0.0f, product->total());
    }
}

// Random data, lengths that leave partial blocks and partial vectors, and a start off the vector
// alignment exercise every path.
TEST(DotProductTest, EveryAvailableKernelMatchesTheScalarSum) {
    // A fixed seed makes every run draw the same data.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> a(1200), b(1200);
    for (unsigned j = 0; j < a.size(); ++j) {
        a[j] = value(random);
        b[j] = value(random);
    }
    ASSERT_FALSE(availableInstructionSets().empty());
    for (InstructionSet set : availableInstructionSets()) {
        const DotProductKernel kernel = dotProductKernels().forSet(set);
        ASSERT_NE(nullptr, kernel) << instructionSetName(set);
        for (unsigned length : {0u, 1u, 3u, 15u, 17u, 127u, 128u, 129u, 1024u, 1199u}) {
            const float* x = a.data() + 1;
            const float* y = b.data() + 1;
            // The final argument 3 is expected to multiply the one-pass sum, so the reference is
            // three passes.
            const double expected = 3 * referenceDot(x, y, length);
            const float scalar = dotProductScalar(x, y, length, 3);
            const float vector = kernel(x, y, length, 3);
            // Float rounding grows with the number of terms, so the tolerance scales with length:
            // 1,199 terms allow 0.012.
            const double tolerance = 1e-5 * (1 + length);
            EXPECT_NEAR(expected, scalar, tolerance) << "length " << length;
            EXPECT_NEAR(scalar, vector, tolerance) << instructionSetName(set) << " length " << length;
        }
    }
}

}  // namespace
}  // namespace zephyrant
