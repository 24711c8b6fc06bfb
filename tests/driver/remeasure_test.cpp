// The judgement of an instance's rounds, and the driver's re-measurement of unsettled instances
// over stand-in workloads whose runs are scripted.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "measurement/measurement_record.h"
#include "driver/zephyrant_driver.h"

namespace zephyrant {
namespace {

MeasuredRound round(std::vector<double> rates, std::vector<double> waiting) {
    MeasuredRound made;
    for (std::size_t i = 0; i < rates.size(); ++i) made.rates[i] = rates[i];
    for (std::size_t i = 0; i < waiting.size(); ++i) made.waiting[i] = waiting[i];
    return made;
}

InstanceRecord withRounds(std::vector<MeasuredRound> rounds) {
    InstanceRecord record;
    record.rounds = rounds;
    return record;
}

TEST(MeasurementRecordTest, SettledNeedsAnUnwaitedBestAndThreeRunsWithinOnePercent) {
    const struct {
        MeasuredRound first;
        bool settled, inflated;
    } cases[] = {
        {round({100, 99.5, 99.1, 50}, {0.01}), true, false},
        {round({100, 99.5, 98.9, 50}, {0}), false, false},     // third best 1.1% below
        {round({99.5, 100, 99.1}, {0, 0.011}), false, false},  // best waited 1.1%
        {round({99.5, 100, 99.1}, {0.5, 0.03}), false, true},  // and more than 2%
        {round({0, 0, 0}, {0.9, 0.9}), true, false},           // nothing measured
    };
    for (const auto& c : cases) {
        const InstanceRecord record = withRounds({c.first});
        EXPECT_EQ(c.settled, record.settled()) << record.rounds[0].rates[2];
        EXPECT_EQ(c.inflated, record.inflated()) << record.rounds[0].rates[2];
    }
}

// `made`, spanning `seconds` on two processors in which others took `others` of the capacity.
MeasuredRound beside(double others, double seconds, MeasuredRound made = round({100, 100, 100}, {})) {
    CpuSample start, end;
    start.valid = end.valid = true;
    end.wallSeconds = seconds;
    end.totalSeconds = 2 * seconds;
    end.busySeconds = 2 * seconds * others + seconds;  // others' share and one processor of ours
    end.ownSeconds = seconds;
    made.share.add(start, end);
    made.seconds = seconds;
    return made;
}

// Beside a neighbour, runs agree and do not wait, yet all are slow: such a round is re-measured
// and flagged, unless its share of others is within what tick counting makes up in so short a
// round.
TEST(MeasurementRecordTest, ARoundBesideOthersIsContended) {
    const struct {
        double others, seconds;
        bool contended;
    } cases[] = {
        {0.50, 1.0, true},  {0.05, 1.0, false}, {0.13, 1.0, true},
        {0.18, 0.2, false},  // a margin of two ticks: 10% more in a fifth of a second
        {0.50, 0.2, true},
    };
    for (const auto& c : cases) {
        const InstanceRecord record = withRounds({beside(c.others, c.seconds)});
        EXPECT_EQ(c.contended, record.contended()) << c.others << " over " << c.seconds;
        EXPECT_EQ(!c.contended, record.settled()) << c.others << " over " << c.seconds;
        const std::vector<std::string> flagged = {"contended", "unsettled"};
        EXPECT_EQ(c.contended, record.flags() == flagged);
    }
}

TEST(MeasurementRecordTest, BestRunAndAgreementSpanEveryRound) {
    InstanceRecord record = withRounds({round({90, 80, 70, 60, 60, 60, 60, 60}, {0.2, 0.2}),
                                        round({100, 99.5, 50, 50, 50, 50, 50, 50}, {0.005}),
                                        round({99.2, 10, 10, 10, 10, 10, 10, 10}, {})});
    int bestRound, bestRun;
    record.bestRun(&bestRound, &bestRun);
    EXPECT_EQ(1, bestRound);
    EXPECT_EQ(0, bestRun);
    EXPECT_EQ(100.0, record.bestRate());
    EXPECT_EQ(0.005, record.bestWaiting());
    EXPECT_TRUE(record.settled());
    EXPECT_EQ(50.0, record.medianRate());  // of all 24 runs
    EXPECT_TRUE(record.flags().empty());
    record.rounds.pop_back();
    record.cutShort = true;
    EXPECT_EQ((std::vector<std::string>{"unsettled", "time-capped"}), record.flags());
}

TEST(MeasurementRecordTest, ARoundThatPublishedNoRateKeepsNoRun) {
    Result result;
    for (double& rate : result.runRates) rate = 7;
    result.value = 0;  // e.g. a worker that did not start in the fourth run
    EXPECT_EQ(0.0, withRounds({roundOf(result)}).bestRate());
    result.value = 7;
    EXPECT_EQ(7.0, withRounds({roundOf(result)}).bestRate());
}

// Each instance's rounds, scripted by benchmark code and form: rates and waiting shares of its
// round n are script[key][min(n, last)]; an instance without a script repeats kSteady.
int key(BenchmarkType type, bool multithreaded) { return 2 * type + (multithreaded ? 1 : 0); }
std::map<int, std::vector<MeasuredRound>> script;
std::map<int, int> roundsRun;

const MeasuredRound kSteady = round({100, 100, 100, 100, 100, 100, 100, 100}, {});
// Run beside a neighbour that took half the processors.
const MeasuredRound kSlow =
    beside(0.5, 1.0, round({80, 60, 70, 70, 70, 60, 60, 60}, {0.3, 0.4, 0.3, 0.3}));

// The processor accounting the driver reads around each round; every scripted round advances it
// by a second on two processors, one of them this program's, and what others took in the script.
CpuSample accounting;
CpuSample scriptedSample() { return accounting; }
void advance(const MeasuredRound& round) {
    accounting.wallSeconds += 1;
    accounting.totalSeconds += 2;
    accounting.ownSeconds += 1;
    accounting.busySeconds += 1 + 2 * round.share.otherShare();
}

class ScriptedWorkload : public Benchmark {
public:
    explicit ScriptedWorkload(const Parameters* parameters) : Benchmark(parameters) {}
    static Benchmark* factory(const Parameters* parameters) {
        return new ScriptedWorkload(parameters);
    }
    BenchmarkUnit units() override { return kFlops; }
    void reset() override {}
    void worker(int) override {}
    double computeResult(double) override { return 0; }
    // The measurement itself is scripted: the driver's judgement is what is under test.
    void run() override {
        static const std::vector<MeasuredRound> steady = {kSteady};
        const int form = key(parameters->type, parameters->multithreaded);
        const std::vector<MeasuredRound>& rounds = script.count(form) ? script[form] : steady;
        int& done = roundsRun[form];
        const MeasuredRound& now = rounds[std::min<std::size_t>(done, rounds.size() - 1)];
        ++done;
        advance(now);
        Result* out = result();
        out->type = parameters->type;
        out->threads = threadCount;
        out->units = kFlops;
        out->value = 0;
        for (int run = 0; run < kTimedRuns; ++run) {
            out->runRates[run] = now.rates[run];
            out->runWaiting[run] = now.waiting[run];
            out->value = std::max(out->value, now.rates[run]);
        }
    }
};

Factory scriptedFactories(BenchmarkType type) {
    return type == kBlowfish || type == kLua ? &ScriptedWorkload::factory : nullptr;
}

// Records the pass as the driver hands it over.
class PassKeeper : public OutputFilter {
public:
    void instanceRemeasured(const std::string& label, DocResult*) override {
        remeasured.push_back(label);
    }
    void passMeasured(const PassRecord& record) override {
        passes += 1;
        instances = record.instances.size();
    }
    std::vector<std::string> remeasured;
    int passes = 0;
    std::size_t instances = 0;
};

class RemeasureTest : public testing::Test {
protected:
    void SetUp() override {
        script.clear();
        roundsRun.clear();
        accounting = CpuSample();
        accounting.valid = true;
        driver.setCpuSampler(&scriptedSample);
        driver.setFactoryLookup(&scriptedFactories);
        driver.setSimdSupported(false);
    }
    const InstanceRecord& instance(std::size_t i) { return driver.lastPass().instances.at(i); }

