// The stream kernels: byte counts, results of both forms on every instruction set, alignment.
#include "benchmark/stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "framework/instruction_set.h"

namespace zephyrant {
namespace {

struct KernelCase {
    BenchmarkType type;
    double bytesPerSecond;  // computeResult(1.0) at the factory's size
    char written;           // 'a', 'b' or 'c'
    float expected;         // every written element after reset() and one pass
};

// The values by hand from the fills a = 1, b = 2, c = 5 and the factor 3.

const KernelCase kKernelCases[] = {
    {kStreamCopy, 8388608.0, 'c', 1.0f},
    {kStreamScale, 8388608.0, 'b', 15.0f},
    {kStreamAdd, 12582912.0, 'c', 3.0f},
    {kStreamTriad, 12582912.0, 'a', 17.0f},
};

float* writtenArray(Stream& stream, char name) {
    return name == 'a' ? stream.arrayA(0) : name == 'b' ? stream.arrayB(0) : stream.arrayC(0);
}

TEST(StreamTest, FactoryCountsBytesPerRun) {
    for (const KernelCase& kernel : kKernelCases) {
        const Benchmark::Parameters parameters = {kernel.type, false, false};
        std::unique_ptr<Benchmark> stream(Stream::factory(&parameters));
        EXPECT_DOUBLE_EQ(kernel.bytesPerSecond, stream->computeResult(1.0)) << kernel.type;
    }
}

TEST(StreamTest, ArraysAreSixteenByteAligned) {
    const Benchmark::Parameters parameters = {kStreamAdd, true, false};
    Stream stream(&parameters, 1001);
    for (int i = 0; i < stream.threads(); ++i) {
        for (float* array : {stream.arrayA(i), stream.arrayB(i), stream.arrayC(i)}) {
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(array) % 16);
        }
    }
}

// A full run of eight passes in both forms, at a count that leaves a head and a tail.
TEST(StreamTest, RunLeavesTheExpectedValueInBothForms) {
    const unsigned elements = 4096 + 13;
    for (const KernelCase& kernel : kKernelCases) {
        for (bool simd : {false, true}) {
            const Benchmark::Parameters parameters = {kernel.type, false, simd};
            Stream stream(&parameters, elements);
            stream.run();
            const float* written = writtenArray(stream, kernel.written);
            for (unsigned j = 0; j < elements; ++j) {
                ASSERT_EQ(kernel.expected, written[j])
                    << kernel.type << " simd " << simd << " " << j;
            }
            EXPECT_GT(stream.result()->value, 0.0);
        }
    }
}

TEST(StreamTest, OtherCodesDoNoWorkAndCountNothing) {
    const Benchmark::Parameters parameters = {kDotProduct, false, true};
    Stream stream(&parameters, 64);
    stream.reset();
    stream.worker(0);
    for (unsigned j = 0; j < 64; ++j) ASSERT_EQ(5.0f, stream.arrayC(0)[j]);
    EXPECT_EQ(0.0, stream.computeResult(1.0));
}

// Three arrays of random floats, each starting `shift` floats past a 64-byte boundary.
struct ShiftedArrays {
    ShiftedArrays(unsigned count, unsigned shift) : storage(3, std::vector<float>(count + 32)) {
        std::mt19937 random(count * 31 + shift);
        std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
        for (int k = 0; k < 3; ++k) {
            auto address = reinterpret_cast<std::uintptr_t>(storage[k].data());
            const unsigned toBoundary = (64 - address % 64) % 64 / sizeof(float);
            arrays[k] = storage[k].data() + toBoundary + (shift + 3 * k) % 16;
            for (unsigned j = 0; j <= count; ++j) arrays[k][j] = value(random);
        }
    }
    std::vector<std::vector<float>> storage;
    float* arrays[3];
};

// Every vector kernel the processor runs gives bit for bit the scalar results, at counts and
// offsets that exercise the head, the unrolled body and the tail, and touches nothing else.
TEST(StreamTest, EveryVectorKernelMatchesScalarBitForBit) {
    ASSERT_FALSE(availableInstructionSets().empty());
    for (const KernelCase& kernel : kKernelCases) {
        const KernelSet<StreamKernel> vector = vectorStreamKernels(kernel.type);
        for (InstructionSet set : availableInstructionSets()) {
            StreamKernel vectorKernel = vector.forSet(set);
            ASSERT_NE(nullptr, vectorKernel) << instructionSetName(set);
            for (unsigned count : {0u, 1u, 3u, 17u, 64u, 255u, 1000u}) {
                for (unsigned shift : {0u, 1u, 2u, 5u, 12u}) {
                    ShiftedArrays expected(count, shift), actual(count, shift);
                    scalarStreamKernel(kernel.type)(expected.arrays[0], expected.arrays[1],
                                                    expected.arrays[2], count);
                    vectorKernel(actual.arrays[0], actual.arrays[1], actual.arrays[2], count);
                    for (int k = 0; k < 3; ++k) {
                        // One element past the end checks that nothing beyond the count is written.
                        ASSERT_EQ(0, std::memcmp(expected.arrays[k], actual.arrays[k],
                                                 (count + 1) * sizeof(float)))
                            << kernel.type << " " << instructionSetName(set) << " count " << count
                            << " shift " << shift << " array " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace zephyrant
