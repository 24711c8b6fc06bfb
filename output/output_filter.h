// The observer through which the driver reports every step of a run.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

struct Result;
class DocZephyrant;
class DocSection;
class DocBenchmark;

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
    virtual void loopResult(const std::vector<int>&, double) {}
    virtual void stressResult(const std::vector<int>&, double) {}

    int mode = kFullReport;  // set by the driver when it enters loop or stress mode
};

}  // namespace zephyrant
