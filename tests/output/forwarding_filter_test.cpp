// A wrapping filter passes every report on, in order, with the mode the driver gave the wrapper.
#include "output/forwarding_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "measurement/measurement_record.h"

namespace zephyrant {
namespace {

// Records each hook as a letter followed by the mode it was reported under.
class HookRecorder : public OutputFilter {
public:
    // Each override only calls note, so the string shows which hooks arrived and in what order.
    void progress(float) override { note('p'); }
    void startZephyrant(DocZephyrant*) override { note('Z'); }
    void finishZephyrant(DocZephyrant*) override { note('z'); }
    void startSection(const std::string&) override { note('S'); }
    void finishSection(DocSection*) override { note('s'); }
    void startBenchmark(const std::string&) override { note('B'); }
    void finishBenchmark(DocBenchmark*) override { note('b'); }
    void instanceMeasured(const std::string&, const Result&) override { note('i'); }
    void instanceRemeasured(const std::string&, DocResult*) override { note('r'); }
    void passMeasured(const PassRecord&) override { note('P'); }
    void loopResult(const std::vector<int>&, double) override { note('L'); }
    void stressResult(const std::vector<int>&, double) override { note('T'); }
    std::string calls;

private:
    // The digit is the recorder's own mode(); the test never sets it, so any digit other than the
    // starting 0 must have come from the wrapper.
    void note(char hook) { calls += hook + std::to_string(mode()); }
};

TEST(ForwardingFilterTest, EveryHookReachesTheWrappedFilterUnderTheWrappersMode) {
    // The raw pointer is taken before ownership moves into the filter, and it stays usable for as
    // long as the filter lives.
    std::unique_ptr<HookRecorder> owned = std::make_unique<HookRecorder>();
    HookRecorder* recorder = owned.get();
    ForwardingFilter filter(std::move(owned));
    // progress comes before any setMode and records 0; every hook after kLoopMode records 1, and
    // stressResult after kStressMode records 2, so each mode change reaches the wrapped filter
    // before the next hook.
    filter.progress(0.5f);
    filter.setMode(OutputFilter::kLoopMode);
    filter.startZephyrant(nullptr);
    filter.startSection("Integer");
    filter.startBenchmark("Blowfish");
    filter.instanceMeasured("Blowfish", Result());
    filter.instanceRemeasured("Blowfish", nullptr);
    filter.finishBenchmark(nullptr);
    filter.finishSection(nullptr);
    filter.passMeasured(PassRecord());
    filter.finishZephyrant(nullptr);
    filter.loopResult({1}, 1.0);
    filter.setMode(OutputFilter::kStressMode);
    filter.stressResult({1}, 1.0);
    EXPECT_EQ("p0Z1S1B1i1r1b1s1P1z1L1T2", recorder->calls);
}

}  // namespace
}  // namespace zephyrant
