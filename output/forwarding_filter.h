// A filter that passes every report on to the filter it wraps; wrappers override what they add.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/output_filter.h"

namespace zephyrant {

// Each hook reports to the wrapped filter, which is given this one's mode, so that a wrapper
// adds to a report without changing it. A wrapper that overrides a hook calls the base's to
// keep the report going.
class ForwardingFilter : public OutputFilter {
public:
    explicit ForwardingFilter(std::unique_ptr<OutputFilter> inner) : inner(std::move(inner)) {}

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
    void loopResult(const std::vector<int>& scores, double elapsed) override;
    void stressResult(const std::vector<int>& scores, double elapsed) override;
    // The driver sets the mode on the outermost filter only: it is passed on.
    void setMode(Mode newMode) override;

private:
    OutputFilter* forward() { return inner.get(); }

    std::unique_ptr<OutputFilter> inner;
};

}  // namespace zephyrant
