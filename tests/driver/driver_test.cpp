// The suite driver over stand-in workloads, observed through a recording filter.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "driver/baseline.h"
#include "driver/zephyrant_driver.h"

namespace zephyrant {
namespace {

// Records every filter call as one line of text.
class RecordingFilter : public OutputFilter {
public:
    // The default six significant digits of stream formatting make 1/42 print as 0.0238095, the
    // text the order test expects.
    void progress(float fraction) override {
        std::ostringstream text;
        text << "progress " << fraction;
        calls.push_back(text.str());
    }
    void startZephyrant(DocZephyrant*) override { calls.push_back("startZephyrant"); }
    void finishZephyrant(DocZephyrant*) override { calls.push_back("finishZephyrant"); }
    void startSection(const std::string& name) override { calls.push_back("startSection " + name); }
    void finishSection(DocSection* section) override {
        calls.push_back("finishSection " + section->name);
    }
    void startBenchmark(const std::string& name) override {
        calls.push_back("startBenchmark " + name);
    }
    void finishBenchmark(DocBenchmark* benchmark) override {
        calls.push_back("finishBenchmark " + benchmark->name);
    }

    std::vector<std::string> calls;
};

// Rate = the instance's reference rate times `rateFactor`, so every score is known in advance.
double rateFactor = 1.0;
// Counts factory calls across a test; SetUp resets it because it is shared by every test.
int instancesCreated = 0;

class ReferenceWorkload : public Benchmark {
public:
    explicit ReferenceWorkload(const Parameters* parameters) : Benchmark(parameters) {}
    static Benchmark* factory(const Parameters* parameters) {
        ++instancesCreated;
        return new ReferenceWorkload(parameters);
    }
    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override {}
    void worker(int) override {}
    // Every instance reports its own reference rate times rateFactor, so each score is 1000 ×
    // rateFactor. An instance with no baseline row reports 0.
    double computeResult(double) override {
        return getBaseline(parameters->type, threadCount > 1, parameters->simd) * rateFactor;
    }
};

Factory referenceFactories(BenchmarkType type) {
    // Only codes the catalogue can name get a workload, so unknown codes produce no instance.
    return Catalogue::benchmark_name(type) == "Unknown Benchmark" ? nullptr
                                                                 : &ReferenceWorkload::factory;
}

class DriverTest : public testing::Test {
protected:
    void SetUp() override {
        rateFactor = 1.0;
        instancesCreated = 0;
        driver.setFactoryLookup(&referenceFactories);
        // Without SIMD support the vector instances are skipped, leaving 33 of the 39.
        driver.setSimdSupported(false);
        // Runs of a few microseconds are mostly thread start-up: never settled, so measured again.
        driver.setRemeasure(false);
    }

    RecordingFilter filter;
    ZephyrantDriver driver{&filter};
};

std::vector<int> resultCounts(const DocZephyrant& document) {
    std::vector<int> counts;
    for (const auto& section : document.sections) {
        int count = 0;
        for (const auto& benchmark : section->benchmarks) {
            count += static_cast<int>(benchmark->results.size());
        }
        counts.push_back(count);
    }
    return counts;
}

// Without vector support: 33 instances, all at the reference rate, so every score is 1000.
TEST_F(DriverTest, FullRunAtTheReferenceRateScoresOneThousand) {
    // The result counts per section are 12 + 12 + 5 + 4 = 33. Metrics::kAttached is what fills the
    // 21 metrics checked below.
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kAttached, Instances::kAll);
    EXPECT_EQ((std::vector<int>{12, 12, 5, 4}), resultCounts(*document));
    EXPECT_EQ(33, instancesCreated);
    EXPECT_EQ(21u, document->metrics.size());
    EXPECT_EQ(1000, document->score);
    EXPECT_GT(document->elapsed, 0.0);
    for (const auto& section : document->sections) {
        EXPECT_EQ(1000, section->score);
        EXPECT_EQ(10, section->percent);
    }
    const DocBenchmark* blowfish = document->sections.front()->benchmarks.front().get();
    EXPECT_EQ(kBlowfish, blowfish->id);
    EXPECT_EQ("Blowfish", blowfish->name);
    EXPECT_EQ(kBytesPerSecond, blowfish->units);
    const DocResult* single = blowfish->results.front().get();
    EXPECT_EQ(1, single->threads);
    EXPECT_FALSE(single->simd);
    EXPECT_EQ(46058389.3, single->result);
    // The expected text is 46058389.3 bytes per second divided by 1024 × 1024, which is about
    // 43.92, shown with one decimal.
    EXPECT_EQ("43.9 MB/sec", single->comment);
    EXPECT_EQ(1000, single->score);
    EXPECT_EQ(10, single->percent);
}

// With vector support the dot product and stream vector instances join: 39 instances.
TEST_F(DriverTest, VectorInstancesRunWhereSimdIsSupported) {
    driver.setSimdSupported(true);
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kLeftOut, Instances::kAll);
    // Compared with the scalar run, SIMD adds 2 floating-point and 4 stream instances: 12 + 14 + 5
    // + 8 = 39.
    EXPECT_EQ((std::vector<int>{12, 14, 5, 8}), resultCounts(*document));
    EXPECT_EQ(39, instancesCreated);
    EXPECT_EQ(1000, document->score);
}

