// The observer through which the driver reports every step of a run.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

struct Result;
class DocZephyrant;
class DocSection;
class DocBenchmark;
class DocResult;
struct PassRecord;

// Every hook does nothing by default; a filter overrides what it shows.
class OutputFilter {
public:
    enum Mode { kFullReport = 0, kLoopMode = 1, kStressMode = 2 };

    virtual ~OutputFilter() {}
    virtual void progress(float) {}
    virtual void startZephyrant(DocZephyrant*) {}
    virtual void finishZephyrant(DocZephyrant*) {}
    virtual void startSection(const std::string&) {}
    virtual void finishSection(DocSection*) {}
    virtual void startBenchmark(const std::string&) {}
    virtual void finishBenchmark(DocBenchmark*) {}
    // After every instance's run(): its benchmark's name and its measurement.
    virtual void instanceMeasured(const std::string&, const Result&) {}
    // In a pass, after an instance already reported was measured again: its label
    // ("Blowfish single-threaded scalar") and its newly published figures.
    virtual void instanceRemeasured(const std::string&, DocResult*) {}
    // After a pass's re-measurement and scoring, before finishZephyrant() (or, for a single
    // benchmark, before its finishBenchmark()): everything the pass measured.
    virtual void passMeasured(const PassRecord&) {}
    virtual void loopResult(const std::vector<int>&, double) {}
    virtual void stressResult(const std::vector<int>&, double) {}

    // Set by the driver when it enters loop or stress mode; a filter that wraps another passes
    // it on in its override, so the whole chain reports by one mode.
    virtual void setMode(Mode newMode) { currentMode = newMode; }
    Mode mode() const { return currentMode; }

private:
    Mode currentMode = kFullReport;
};

}  // namespace zephyrant
