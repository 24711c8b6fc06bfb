// A warning on standard error when a figure is not to be trusted: an instance whose eight timed
// runs spread widely, or a machine that was busy when the run started.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "output/output_filter.h"

namespace zephyrant {

// How far the best of the runs lies above their median, as a fraction (0.1 is 10%); 0 when the
// median is not positive.
double runSpread(const double* rates, int count);

// The machine's load when a run starts: the one-minute load average and the processors.
struct MachineLoad {
    double average = 0;
    int processors = 1;
};
typedef MachineLoad (*LoadProbe)();
MachineLoad systemLoad();

// Passes every report to the filter it wraps and, after the report of a normal pass, a
// single-benchmark run or a loop pass (never in stress mode), writes one short warning to `err`
// when it has something to say. The console report itself is unchanged.
class SpreadWarning : public OutputFilter {
public:
    // Best more than this fraction above the median of the eight runs marks an instance: a best
    // that stands 10% clear of the typical run was a lucky one, and a figure meant to repeat
    // within a few percent cannot rest on luck. Over 12 passes on a 2-processor machine
    // (bench_run_spread), 10% marked the instances that repeated within 5% from pass to pass in
    // one run of 18, and those that did not in one of 3.5; 5% marked the steady ones in one of 4.
    static constexpr double kWideSpread = 0.10;
    // Busy: more than a quarter of the processors already taken, on average, over the last minute.
    static constexpr double kBusyLoadPerProcessor = 0.25;

    // `inner` is owned; `probe` is read once, here, before any work.
    SpreadWarning(OutputFilter* inner, std::ostream& err, LoadProbe probe = &systemLoad);
    ~SpreadWarning() override;

    void progress(float fraction) override;
    void startZephyrant(DocZephyrant* document) override;
    void finishZephyrant(DocZephyrant* document) override;
    void startSection(const std::string& name) override;
    void finishSection(DocSection* section) override;
    void startBenchmark(const std::string& name) override;
    void finishBenchmark(DocBenchmark* benchmark) override;
    void instanceMeasured(const std::string& name, const Result& result) override;
    void loopResult(const std::vector<int>& scores, double elapsed) override;
    void stressResult(const std::vector<int>& scores, double elapsed) override;

private:
    OutputFilter* forward();
    void warn();

    OutputFilter* inner;
    std::ostream& err;
    std::string busyAtStart;  // the line to write after the first report, or empty
    bool inPass = false;
    std::vector<std::string> widelySpread;
};

}  // namespace zephyrant
