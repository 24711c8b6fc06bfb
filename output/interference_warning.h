// A warning on standard error when the figures are not to be trusted, from evidence gathered
// during the timed runs: what other processes and the hypervisor took, and runs that waited.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "output/output_filter.h"

namespace zephyrant {

// The warning's text for a pass, or "" when the pass gives no cause (nothing measured is no
// cause). Names at most six instances, worst first, with their measured shares.
std::string interferenceWarning(const PassRecord& record);

// Passes every report to the filter it wraps and writes the pass's warning, when it has one, to
// `err` after the pass's report: after a normal run's, a single benchmark's, and every loop or
// stress pass's. The console report itself is unchanged.
class InterferenceWarning : public OutputFilter {
public:
    // `inner` is owned.
    InterferenceWarning(OutputFilter* inner, std::ostream& err);
    ~InterferenceWarning() override;

    void progress(float fraction) override;
    void startZephyrant(DocZephyrant* document) override;
    void finishZephyrant(DocZephyrant* document) override;
    void startSection(const std::string& name) override;
    void finishSection(DocSection* section) override;
    void startBenchmark(const std::string& name) override;
    void finishBenchmark(DocBenchmark* benchmark) override;
    void instanceMeasured(const std::string& name, const Result& result) override;
    void instanceRemeasured(const std::string& label, DocResult* result) override;
    void passMeasured(const PassRecord& record) override;
    void setMode(Mode newMode) override;  // the wrapped filter too
    void loopResult(const std::vector<int>& scores, double elapsed) override;
    void stressResult(const std::vector<int>& scores, double elapsed) override;

private:
    OutputFilter* forward();
    void warn();

    OutputFilter* inner;
    std::ostream& err;
    std::string pending;  // the last pass's warning, until its report is out
    bool inPass = false;
};

}  // namespace zephyrant