TEST_F(DriverTest, FilterCallsComeInRunOrder) {
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kLeftOut, Instances::kAll);
    const std::vector<std::string>& calls = filter.calls;
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ("startZephyrant", calls[0]);
    EXPECT_EQ("startSection Integer", calls[1]);
    EXPECT_EQ("startBenchmark Blowfish", calls[2]);
    // The expected progress is one step of 1/42 after each instance finishes. Blowfish's two
    // instances give 1/42 and then 2/42 before its finish call.
    EXPECT_EQ("progress 0.0238095", calls[3]);  // 1 / 42
    EXPECT_EQ("progress 0.047619", calls[4]);
    EXPECT_EQ("finishBenchmark Blowfish", calls[5]);
    EXPECT_EQ("startBenchmark Text Compress", calls[6]);
    EXPECT_EQ("finishSection Stream", calls[calls.size() - 2]);
    EXPECT_EQ("finishZephyrant", calls.back());
    // Only 33 instances run, so progress ends at 33/42 and never reaches 1. The last three calls
    // are the last benchmark's finish, the section's finish and the suite's finish.
    EXPECT_EQ("progress 0.785714", calls[calls.size() - 4]);  // 33 / 42, below 1
    EXPECT_TRUE(document->metrics.empty());
}

// Stress form: only the multi-threaded instances; memory and stream benchmarks run nothing.
TEST_F(DriverTest, MultithreadedOnlyRunsTheMultithreadedInstances) {
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kLeftOut, Instances::kMultithreadedOnly);
    // Memory and stream sections run no instance here. The score is 1000 × 0.35 for each of the
    // two sections that do run, giving 700.
    EXPECT_EQ((std::vector<int>{6, 6, 0, 0}), resultCounts(*document));
    for (const auto& section : document->sections) {
        for (const auto& benchmark : section->benchmarks) {
            for (const auto& result : benchmark->results) EXPECT_GE(result->threads, 2);
        }
    }
    EXPECT_EQ(700, document->score);
}

TEST_F(DriverTest, ScoresFollowTheMeasuredRate) {
    rateFactor = 5.0;
    // Mandelbrot runs two instances without SIMD. Each scores 5 × 1000 = 5000, with percent 5000 /
    // 100 = 50.
    const std::unique_ptr<DocBenchmark> benchmark = driver.runSingleBenchmark(kMandelbrot);
    ASSERT_EQ(2u, benchmark->results.size());
    for (const auto& result : benchmark->results) {
        EXPECT_EQ(5000, result->score);
        EXPECT_EQ(50, result->percent);
    }
}

TEST_F(DriverTest, UnknownCodeGivesAnEmptyUnknownBenchmark) {
    for (int code : {999, 0, 106}) {
        filter.calls.clear();
        const std::unique_ptr<DocBenchmark> benchmark = driver.runSingleBenchmark(code);
        EXPECT_EQ("Unknown Benchmark", benchmark->name);
        EXPECT_TRUE(benchmark->results.empty());
        const std::vector<std::string> expected = {"startBenchmark Unknown Benchmark",
                                                   "finishBenchmark Unknown Benchmark"};
        EXPECT_EQ(expected, filter.calls);
    }
    EXPECT_EQ(0, instancesCreated);
    // The catalogue still has 21 entries, so looking up unknown codes added none.
    EXPECT_EQ(21u, Catalogue::instance_map().size());
}

// A workload that is not part of the build is passed over: its benchmark reports no result.
Factory noFactory(BenchmarkType) { return nullptr; }

TEST(DriverWithoutWorkloadsTest, NullFactoriesArePassedOver) {
    RecordingFilter filter;
    ZephyrantDriver driver(&filter);
    driver.setFactoryLookup(&noFactory);
    // The benchmark keeps its catalogue name even though no workload ran. Only its start and
    // finish calls reach the filter.
    const std::unique_ptr<DocBenchmark> benchmark = driver.runSingleBenchmark(kDotProduct);
    EXPECT_TRUE(benchmark->results.empty());
    EXPECT_EQ("Dot Product", benchmark->name);
    EXPECT_EQ(2u, filter.calls.size());
}

TEST_F(DriverTest, CancelBeforeTheRunGivesAnEmptyFinishedDocument) {
    driver.cancel();
    // A cancel issued before the run stops it before any section starts, leaving a document with
    // no sections and a score of 0.
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kAttached, Instances::kAll);
    EXPECT_TRUE(document->sections.empty());
    EXPECT_EQ(0, document->score);
    EXPECT_EQ((std::vector<std::string>{"startZephyrant", "finishZephyrant"}), filter.calls);
}

// The baseline row follows the threads actually used: a multi-threaded memory instance has none.
TEST_F(DriverTest, InstanceWithoutBaselineScoresMinusOne) {
    // No row exists for multi-threaded sequential reads, so the rate is 0. Scoring against the
    // missing baseline gives -1, and the instance posts a single 1/42 progress step.
    const Benchmark::Parameters record = {kReadSequential, true, false};
    const std::unique_ptr<DocResult> result =
        driver.runBenchmarkInstance(std::make_unique<ReferenceWorkload>(&record));
    EXPECT_EQ(-1, result->score);
    EXPECT_EQ(-1, result->percent);
    EXPECT_EQ("0.00 B/sec", result->comment);
    EXPECT_EQ((std::vector<std::string>{"progress 0.0238095"}), filter.calls);
}

}  // namespace
}  // namespace zephyrant
