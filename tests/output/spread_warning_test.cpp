// The warning after a pass's report: which instances it names, when it speaks, the busy machine.
#include "output/spread_warning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {
namespace {

// Spread is the best rate over the median, minus one: for 1 to 8 the median is (4 + 5) / 2 = 4.5;
// with 9s around two 1s the median is 9, the best, so the spread is 0; a zero median gives 0
// instead of a division; three rates take the middle one, 3.
TEST(SpreadWarningTest, SpreadIsBestOverMedian) {
    const struct {
        std::vector<double> rates;
        double spread;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 8 / 4.5 - 1},
        {{5, 5, 5, 5, 5, 5, 5, 5}, 0},
        {{9, 1, 9, 9, 1, 9, 9, 9}, 0},
        {{0, 0, 0, 0, 0, 0, 0, 3}, 0},  // no median to measure against
        {{2, 4, 3}, 4 / 3.0 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.spread, runSpread(c.rates.data(), static_cast<int>(c.rates.size())));
    }
}

// Records what reaches the wrapped filter.
class Recorder : public OutputFilter {
public:
    void finishZephyrant(DocZephyrant*) override { calls += "Z"; }
    void finishBenchmark(DocBenchmark*) override { calls += "B"; }
    void instanceMeasured(const std::string&, const Result&) override { calls += "I"; }
    void loopResult(const std::vector<int>&, double) override {
        calls += "L" + std::to_string(mode);
    }
    std::string calls;
};

// A load average and a processor count: 0.1 on 2 is quiet and 3.0 on 2 busy, as the busy warning's
// text shows.
MachineLoad quiet() { return MachineLoad{0.1, 2}; }
MachineLoad busy() { return MachineLoad{3.0, 2}; }

// Seven runs at 100 and the last at `last`, so the median stays 100 and the spread is last / 100 -
// 1: 150 gives 0.5, the +50% of Stream Copy.
Result measured(double last, int threads, bool simd) {
    Result result;
    result.threads = threads;
    result.simd = simd;
    for (double& rate : result.runRates) rate = 100;
    result.runRates[7] = last;
    return result;
}

struct Fixture {
    // The warning takes ownership of the recorder and reads the load through probe, which is quiet
    // unless a test passes another.
    explicit Fixture(LoadProbe probe = &quiet)
        : recorder(new Recorder()), warning(recorder, err, probe) {}
    void measure() {
        warning.instanceMeasured("Stream Copy", measured(150, 1, true));  // +50%
        warning.instanceMeasured("Blowfish", measured(109, 2, false));    // +4.5%: steady
    }
    std::ostringstream err;
    Recorder* recorder;  // owned by the warning
    SpreadWarning warning;
};

TEST(SpreadWarningTest, NormalPassNamesOnlyTheWidelySpreadInstanceAfterTheReport) {
    // Nothing is written while the pass runs; once finishZephyrant has been forwarded, one line
    // names Stream Copy with its form, taken from one thread and the SIMD flag, and leaves the
    // steadier Blowfish out.
    Fixture f;
    f.warning.startZephyrant(nullptr);
    f.measure();
    EXPECT_EQ("", f.err.str());
    f.warning.finishZephyrant(nullptr);
    EXPECT_EQ("IIZ", f.recorder->calls);
    const std::string text = f.err.str();
    EXPECT_EQ(0u, text.find("zephyrant: warning: "));
    EXPECT_NE(std::string::npos, text.find("Stream Copy single-threaded vector +50%"));
    EXPECT_EQ(std::string::npos, text.find("Blowfish"));
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n'));
}

TEST(SpreadWarningTest, SingleBenchmarkWarnsAfterItsReport) {
    Fixture f;
    // With no startZephyrant the pass is a single benchmark, and finishBenchmark ends its report.
    f.measure();
    f.warning.finishBenchmark(nullptr);
    EXPECT_NE(std::string::npos, f.err.str().find("Stream Copy"));
}

TEST(SpreadWarningTest, LoopPassWarnsAfterTheLoopReportAndStressNever) {
    Fixture loop;
    // In loop mode the warning waits for loopResult, after the pass's statistics; in stress mode
    // it never speaks, even with a wide spread on a busy machine.
    loop.warning.mode = OutputFilter::kLoopMode;
    loop.warning.startZephyrant(nullptr);
    loop.measure();
    loop.warning.finishZephyrant(nullptr);
    EXPECT_EQ("", loop.err.str());
    loop.warning.loopResult({1}, 1.0);
    EXPECT_EQ("IIZL1", loop.recorder->calls);  // the mode reaches the wrapped filter
    EXPECT_NE(std::string::npos, loop.err.str().find("Stream Copy"));

    Fixture stress(&busy);
    stress.warning.mode = OutputFilter::kStressMode;
    stress.warning.startZephyrant(nullptr);
    stress.measure();
    stress.warning.finishZephyrant(nullptr);
    stress.warning.stressResult({1}, 1.0);
    EXPECT_EQ("", stress.err.str());
}

TEST(SpreadWarningTest, BusyMachineIsToldOnceAndAQuietSteadyRunSaysNothing) {
    Fixture busyRun(&busy);
    // With nothing measured, a busy load still warns once, at the first report's end, giving the
    // load to two decimals.
    busyRun.warning.finishBenchmark(nullptr);
    busyRun.warning.finishBenchmark(nullptr);
    EXPECT_EQ(
        "zephyrant: warning: the machine was busy when the run started (load average 3.00 "
        "on 2 processors); figures may be low and unsteady.\n",
        busyRun.err.str());

    Fixture steady;
    // One thread, a small spread and a quiet load give no warning.
    steady.warning.startZephyrant(nullptr);
    steady.warning.instanceMeasured("Blowfish", measured(109, 1, false));
    steady.warning.finishZephyrant(nullptr);
    EXPECT_EQ("", steady.err.str());
}

// The framework keeps every timed run's rate, in order, beside the best.
class ScriptedRates : public Benchmark {
public:
    explicit ScriptedRates(const Parameters* parameters) : Benchmark(parameters) {}
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {}
    double computeResult(double) override { return 10.0 * ++calls; }
    int calls = 0;
};

TEST(SpreadWarningTest, RunKeepsTheRateOfEveryTimedRun) {
    const Benchmark::Parameters parameters = {kMandelbrot, false, false};
    ScriptedRates workload(&parameters);
    // The rates 10, 20 and so on, in order, show that computeResult is called once per timed run
    // with the first call feeding run 0; value is the best of them, 80.
    workload.run();
    for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
        EXPECT_EQ(10.0 * (run + 1), workload.result()->runRates[run]);
    }
    EXPECT_EQ(80.0, workload.result()->value);
}

}  // namespace
}  // namespace zephyrant
