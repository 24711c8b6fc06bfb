// memset and memcpy on the workload's buffers, and the rate.
#include "benchmark/memory_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace zephyrant {
namespace {

// Filling the target with 0x5A first means any byte the kStdlibWrite worker does not clear stays
// nonzero, and the failure message prints its index.
TEST(MemoryLibraryTest, WriteLeavesEveryByteZero) {
    const Benchmark::Parameters parameters = {kStdlibWrite, false, false};
    // 4099 is odd, so the buffer does not end on a word boundary and its last few bytes are
    // checked too.
    const unsigned size = 4099;
    MemoryLibrary library(&parameters, size);
    std::memset(library.target(0), 0x5A, size);
    library.worker(0);
    for (unsigned i = 0; i < size; ++i) ASSERT_EQ(0, library.target(0)[i]) << i;
}

TEST(MemoryLibraryTest, CopyLeavesTargetEqualToSource) {
    const Benchmark::Parameters parameters = {kStdlibCopy, false, false};
    const unsigned size = 4099;
    MemoryLibrary library(&parameters, size);
    // The value i * 7 + 1 cut to a char varies from byte to byte, so a shifted or repeated copy
    // would not match by chance; the target is zeroed so that uncopied bytes differ.
    for (unsigned i = 0; i < size; ++i) library.source(0)[i] = static_cast<char>(i * 7 + 1);
    std::memset(library.target(0), 0, size);
    library.worker(0);
    EXPECT_EQ(0, std::memcmp(library.source(0), library.target(0), size));
}

TEST(MemoryLibraryTest, RateCountsTheBlockOnce) {
    const Benchmark::Parameters parameters = {kStdlibCopy, false, false};
    std::unique_ptr<Benchmark> library(MemoryLibrary::factory(&parameters));
    // 134217728 bytes/s at 0.5 s is 67108864 bytes (64 MiB) per run divided by 0.5: the copied
    // block is counted once, not once for the read and once for the write.
    EXPECT_DOUBLE_EQ(134217728.0, library->computeResult(0.5));
    EXPECT_EQ(kBytesPerSecond, library->units());
}

}  // namespace
}  // namespace zephyrant
