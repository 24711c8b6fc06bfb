// The interference warning that follows a pass's report.
#include "output/interference_warning.h"

#include <cstdio>
#include <sstream>

#include "measurement/measurement_record.h"

namespace zephyrant {
namespace {

// Names beyond this many are counted, not listed.
constexpr std::size_t kNamesShown = 6;

// Converts a fraction to a percent with one decimal: a share of 0.1234 gives 100 × 0.1234 = 12.34,
// printed as "12.3%".
std::string percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * share);
    return text;
}

// The waiting clause is added only when pressureShare() is zero or more; a negative pressure share
// is left out of the sentence.
std::string evidence(const PassRecord& record) {
    std::string text = "other processes took " + percent(record.share.otherShare()) +
                       " of the processors and steal " + percent(record.share.stealShare());
    if (record.share.pressureShare() >= 0) {
        text += ", tasks waited for a processor " + percent(record.share.pressureShare()) +
                " of the time";
    }
    return text;
}

// Adds the shares of all the instance's rounds into one CpuShare, so the "others" figure covers
// its re-measurements too. That figure is shown only when the total counts as measured.
std::string instanceEvidence(const InstanceRecord& instance) {
    CpuShare taken;
    for (const MeasuredRound& round : instance.rounds) taken.add(round.share);
    std::string text = instance.label() + " (best run waited " + percent(instance.bestWaiting());
    if (taken.measured()) text += ", others " + percent(taken.otherShare());
    return text + ")";
}

}  // namespace

// An empty pass, or one that records no interference, gives "", which warn() treats as nothing to
// say.
std::string interferenceWarning(const PassRecord& record) {
    if (record.instances.empty() || !record.interfered()) return "";
    std::size_t disturbed = 0;
    for (const InstanceRecord& instance : record.instances) {
        // A bool adds 1 or 0, so an instance both contended and inflated is still counted once.
        disturbed += instance.contended() || instance.inflated();
    }
    std::ostringstream out;
    out << "zephyrant: warning: ";
    // A pass number of zero or less is left out; pass 3 prints "pass 3: ".
    if (record.pass > 0) out << "pass " << record.pass << ": ";
    out << "the processors were not all this program's while it measured: " << evidence(record)
        << "; " << disturbed << (disturbed == 1 ? " figure" : " figures")
        << " still measured beside others or waiting after "
        << (record.remeasure ? "re-measuring" : "eight runs") << ".\n";
    // When worst() returns nothing, the message ends after its first line.
    const std::vector<const InstanceRecord*> worst = record.worst(kNamesShown);
    if (worst.empty()) return out.str();
    out << "zephyrant: warning: most affected, whose figures may be low: ";
    for (std::size_t i = 0; i < worst.size(); ++i) {
        out << (i == 0 ? "" : ", ") << instanceEvidence(*worst[i]);
    }
    out << ".\n";
    return out.str();
}

InterferenceWarning::InterferenceWarning(std::unique_ptr<OutputFilter> inner, std::ostream& err)
    : ForwardingFilter(std::move(inner)), err(err) {}

// Marks a pass as open, so finishBenchmark() knows its benchmarks belong to the pass and are not a
// single-benchmark run.
void InterferenceWarning::startZephyrant(DocZephyrant* document) {
    inPass = true;
    ForwardingFilter::startZephyrant(document);
}

// In full-report mode the warning follows the report here. In loop and stress modes it waits for
// loopResult() or stressResult(), so it comes after those reports.
void InterferenceWarning::finishZephyrant(DocZephyrant* document) {
    ForwardingFilter::finishZephyrant(document);
    inPass = false;
    if (mode() == kFullReport) warn();
}

// Outside a pass the benchmark is the single one asked for: its report ends the run.
void InterferenceWarning::finishBenchmark(DocBenchmark* benchmark) {
    ForwardingFilter::finishBenchmark(benchmark);
    if (!inPass) warn();
}

// Only the finished text is kept, not the record, so the warning survives until its report has
// gone out.
void InterferenceWarning::passMeasured(const PassRecord& record) {
    ForwardingFilter::passMeasured(record);
    pending = interferenceWarning(record);
}

void InterferenceWarning::loopResult(const std::vector<int>& scores, double elapsed) {
    ForwardingFilter::loopResult(scores, elapsed);
    warn();
}

void InterferenceWarning::stressResult(const std::vector<int>& scores, double elapsed) {
    ForwardingFilter::stressResult(scores, elapsed);
    warn();
}

// Each pass is judged on its own: what was said is forgotten.
void InterferenceWarning::warn() {
    if (pending.empty()) return;
    // The flush makes the warning appear before any later output from the next pass.
    err << pending << std::flush;
    pending.clear();
}

}  // namespace zephyrant
