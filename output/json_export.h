// The whole result as JSON, for scripts and dashboards: one object per pass.
#pragma once

#include <string>
#include <vector>

#include "output/output_filter.h"

namespace zephyrant {

// The layout's version, the object's "schema" field; raised whenever a field changes meaning or
// goes away (fields may be added without it).
extern const char* const kJsonSchema;

// One pass as a single line of JSON (no line break). `document` is null for a single benchmark:
// its sections are empty and its score null. `mode` is "normal", "single", "loop" or "stress".
std::string resultJson(const std::string& version, const std::string& mode, DocZephyrant* document,
                       const PassRecord& record);

// Passes every report to the filter it wraps and writes each pass's JSON object to a file: the
// first replaces the file, each later one (loop and stress modes) is appended as its own line.
class JsonExport : public OutputFilter {
public:
    // `inner` is owned.
    JsonExport(OutputFilter* inner, const std::string& fileName, const std::string& version);
    ~JsonExport() override;

    // False once a write failed; the user has been told on standard error.
    bool written() const { return !failed; }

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
    void write(DocZephyrant* document);

    OutputFilter* inner;
    std::string fileName;
    std::string version;
    const PassRecord* record = nullptr;  // the driver's, valid until the pass's report is out
    bool inPass = false;
    bool anyWritten = false;
    bool failed = false;
};

}  // namespace zephyrant
