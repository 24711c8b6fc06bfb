// Sequential read and write: sizes, the read sum, the write loop, the rate.
#include "benchmark/memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zephyrant {
namespace {

const Benchmark::Parameters kRead = {kReadSequential, false, false};
const Benchmark::Parameters kWrite = {kWriteSequential, false, false};

TEST(MemoryTest, FactoryMovesSixtyFourMebibytesPerRun) {
    std::unique_ptr<Benchmark> memory(Memory::factory(&kRead));
    EXPECT_EQ(1, memory->threads());
    EXPECT_DOUBLE_EQ(67108864.0, memory->computeResult(1.0));
    EXPECT_DOUBLE_EQ(134217728.0, memory->computeResult(0.5));
    EXPECT_EQ(kBytesPerSecond, memory->units());
}

// Each loop sums afresh: what an earlier loop reached is not carried into the next.
TEST(MemoryTest, ReadLoopAddsEveryWordModuloTwoToThe32) {
    Memory memory(&kRead, 8);
    const unsigned values[8] = {1, 2, 3, 0xFFFFFFF0u, 5, 6, 7, 0x80000000u};
    for (int i = 0; i < 8; ++i) memory.buffer(0)[i] = values[i];
    memory.worker(0);
    const unsigned once = 1u + 2 + 3 + 0xFFFFFFF0u + 5 + 6 + 7 + 0x80000000u;
    EXPECT_EQ(once, memory.sum());
    memory.worker(0);
    EXPECT_EQ(once, memory.sum());
}

// The sums from Python's exact integers: sum(range(1, n + 1)) % 2**32.
TEST(MemoryTest, PatternSumMatchesExactIntegersAndNoShorterPrefix) {
    EXPECT_EQ(8388608u, expectedReadSum(16777216));  // the factory's size
    EXPECT_EQ(15u, expectedReadSum(5));
    EXPECT_EQ(2147516416u, expectedReadSum(65536));
    // Every prefix a loop of fours cut short could reach differs from the whole: a small size
    // checked outright.
    const unsigned words = 4096;
    unsigned prefix = 0;
    for (unsigned m = 0; m < words; ++m) {
        if (m % 4 == 0) {
            ASSERT_NE(expectedReadSum(words), prefix) << m;
        }
        prefix += m + 1;
    }
    EXPECT_EQ(expectedReadSum(words), prefix);
}

// The constructor's pattern and a run of the factory's instance satisfy the check; the read of
// the first half only does not.
TEST(MemoryTest, ReadOfHalfTheBufferFailsTheCheck) {
    Memory memory(&kRead, 1024);
    for (unsigned i = 0; i < 1024; ++i) ASSERT_EQ(i + 1, memory.buffer(0)[i]);
    memory.worker(0);
    std::vector<WrongResult> wrong;
    memory.verify(&wrong);
    EXPECT_TRUE(wrong.empty());
    Memory half(&kRead, 512);
    for (unsigned i = 0; i < 512; ++i) half.buffer(0)[i] = i + 1;
    half.worker(0);
    EXPECT_NE(expectedReadSum(1024), half.sum());
}

// With a count that is not a multiple of four the last group reads into the three spare words,
// which the constructor zeroed.
TEST(MemoryTest, ReadLoopEndsInTheSpareWords) {
    Memory memory(&kRead, 5);
    for (int i = 0; i < 5; ++i) memory.buffer(0)[i] = 10u + i;
    memory.worker(0);
    EXPECT_EQ(10u + 11 + 12 + 13 + 14, memory.sum());
}

// Each run stores a value of its own, 1 in the first, 2 in the second, so that a skipped word
// keeps the previous run's value and fails the check.
TEST(MemoryTest, WriteLoopStoresTheRunsValueInEveryWordAndNoFurther) {
    const unsigned words = 1001;
    Memory memory(&kWrite, words);
    for (unsigned i = 0; i < words + 3; ++i) memory.buffer(0)[i] = 0xA5A5A5A5u;
    for (unsigned run = 1; run <= 2; ++run) {
        memory.reset();
        memory.worker(0);
        for (unsigned i = 0; i < words; ++i) ASSERT_EQ(run, memory.buffer(0)[i]) << i;
        EXPECT_EQ(0xA5A5A5A5u, memory.buffer(0)[words]);
    }
    memory.reset();
    std::vector<WrongResult> wrong;
    memory.verify(&wrong);
    ASSERT_EQ(1u, wrong.size());
    EXPECT_EQ("word 0 = 0x2", wrong[0].got);
}

TEST(MemoryTest, ZeroWordsDoNothingAndRateZero) {
    Memory reader(&kRead, 0);
    reader.buffer(0)[0] = 9;
    reader.worker(0);
    EXPECT_EQ(0u, reader.sum());
    EXPECT_EQ(0.0, reader.computeResult(0.25));
}

TEST(MemoryTest, OtherCodesDoNoWork) {
    const Benchmark::Parameters other = {kStdlibWrite, false, false};
    Memory memory(&other, 4);
    memory.buffer(0)[0] = 7;
    memory.worker(0);
    EXPECT_EQ(7u, memory.buffer(0)[0]);
    EXPECT_EQ(0u, memory.sum());
}

TEST(MemoryTest, FullSizeRunsFillTheResult) {
    for (const Benchmark::Parameters* parameters : {&kRead, &kWrite}) {
        std::unique_ptr<Benchmark> memory(Memory::factory(parameters));
        memory->run();
        EXPECT_GT(memory->result()->value, 0.0);
        EXPECT_EQ(1, memory->result()->threads);
    }
}

}  // namespace
}  // namespace zephyrant
