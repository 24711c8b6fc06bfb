// A filter that passes every report on to the filter it wraps.
#include "output/forwarding_filter.h"

namespace zephyrant {

// The mode goes through the base first, so this filter's own mode() answers with it. It is then
// handed to the wrapped filter, and each filter in a chain of wrappers reports by the same mode.
void ForwardingFilter::setMode(Mode newMode) {
    OutputFilter::setMode(newMode);
    inner->setMode(newMode);
}

// Every hook below passes its arguments through untouched and adds nothing. The wrapped filter
// therefore produces exactly the report it would produce alone.
void ForwardingFilter::progress(float fraction) { forward()->progress(fraction); }

void ForwardingFilter::startZephyrant(DocZephyrant* document) {
    forward()->startZephyrant(document);
}

void ForwardingFilter::finishZephyrant(DocZephyrant* document) {
    forward()->finishZephyrant(document);
}

void ForwardingFilter::startSection(const std::string& name) { forward()->startSection(name); }

void ForwardingFilter::finishSection(DocSection* section) { forward()->finishSection(section); }

void ForwardingFilter::startBenchmark(const std::string& name) { forward()->startBenchmark(name); }

void ForwardingFilter::finishBenchmark(DocBenchmark* benchmark) {
    forward()->finishBenchmark(benchmark);
}

void ForwardingFilter::instanceMeasured(const std::string& name, const Result& result) {
    forward()->instanceMeasured(name, result);
}

void ForwardingFilter::instanceRemeasured(const std::string& label, DocResult* result) {
    forward()->instanceRemeasured(label, result);
}

void ForwardingFilter::passMeasured(const PassRecord& record) { forward()->passMeasured(record); }

void ForwardingFilter::loopResult(const std::vector<int>& scores, double elapsed) {
    forward()->loopResult(scores, elapsed);
}

void ForwardingFilter::stressResult(const std::vector<int>& scores, double elapsed) {
    forward()->stressResult(scores, elapsed);
}

}  // namespace zephyrant
