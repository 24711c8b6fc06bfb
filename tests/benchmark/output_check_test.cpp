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
    std::set<BenchmarkType> inTable;
    for (const Form& form : kForms) inTable.insert(form.type);
    for (const auto& entry : Catalogue::instance_map()) {
        EXPECT_EQ(1u, inTable.count(entry.first)) << Catalogue::benchmark_name(entry.first);
        for (const Benchmark::Parameters& record : entry.second) {
            bool listed = false;
            for (const Form& form : kForms)
                listed = listed || (form.type == entry.first && form.simd == record.simd);
            EXPECT_TRUE(listed) << Catalogue::benchmark_name(entry.first)
                                << (record.simd ? " vector" : " scalar");
        }
    }
}

// Several workers each, so that the check is seen to look at every worker, not only the first.
TEST(OutputCheckTest, EveryWorkloadCatchesOneSpoiledWorker) {
    for (const Form& form : kForms) {
        const std::string name =
            Catalogue::benchmark_name(form.type) + (form.simd ? " vector" : " scalar");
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

// The seam acts inside run(), after the chosen timed run; the instance stops there and reports
// no rate. The next run without it is right again and has its rates.
TEST(OutputCheckTest, RunChecksEveryTimedRunThroughTheSeam) {
    const Benchmark::Parameters parameters = {kBlowfish, true, false};
    Blowfish blowfish(&parameters, 64);
    injectFaultForTests(kBlowfish, 1, 4, InjectedFault::kWrongOutput);
    blowfish.run();
    injectFaultForTests(kNoBenchmark, 0, -1, InjectedFault::kNone);
    ASSERT_EQ(1u, blowfish.wrongResults().size());
    EXPECT_EQ(1, blowfish.wrongResults()[0].worker);
    EXPECT_EQ(5, blowfish.wrongResults()[0].run);
    EXPECT_EQ(0.0, blowfish.result()->value);
    for (double rate : blowfish.result()->runRates) EXPECT_EQ(0.0, rate);
    blowfish.run();
    EXPECT_TRUE(blowfish.wrongResults().empty());
    EXPECT_GT(blowfish.result()->value, 0.0);
    for (double rate : blowfish.result()->runRates) EXPECT_GT(rate, 0.0);
}

// Every workload in every form, every fault the seam makes (a spoiled output; a worker that leaves
// its last unit of work, or part of a library call, undone), in a run that is neither the first
// nor the last: the check after that run names the worker, and the instance has no rate. One
// worker each: the multi-threaded forms share the code, and the test above covers every worker.
TEST(OutputCheckTest, EveryWorkloadCatchesEveryInjectedFaultInAMiddleRun) {
    const int run = 2;
    for (const Form& form : kForms) {
        const std::string name =
            Catalogue::benchmark_name(form.type) + (form.simd ? " vector" : " scalar");
        const Benchmark::Parameters parameters = {form.type, false, form.simd};
        const Factory factory = Metadata::benchmark_factory(form.type);
        for (InjectedFault fault : {InjectedFault::kWrongOutput, InjectedFault::kSkippedWork}) {
            std::unique_ptr<Benchmark> benchmark(factory(&parameters));
            injectFaultForTests(form.type, 0, run, fault);
            benchmark->run();
            injectFaultForTests(kNoBenchmark, 0, -1, InjectedFault::kNone);
            const std::string label = name + (fault == InjectedFault::kSkippedWork ? " skipped" : " wrong");
            EXPECT_EQ(1u, benchmark->wrongResults().size()) << label;
            if (benchmark->wrongResults().empty()) continue;
            EXPECT_EQ(run + 1, benchmark->wrongResults()[0].run) << label;
            EXPECT_EQ(0.0, benchmark->result()->value) << label;
        }
    }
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
