// A warning on standard error when the figures are not to be trusted, from evidence gathered
// during the timed runs: what other processes and the hypervisor took, and runs that waited.
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "output/forwarding_filter.h"

namespace zephyrant {

// The warning's text for a pass, or "" when the pass gives no cause (nothing measured is no
// cause). Names at most six instances, worst first, with their measured shares.
std::string interferenceWarning(const PassRecord& record);

// Passes every report to the filter it wraps and writes the pass's warning, when it has one, to
// `err` after the pass's report: after a normal run's, a single benchmark's, and every loop or
// stress pass's. The console report itself is unchanged.
class InterferenceWarning : public ForwardingFilter {
public:
    InterferenceWarning(std::unique_ptr<OutputFilter> inner, std::ostream& err);

    void startZephyrant(DocZephyrant* document) override;
    void finishZephyrant(DocZephyrant* document) override;
    void finishBenchmark(DocBenchmark* benchmark) override;
    void passMeasured(const PassRecord& record) override;
    void loopResult(const std::vector<int>& scores, double elapsed) override;
    void stressResult(const std::vector<int>& scores, double elapsed) override;

private:
    void warn();

    std::ostream& err;
    std::string pending;  // the last pass's warning, until its report is out
    bool inPass = false;
};

}  // namespace zephyrant