    PassKeeper keeper;
    ZephyrantDriver driver{&keeper};
};

// Blowfish, like Lua, has a single- and a multi-threaded instance.
TEST_F(RemeasureTest, QuietMachineNeverMeasuresAgain) {
    driver.runSingleBenchmark(kBlowfish);
    EXPECT_EQ(1, roundsRun[key(kBlowfish, false)]);
    EXPECT_EQ(1, roundsRun[key(kBlowfish, true)]);
    EXPECT_EQ(1, keeper.passes);
    EXPECT_EQ(2u, keeper.instances);
}

TEST_F(RemeasureTest, UnsettledInstanceIsMeasuredAfreshAndPublishesItsBestOverRounds) {
    script[key(kLua, false)] = {kSlow, kSteady};
    const std::unique_ptr<DocBenchmark> lua = driver.runSingleBenchmark(kLua);
    ASSERT_EQ(2u, driver.lastPass().instances.size());
    EXPECT_EQ(2u, instance(0).rounds.size());
    EXPECT_EQ(1u, instance(1).rounds.size());
    EXPECT_TRUE(instance(0).settled());
    EXPECT_EQ(100.0, lua->results.front()->result);
    EXPECT_TRUE(keeper.remeasured.empty());  // a single benchmark reports once, at its end
}

TEST_F(RemeasureTest, NoRemeasureKeepsTheBestOfEightAndFlagsIt) {
    script[key(kLua, false)] = {kSlow, kSteady};
    driver.setRemeasure(false);
    const std::unique_ptr<DocBenchmark> lua = driver.runSingleBenchmark(kLua);
    EXPECT_EQ(1, roundsRun[key(kLua, false)]);
    EXPECT_EQ(80.0, lua->results.front()->result);
    EXPECT_EQ((std::vector<std::string>{"inflated", "contended", "unsettled"}), instance(0).flags());
    EXPECT_FALSE(driver.lastPass().remeasure);
}

// An instance that never settles gets at most two more rounds, and a pass's worth of time.
TEST_F(RemeasureTest, NeverSettledInstanceStopsAfterTwoMoreRoundsOrTheTimeCap) {
    script[key(kBlowfish, false)] = {kSlow};
    script[key(kBlowfish, true)] = {kSlow};
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kLeftOut, Instances::kAll);
    ASSERT_EQ(4u, driver.lastPass().instances.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_LE(instance(i).rounds.size(), 3u);
        EXPECT_EQ(instance(i).rounds.size() < 3u, instance(i).cutShort);
        EXPECT_TRUE(instance(i).inflated());
    }
    EXPECT_EQ(1u, instance(2).rounds.size());  // Lua, steady
    EXPECT_EQ(instance(0).rounds.size() + instance(1).rounds.size() - 2, keeper.remeasured.size());
    if (!keeper.remeasured.empty()) {
        EXPECT_EQ("Blowfish single-threaded scalar", keeper.remeasured.front());
    }
}

}  // namespace
}  // namespace zephyrant
