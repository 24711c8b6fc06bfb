// The warning after a pass's report: when the evidence gives cause, what it names, when it speaks.
#include "output/interference_warning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "measurement/measurement_record.h"

namespace zephyrant {
namespace {

// A cumulative CPU reading; wallSeconds is half the processor seconds, as on a machine with two
// processors.
CpuSample sample(double busy, double total, double steal, double own) {
    CpuSample made;
    made.valid = true;
    made.busySeconds = busy;
    made.totalSeconds = total;
    made.stealSeconds = steal;
    made.ownSeconds = own;
    made.wallSeconds = total / 2;  // two processors
    return made;
}

// Over two processors' second: `others` and `steal` as shares of the capacity.
CpuShare taken(double others, double steal) {
    CpuShare share;
    // Taken between an all-zero reading and this one, 1 second is ours and 2 × others more is
    // busy, out of 2 seconds of capacity; for taken(0.3, 0) the others' 0.6 seconds are 30% of the
    // capacity, as the warning text below shows.
    share.add(sample(0, 0, 0, 0), sample(1.0 + 2 * others, 2.0, 2 * steal, 1.0));
    return share;
}

// One round with every run at rate 100; only run 0's waiting share is set, and the round ran
// beside the given share of other processes.
InstanceRecord instance(const std::string& name, double bestWaiting, double others) {
    InstanceRecord record;
    record.name = name;
    record.threads = 1;
    MeasuredRound round;
    for (double& rate : round.rates) rate = 100;
    round.waiting[0] = bestWaiting;
    round.share = taken(others, 0);
    round.seconds = 1.0;
    record.rounds.push_back(round);
    return record;
}

PassRecord pass(CpuShare share, std::vector<InstanceRecord> instances) {
    PassRecord record;
    record.share = share;
    record.instances = instances;
    return record;
}

// The limits lie between each warned and unwarned pair: other processes between 9% and 11% of the
// capacity, and steal between 4.9% and 5.1%.
TEST(InterferenceWarningTest, WarnsOnlyOnEvidenceAboveTheThresholds) {
    const struct {
        PassRecord record;
        bool warned;
    } cases[] = {
        {pass(taken(0.09, 0.01), {instance("Lua", 0.019, 0.09)}), false},
        {pass(taken(0.11, 0), {instance("Lua", 0, 0.11)}), true},
        {pass(taken(0, 0.049), {instance("Lua", 0, 0)}), false},
        {pass(taken(0, 0.051), {instance("Lua", 0, 0)}), true},
        // Waiting alone is the machine's own when every processor is ours: no cause.
        {pass(taken(0, 0), {instance("Lua", 0.2, 0)}), false},
        // An instance whose best round ran beside others, even if the pass as a whole did not.
        {pass(taken(0.05, 0), {instance("Lua", 0, 0.5), instance("Blowfish", 0, 0)}), true},
        {pass(taken(0.5, 0.5), {}), false},  // nothing was measured
        {pass(CpuShare(), {instance("Lua", 0, 0)}), false},
    };
    for (const auto& c : cases) {
        const std::string text = interferenceWarning(c.record);
        // An empty string means no warning, and any warning must open with the program's prefix.
        EXPECT_EQ(c.warned, !text.empty()) << text;
        if (c.warned) {
            EXPECT_EQ(0u, text.find("zephyrant: warning: ")) << text;
        }
    }
}

TEST(InterferenceWarningTest, NamesInflatedInstancesFirstThenTheMostDisturbed) {
    // Lua's best run waited 3% and is named first; Mandelbrot ran beside 40% and Blowfish beside
    // 5%, so the more disturbed Mandelbrot comes before Blowfish, and with one thread and the
    // default form each reads single-threaded scalar.
    PassRecord record = pass(
        taken(0.3, 0),
        {instance("Blowfish", 0, 0.05), instance("Lua", 0.03, 0), instance("Mandelbrot", 0, 0.4)});
    record.pass = 4;
    const std::string text = interferenceWarning(record);
    EXPECT_EQ(0u, text.find("zephyrant: warning: pass 4: ")) << text;
    EXPECT_NE(std::string::npos, text.find("other processes took 30.0% of the processors"));
    EXPECT_NE(std::string::npos, text.find("; 2 figures still measured beside others or waiting"));
    const std::size_t lua = text.find("Lua single-threaded scalar (best run waited 3.0%");
    const std::size_t mandelbrot = text.find("Mandelbrot single-threaded scalar");
    const std::size_t blowfish = text.find("Blowfish single-threaded scalar");
    ASSERT_NE(std::string::npos, blowfish) << text;
    EXPECT_LT(lua, mandelbrot);
    EXPECT_LT(mandelbrot, blowfish);
    // The whole warning takes two lines.
    EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n'));
}

// Records what reaches the wrapped filter.
class WrappedRecorder : public OutputFilter {
public:
    void finishZephyrant(DocZephyrant*) override { calls += "Z"; }
    void finishBenchmark(DocBenchmark*) override { calls += "B"; }
    void passMeasured(const PassRecord&) override { calls += "P"; }
    void loopResult(const std::vector<int>&, double) override {
        calls += "L" + std::to_string(mode());
    }
    void stressResult(const std::vector<int>&, double) override { calls += "S"; }
    std::string calls;
};

struct Fixture {
    // Members are built in declaration order: err comes before warning, so the stream handed to
    // the warning already exists, and recorder comes before warning, so owned.get() is read before
    // the pointer is moved away.
    Fixture() : Fixture(std::make_unique<WrappedRecorder>()) {}
    explicit Fixture(std::unique_ptr<WrappedRecorder> owned)
        : recorder(owned.get()), warning(std::move(owned), err) {}
    std::ostringstream err;
    WrappedRecorder* recorder;  // owned by the warning
    InterferenceWarning warning;
};

// kBusy's 40% of other processes, with Lua waiting 5%, is past the limits; kQuiet's 1% is not.
const PassRecord kBusy = pass(taken(0.4, 0), {instance("Lua", 0.05, 0.4)});
const PassRecord kQuiet = pass(taken(0.01, 0), {instance("Lua", 0.0, 0.01)});

TEST(InterferenceWarningTest, SpeaksAfterEachKindOfReportAndOnlyForItsPass) {
    // In a normal run the warning waits until finishZephyrant has been passed on, so it follows
    // the whole report; the calls show passMeasured and finishBenchmark forwarded in order.
    Fixture normal;
    normal.warning.startZephyrant(nullptr);
    normal.warning.passMeasured(kBusy);
    normal.warning.finishBenchmark(nullptr);  // inside the pass: not yet
    EXPECT_EQ("", normal.err.str());
    normal.warning.finishZephyrant(nullptr);
    EXPECT_EQ("PBZ", normal.recorder->calls);
    EXPECT_EQ(interferenceWarning(kBusy), normal.err.str());

    Fixture single;
    // Without startZephyrant the pass is a single benchmark: its first finishBenchmark ends the
    // report and prints the warning, and a second one adds nothing.
    single.warning.passMeasured(kBusy);
    single.warning.finishBenchmark(nullptr);
    single.warning.finishBenchmark(nullptr);  // said once
    EXPECT_EQ(interferenceWarning(kBusy), single.err.str());

    for (OutputFilter::Mode mode : {OutputFilter::kLoopMode, OutputFilter::kStressMode}) {
        Fixture endless;
        endless.warning.setMode(mode);
        // Busy, quiet, busy: each pass warns from its own record only, after its loop or stress
        // statistics, so two warnings appear and the quiet pass repeats nothing.
        for (const PassRecord* record : {&kBusy, &kQuiet, &kBusy}) {
            endless.warning.startZephyrant(nullptr);
            endless.warning.passMeasured(*record);
            const std::size_t before = endless.err.str().size();
            endless.warning.finishZephyrant(nullptr);
            EXPECT_EQ(before, endless.err.str().size());  // the pass's statistics come first
            if (mode == OutputFilter::kLoopMode) endless.warning.loopResult({1}, 1.0);
            if (mode == OutputFilter::kStressMode) endless.warning.stressResult({1}, 1.0);
        }
        EXPECT_EQ(2 * interferenceWarning(kBusy).size(), endless.err.str().size()) << mode;
    }

    Fixture quiet;
    // A quiet pass stays silent even at the end of a normal report.
    quiet.warning.startZephyrant(nullptr);
    quiet.warning.passMeasured(kQuiet);
    quiet.warning.finishZephyrant(nullptr);
    EXPECT_EQ("", quiet.err.str());
}

}  // namespace
}  // namespace zephyrant
