// Loop and stress modes over stand-in workloads: one score per pass, the statistics, the stress
// score line, and a cancel in the middle of a pass.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/baseline.h"
#include "driver/zephyrant_driver.h"
#include "output/console_output.h"
#include "output/quiet_output.h"

namespace zephyrant {
namespace {

// Each pass's rate factor, from the pass number (0, 1, ...): every score is known in advance.
std::vector<double> passFactors;
int passNumber = 0;

class ScaledWorkload : public Benchmark {
public:
    explicit ScaledWorkload(const Parameters* parameters) : Benchmark(parameters) {}
    static Benchmark* factory(const Parameters* parameters) {
        return new ScaledWorkload(parameters);
    }
    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override {}
    void worker(int) override {}
    double computeResult(double) override {
        const double factor = passFactors[passNumber % passFactors.size()];
        return getBaseline(parameters->type, threadCount > 1, parameters->simd) * factor;
    }
};

Factory scaledFactories(BenchmarkType) { return &ScaledWorkload::factory; }

// Stops the driver after `passesToRun` reports, or at the `cancelAtBenchmark`-th benchmark
// (counted over all passes) when that is set; records what the mode hands over.
template <typename Base>
class StoppingFilter : public Base {
public:
    template <typename... Args>
    explicit StoppingFilter(Args&&... args) : Base(std::forward<Args>(args)...) {}

    void finishBenchmark(DocBenchmark* benchmark) override {
        Base::finishBenchmark(benchmark);
        if (++benchmarksFinished == cancelAtBenchmark) driver->cancel();
    }
    void loopResult(const std::vector<int>& scores, double elapsed) override {
        Base::loopResult(scores, elapsed);
        report(scores);
    }
    void stressResult(const std::vector<int>& scores, double elapsed) override {
        Base::stressResult(scores, elapsed);
        report(scores);
    }

    ZephyrantDriver* driver = nullptr;
    int passesToRun = 1;
    int cancelAtBenchmark = -1;
    int benchmarksFinished = 0;
    std::vector<std::vector<int>> reports;

private:
    void report(const std::vector<int>& scores) {
        reports.push_back(scores);
        ++passNumber;
        if (static_cast<int>(reports.size()) == passesToRun) driver->cancel();
    }
};

// The elapsed seconds depend on the machine; the tests compare everything else.
std::string withoutSeconds(const std::string& text) {
    return std::regex_replace(text, std::regex(" Elapsed:  [0-9]+ seconds"),
                              " Elapsed:  N seconds");
}

// Standard output captured for the stress score line, which the driver itself writes.
class EndlessModesTest : public testing::Test {
protected:
    void SetUp() override {
        passFactors = {1.0};
        passNumber = 0;
        savedOutput = std::cout.rdbuf(captured.rdbuf());
    }
    void TearDown() override { std::cout.rdbuf(savedOutput); }

    template <typename Filter>
    void run(Filter* filter, bool stress) {
        ZephyrantDriver driver(filter);
        driver.setFactoryLookup(&scaledFactories);
        filter->driver = &driver;
        if (stress) {
            driver.runStressBenchmarks();
        } else {
            driver.runLoopBenchmarks();
        }
    }

    std::ostringstream captured;
    std::streambuf* savedOutput = nullptr;
};

// Passes scoring 1000 and 1003: mean 1001, deviation sqrt((1 + 4) / 2). (Instance scores of
// 1004 weigh in single precision to an overall 1003.)
TEST_F(EndlessModesTest, LoopReportsAfterEveryPassWithRunningStatistics) {
    passFactors = {1.0, 1.0045};
    std::ostringstream console;
    StoppingFilter<ConsoleOutput> filter(console);
    filter.passesToRun = 2;
    run(&filter, false);
    EXPECT_EQ(OutputFilter::kLoopMode, filter.mode());
    EXPECT_EQ((std::vector<std::vector<int>>{{1000}, {1000, 1003}}), filter.reports);
    const std::string dots(21, '.');
    const std::string secondBlock =
        dots +
        "\n\nScore:     1001\n Max:      1003\n Min:      1000\n StdDev:   1.58114\n"
        " Runs:     2\n Elapsed:  N seconds\n\n";
    const std::string shown = withoutSeconds(console.str());
    ASSERT_GE(shown.size(), secondBlock.size());
    EXPECT_EQ(secondBlock, shown.substr(shown.size() - secondBlock.size()));
    EXPECT_EQ("", captured.str());  // loop mode writes nothing itself
}

// Under the silent filter, stress mode still shows one score line per pass: 0.35 × 1000 for
// each of the two sections that have multi-threaded instances.
TEST_F(EndlessModesTest, StressWritesItsScoreLineAlsoWhenQuiet) {
    StoppingFilter<QuietOutput> filter;
    filter.passesToRun = 2;
    run(&filter, true);
    EXPECT_EQ(OutputFilter::kStressMode, filter.mode());
    EXPECT_EQ("700\n700\n", captured.str());
    EXPECT_EQ((std::vector<std::vector<int>>{{700}, {700, 700}}), filter.reports);
}

TEST_F(EndlessModesTest, StressPassOnTheConsole) {
    StoppingFilter<ConsoleOutput> filter;  // writes to the captured standard output
    run(&filter, true);
    EXPECT_EQ(std::string(21, '.') +
                  "\n700\n\nScore:     700\n Max:      700\n Min:      700\n Runs:     1\n"
                  " Elapsed:  N seconds\n\n",
              withoutSeconds(captured.str()));
}

// Cancelled after the third benchmark of the second pass: that benchmark completes, the pass
// stops there, its score stays out, and the mode reports once more and returns.
TEST_F(EndlessModesTest, CancelDuringAPassLeavesItsScoreOutAndReportsOnce) {
    StoppingFilter<QuietOutput> filter;
    filter.passesToRun = 100;
    filter.cancelAtBenchmark = 21 + 3;
    run(&filter, false);
    EXPECT_EQ(24, filter.benchmarksFinished);
    EXPECT_EQ((std::vector<std::vector<int>>{{1000}, {1000}}), filter.reports);
}

// Cancelled in the first pass: an empty list (statistics of 0, no division); stress mode still
// writes the partial pass's score line.
TEST_F(EndlessModesTest, CancelInTheFirstPassReportsAnEmptyList) {
    StoppingFilter<ConsoleOutput> filter;
    filter.passesToRun = 100;
    filter.cancelAtBenchmark = 1;
    run(&filter, true);
    EXPECT_EQ((std::vector<std::vector<int>>{{}}), filter.reports);
    EXPECT_EQ(
        ".\n350\n\nScore:     0\n Max:      0\n Min:      0\n Runs:     0\n"
        " Elapsed:  N seconds\n\n",
        withoutSeconds(captured.str()));
}

}  // namespace
}  // namespace zephyrant
