// Every workload's check of its workers' outputs: silent on a right run, and naming the worker
// whose output was spoiled through the test seam.
#include "framework/output_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "benchmark/blowfish.h"
#include "driver/metadata.h"

namespace zephyrant {
namespace {

struct Form {
    BenchmarkType type;
    bool simd;
};

// Every benchmark of the catalogue, in each of its forms (scalar and vector where it has both).
const Form kForms[] = {
    {kBlowfish, false},        {kTextCompress, false},    {kTextDecompress, false},
    {kImageCompress, false},   {kImageDecompress, false}, {kLua, false},
    {kMandelbrot, false},      {kDotProduct, false},      {kDotProduct, true},
    {kLUDecomposition, false}, {kPrimalityTest, false},   {kSharpenImage, false},
    {kBlurImage, false},       {kReadSequential, false},  {kWriteSequential, false},
    {kStdlibAllocate, false},  {kStdlibWrite, false},     {kStdlibCopy, false},
    {kStreamCopy, false},      {kStreamCopy, true},       {kStreamScale, false},
    {kStreamScale, true},      {kStreamAdd, false},       {kStreamAdd, true},
    {kStreamTriad, false},     {kStreamTriad, true},
};

// One timed run's work without the timing: what the check sees after run().
void runOnce(Benchmark* benchmark) {
    benchmark->reset();
    for (int i = 0; i < benchmark->threads(); ++i) benchmark->worker(i);
}

std::vector<WrongResult> check(Benchmark* benchmark) {
    std::vector<WrongResult> wrong;
    benchmark->verify(&wrong);
    return wrong;
}

TEST(OutputCheckTest, TheTableCoversTheCatalogue) {
    initialize_benchmark_section_data();
    std::set<BenchmarkType> inTable;
    for (const Form& form : kForms) inTable.insert(form.type);
    for (const auto& entry : benchmark_parameter_map) {
        EXPECT_EQ(1u, inTable.count(entry.first)) << Metadata::benchmark_name(entry.first);
        for (const Benchmark::Parameters& record : entry.second) {
            bool listed = false;
            for (const Form& form : kForms)
                listed = listed || (form.type == entry.first && form.simd == record.simd);
            EXPECT_TRUE(listed) << Metadata::benchmark_name(entry.first)
                                << (record.simd ? " vector" : " scalar");
        }
    }
}

// Several workers each, so that the check is seen to look at every worker, not only the first.
TEST(OutputCheckTest, EveryWorkloadCatchesOneSpoiledWorker) {
    for (const Form& form : kForms) {
        const std::string name =
            Metadata::benchmark_name(form.type) + (form.simd ? " vector" : " scalar");
        const Benchmark::Parameters parameters = {form.type, true, form.simd};
        const Factory factory = Metadata::benchmark_factory(form.type);
        ASSERT_NE(nullptr, factory) << name;
        std::unique_ptr<Benchmark> benchmark(factory(&parameters));
        ASSERT_GE(benchmark->threads(), 2) << name;
        runOnce(benchmark.get());
        const std::vector<WrongResult> right = check(benchmark.get());
        EXPECT_TRUE(right.empty()) << name << ": worker " << right.front().worker << " expected "
                                   << right.front().expected << ", got " << right.front().got;

        const int spoiled = benchmark->threads() - 1;
        benchmark->spoilOutput(spoiled);
        const std::vector<WrongResult> wrong = check(benchmark.get());
        ASSERT_EQ(1u, wrong.size()) << name;
        EXPECT_EQ(spoiled, wrong[0].worker) << name;
        EXPECT_NE(wrong[0].expected, wrong[0].got) << name;
        EXPECT_FALSE(wrong[0].expected.empty() || wrong[0].got.empty()) << name;
    }
}

// The seam acts inside run(), after the timed runs; the next run without it is right again.
TEST(OutputCheckTest, RunChecksAfterTheTimedRunsThroughTheSeam) {
    const Benchmark::Parameters parameters = {kBlowfish, true, false};
    Blowfish blowfish(&parameters, 64);
    spoilWorkerOutputForTests(kBlowfish, 1);
    blowfish.run();
    spoilWorkerOutputForTests(kNoBenchmark, 0);
    ASSERT_EQ(1u, blowfish.wrongResults().size());
    EXPECT_EQ(1, blowfish.wrongResults()[0].worker);
    EXPECT_GT(blowfish.result()->value, 0.0);  // the rate is still measured and reported
    blowfish.run();
    EXPECT_TRUE(blowfish.wrongResults().empty());
}

// Digest values from Python: the FNV-1a reference vectors.
TEST(OutputCheckTest, HelpersFindTheFirstDifference) {
    EXPECT_EQ(0xcbf29ce484222325ULL, fnv1a64("", 0));
    EXPECT_EQ(0xaf63dc4c8601ec8cULL, fnv1a64("a", 1));
    const unsigned char expected[] = {1, 2, 3, 4};
    const unsigned char got[] = {1, 2, 7, 4};
    std::vector<WrongResult> wrong;
    EXPECT_TRUE(checkSameBytes(0, expected, expected, 4, &wrong));
    EXPECT_FALSE(checkSameBytes(3, expected, got, 4, &wrong));
    ASSERT_EQ(1u, wrong.size());
    EXPECT_EQ(3, wrong[0].worker);
    EXPECT_EQ("byte 2 = 0x3", wrong[0].expected);
    EXPECT_EQ("byte 2 = 0x7", wrong[0].got);
    const unsigned words[] = {5, 5, 5, 6};
    EXPECT_TRUE(checkEveryWord(0, words, 3, 5, &wrong));
    EXPECT_FALSE(checkEveryWord(1, words, 4, 5, &wrong));
    EXPECT_EQ("word 3 = 0x6", wrong.back().got);
}

}  // namespace
}  // namespace zephyrant
