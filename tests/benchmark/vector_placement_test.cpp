// Where the workloads put the data they stream through: vector arrays on cache lines, the
// sequential loops' buffers on large-page boundaries, a copy source of real, non-zero bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "benchmark/dot_product.h"
#include "benchmark/memory.h"
#include "benchmark/memory_library.h"
#include "benchmark/stream.h"
#include "framework/aligned_memory.h"
#include "framework/large_block.h"

namespace zephyrant {
namespace {

std::uintptr_t address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// A 16-byte start splits a line on every 32- or 64-byte load: the vector rates halve, silently.
TEST(VectorPlacementTest, EveryVectorArrayStartsOnACacheLine) {
    ASSERT_EQ(64u, kVectorAlignment);
    for (bool simd : {false, true}) {
        const Benchmark::Parameters dot = {kDotProduct, true, simd};
        DotProduct product(&dot, 1000, 1);
        const Benchmark::Parameters add = {kStreamAdd, true, simd};
        Stream stream(&add, 1001);
        ASSERT_GE(product.threads(), 2);
        for (int i = 0; i < product.threads(); ++i) {
            EXPECT_EQ(0u, address(product.vectorA(i)) % 64) << i;
            EXPECT_EQ(0u, address(product.vectorB(i)) % 64) << i;
        }
        for (int i = 0; i < stream.threads(); ++i) {
            for (float* array : {stream.arrayA(i), stream.arrayB(i), stream.arrayC(i)}) {
                EXPECT_EQ(0u, address(array) % 64) << i;
            }
        }
    }
}

TEST(VectorPlacementTest, SequentialBuffersStartOnALargePage) {
    for (BenchmarkType type : {kReadSequential, kWriteSequential}) {
        const Benchmark::Parameters parameters = {type, false, false};
        Memory memory(&parameters, 4096 + 5);
        EXPECT_EQ(0u, address(memory.buffer(0)) % kLargeBlockAlignment);
        // Written before any run: the pattern 1, 2, 3, ... and the three spare words 0.
        for (unsigned i = 0; i < 4096 + 5; ++i) ASSERT_EQ(i + 1, memory.buffer(0)[i]) << i;
        for (unsigned i = 4096 + 5; i < 4096 + 5 + 3; ++i) ASSERT_EQ(0u, memory.buffer(0)[i]) << i;
    }
}

// Stream arrays are large blocks too, and written once before any run: the first timed run must
// not be the first pass over new pages.
TEST(VectorPlacementTest, StreamArraysStartOnALargePageAndAreWrittenAtOnce) {
    const Benchmark::Parameters parameters = {kStreamTriad, true, true};
    Stream stream(&parameters, 1001);
    for (int i = 0; i < stream.threads(); ++i) {
        const float values[] = {1.0f, 2.0f, 5.0f};
        float* arrays[] = {stream.arrayA(i), stream.arrayB(i), stream.arrayC(i)};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(0u, address(arrays[k]) % kLargeBlockAlignment) << i << " " << k;
            EXPECT_EQ(values[k], arrays[k][0]);
            EXPECT_EQ(values[k], arrays[k][1000]);
        }
    }
}

// A never-written source is the zero page: the copy would read cache and report 2.5 times the
// machine's bandwidth.
TEST(VectorPlacementTest, CopySourceIsFilledBeforeTheFirstRun) {
    ASSERT_NE(0, MemoryLibrary::kSourceFill);
    const Benchmark::Parameters parameters = {kStdlibCopy, false, false};
    const unsigned size = 3 * 4096 + 7;
    MemoryLibrary library(&parameters, size);
    for (unsigned i = 0; i < size; ++i) {
        ASSERT_EQ(MemoryLibrary::kSourceFill, static_cast<unsigned char>(library.source(0)[i]))
            << i;
    }
    library.run();
    for (unsigned i = 0; i < size; ++i) {
        ASSERT_EQ(MemoryLibrary::kSourceFill, static_cast<unsigned char>(library.target(0)[i]))
            << i;
    }
}

// The target is written before the first run too, with a byte that neither a write nor a copy
// leaves: an instance whose runs never wrote it fails its check.
TEST(VectorPlacementTest, LibraryTargetIsWrittenBeforeTheFirstRun) {
    for (BenchmarkType type : {kStdlibWrite, kStdlibCopy}) {
        const Benchmark::Parameters parameters = {type, false, false};
        const unsigned size = 2 * 4096 + 3;
        MemoryLibrary library(&parameters, size);
        for (unsigned i = 0; i < size; ++i) {
            ASSERT_EQ(MemoryLibrary::kTargetFill, static_cast<unsigned char>(library.target(0)[i]))
                << i;
        }
        std::vector<WrongResult> wrong;
        library.verify(&wrong);
        EXPECT_EQ(1u, wrong.size()) << type;
    }
}

}  // namespace
}  // namespace zephyrant
