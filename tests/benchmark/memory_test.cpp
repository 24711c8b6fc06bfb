// Sequential read and write: sizes, the read sum, the write loop, the rate.
#include "benchmark/memory.h"

#include <gtest/gtest.h>

#include <memory>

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

TEST(MemoryTest, ReadLoopAddsEveryWordModuloTwoToThe32) {
    Memory memory(&kRead, 8);
    const unsigned values[8] = {1, 2, 3, 0xFFFFFFF0u, 5, 6, 7, 0x80000000u};
    for (int i = 0; i < 8; ++i) memory.buffer(0)[i] = values[i];
    memory.worker(0);
    const unsigned once = 1u + 2 + 3 + 0xFFFFFFF0u + 5 + 6 + 7 + 0x80000000u;
    EXPECT_EQ(once, memory.sum());
    memory.worker(0);
    EXPECT_EQ(once + once, memory.sum());
}

// With a count that is not a multiple of four the last group reads into the three spare words,
// which the constructor zeroed.
TEST(MemoryTest, ReadLoopEndsInTheSpareWords) {
    Memory memory(&kRead, 5);
    for (int i = 0; i < 5; ++i) memory.buffer(0)[i] = 10u + i;
    memory.worker(0);
    EXPECT_EQ(10u + 11 + 12 + 13 + 14, memory.sum());
}

TEST(MemoryTest, WriteLoopStoresZeroInEveryWordAndNoFurther) {
    const unsigned words = 1001;
    Memory memory(&kWrite, words);
    for (unsigned i = 0; i < words + 3; ++i) memory.buffer(0)[i] = 0xA5A5A5A5u;
    memory.worker(0);
    for (unsigned i = 0; i < words; ++i) ASSERT_EQ(0u, memory.buffer(0)[i]) << i;
    EXPECT_EQ(0xA5A5A5A5u, memory.buffer(0)[words]);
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
