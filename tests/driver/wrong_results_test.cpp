// The driver's report of wrong outputs: one line per wrong worker with the instance's form, the
// pass number in the endless modes, and the endless modes' closing summary.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "driver/zephyrant_driver.h"
#include "output/quiet_output.h"

namespace zephyrant {
namespace {

// A workload that does nothing and whose workers are right unless the test seam spoils one.
class CheckedWorkload : public SIMDBenchmark {
public:
    explicit CheckedWorkload(const Parameters* parameters)
        : SIMDBenchmark(parameters), spoiled(threadCount, false) {}
    static Benchmark* factory(const Parameters* parameters) {
        return new CheckedWorkload(parameters);
    }
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void workerScalar(int) override {}
    void workerVector(int) override {}
    double computeResult(double) override { return 1000.0; }
    void verify(std::vector<WrongResult>* wrong) override {
        for (int i = 0; i < threadCount; ++i) {
            if (spoiled[i]) wrong->push_back({i, "right", "spoiled"});
        }
    }
    void spoilOutput(int index) override { spoiled[index] = true; }

private:
    std::vector<bool> spoiled;
};

Factory checkedFactories(BenchmarkType) { return &CheckedWorkload::factory; }

// Cancels the driver after the given number of endless-mode passes.
class PassCounter : public QuietOutput {
public:
    void stressResult(const std::vector<int>&, double) override { count(); }
    void loopResult(const std::vector<int>&, double) override { count(); }
    ZephyrantDriver* driver = nullptr;
    int passes = 1;

private:
    void count() {
        if (--passes == 0) driver->cancel();
    }
};

// Standard error while the fixture lives, and the seam switched off again afterwards.
class WrongResultsTest : public testing::Test {
protected:
    WrongResultsTest() : saved(std::cerr.rdbuf(captured.rdbuf())) {}
    ~WrongResultsTest() override {
        std::cerr.rdbuf(saved);
        spoilWorkerOutputForTests(kNoBenchmark, 0);
    }

    std::string threads() const { return std::to_string(workerThreadCount(true)) + " threads"; }

    std::ostringstream captured;
    std::streambuf* saved;
};

TEST_F(WrongResultsTest, RightRunReportsNothing) {
    QuietOutput filter;
    ZephyrantDriver driver(&filter);
    driver.setFactoryLookup(&checkedFactories);
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kLeftOut, Instances::kAll);
    EXPECT_EQ(0, driver.wrongResults());
    EXPECT_EQ("", captured.str());
}

// Worker 1 exists only in the multi-threaded instances: the scalar and the vector one here.
TEST_F(WrongResultsTest, EachWrongWorkerIsOneLineNamingBenchmarkFormAndWorker) {
    QuietOutput filter;
    ZephyrantDriver driver(&filter);
    driver.setFactoryLookup(&checkedFactories);
    driver.setSimdSupported(true);
    spoilWorkerOutputForTests(kDotProduct, 1);
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kLeftOut, Instances::kAll);
    EXPECT_EQ(2, driver.wrongResults());
    EXPECT_EQ("zephyrant: wrong result in Dot Product (" + threads() +
                  ", scalar), worker 1, timed run 1: expected right, got spoiled.\n"
                  "zephyrant: wrong result in Dot Product (" +
                  threads() + ", vector), worker 1, timed run 1: expected right, got spoiled.\n",
              captured.str());
    // The wrong instances stay in the document, with no rate and no score; the others keep theirs.
    EXPECT_EQ(4u, document->sections.size());
    int wrongInstances = 0;
    for (const auto& section : document->sections) {
        for (const auto& benchmark : section->benchmarks) {
            for (const auto& result : benchmark->results) {
                const bool wrong = benchmark->id == kDotProduct && result->threads > 1;
                wrongInstances += wrong ? 1 : 0;
                EXPECT_EQ(wrong, result->result == 0.0) << benchmark->name << result->threads;
                if (wrong) {
                    EXPECT_EQ(0, result->score);
                }
            }
        }
    }
    EXPECT_EQ(2, wrongInstances);
}

TEST_F(WrongResultsTest, StressModeNamesThePassAndSumsUpAtTheEnd) {
    PassCounter filter;
    ZephyrantDriver driver(&filter);
    filter.driver = &driver;
    filter.passes = 3;
    driver.setFactoryLookup(&checkedFactories);
    driver.setSimdSupported(false);
    spoilWorkerOutputForTests(kLua, 0);
    std::streambuf* out = std::cout.rdbuf(nullptr);  // the score lines
    driver.runStressBenchmarks();
    std::cout.rdbuf(out);
    std::cout.clear();
    std::string expected;
    for (int pass = 1; pass <= 3; ++pass) {
        expected += "zephyrant: pass " + std::to_string(pass) + ": wrong result in Lua (" +
                    threads() + ", scalar), worker 0, timed run 1: expected right, got spoiled.\n";
    }
    expected += "zephyrant: 3 wrong results in 3 passes.\n";
    EXPECT_EQ(expected, captured.str());
    EXPECT_EQ(3, driver.wrongResults());
}

TEST_F(WrongResultsTest, LoopModeWithoutWrongResultsSaysSo) {
    PassCounter filter;
    ZephyrantDriver driver(&filter);
    filter.driver = &driver;
    driver.setFactoryLookup(&checkedFactories);
    driver.runLoopBenchmarks();
    EXPECT_EQ("zephyrant: 0 wrong results in 1 pass.\n", captured.str());
    EXPECT_EQ(0, driver.wrongResults());
}

}  // namespace
}  // namespace zephyrant
