// On aarch64: the probe reports NEON and the vector instances get the NEON kernels.
#include <gtest/gtest.h>

#include "benchmark/dot_product_kernels.h"
#include "benchmark/stream_kernels.h"
#include "framework/instruction_set.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

TEST(InstructionSetAarch64, ProbeReportsNeon) {
    ASSERT_EQ(availableInstructionSets(), std::vector<InstructionSet>{InstructionSet::kNEON});
    EXPECT_EQ(bestInstructionSet(), InstructionSet::kNEON);
    EXPECT_STREQ(instructionSetName(bestInstructionSet()), "NEON");
    EXPECT_EQ(systemMetricInteger(kSimd), 1u);
}

// The workloads take best() of these sets when they are constructed.
TEST(InstructionSetAarch64, VectorInstancesUseTheNeonKernels) {
    EXPECT_EQ(dotProductKernels().best(), &dotProductNEON);
    for (BenchmarkType type : {kStreamCopy, kStreamScale, kStreamAdd, kStreamTriad}) {
        const StreamKernel neon = streamKernelNeon(type);
        ASSERT_NE(neon, nullptr) << type;
        EXPECT_EQ(vectorStreamKernels(type).best(), neon) << type;
    }
}

}  // namespace
}  // namespace zephyrant
