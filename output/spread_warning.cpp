// The spread and busy-machine warning that follows a pass's report.
#include "output/spread_warning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "framework/benchmark.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

// Names beyond this many are counted, not listed: the warning stays one short line.
constexpr std::size_t kNamesShown = 6;

std::string instanceLabel(const std::string& name, const Result& result) {
    return name + (result.threads > 1 ? " multi-threaded" : " single-threaded") +
           (result.simd ? " vector" : " scalar");
}

// The busy-machine line, or nothing when the machine was quiet enough.
std::string busy(const MachineLoad& load) {
    const int processors = std::max(1, load.processors);
    if (!(load.average > SpreadWarning::kBusyLoadPerProcessor * processors)) return "";
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(2);
    line << "zephyrant: warning: the machine was busy when the run started (load average "
         << load.average << " on " << processors << " processors); figures may be low and "
         << "unsteady.\n";
    return line.str();
}

}  // namespace

double runSpread(const double* rates, int count) {
    if (count <= 0) return 0.0;
    std::vector<double> sorted(rates, rates + count);
    std::sort(sorted.begin(), sorted.end());
    const double median =
        count % 2 == 1 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
    if (!(median > 0.0)) return 0.0;
    return sorted.back() / median - 1.0;
}

MachineLoad systemLoad() {
    MachineLoad load;
    double averages[1] = {0.0};
    if (getloadavg(averages, 1) == 1) load.average = averages[0];
    load.processors = static_cast<int>(systemMetricInteger(kLogicalProcessors));
    return load;
}

// The load is read once, before any work: later readings would count this program's own.
SpreadWarning::SpreadWarning(OutputFilter* inner, std::ostream& err, LoadProbe probe)
    : inner(inner), err(err), busyAtStart(busy(probe())) {}

SpreadWarning::~SpreadWarning() { delete inner; }

// The driver sets the mode on this filter; the wrapped one reports by it too.
OutputFilter* SpreadWarning::forward() {
    inner->mode = mode;
    return inner;
}

void SpreadWarning::progress(float fraction) { forward()->progress(fraction); }

void SpreadWarning::startZephyrant(DocZephyrant* document) {
    inPass = true;
    forward()->startZephyrant(document);
}

void SpreadWarning::finishZephyrant(DocZephyrant* document) {
    forward()->finishZephyrant(document);
    if (mode == kFullReport) warn();
}

void SpreadWarning::startSection(const std::string& name) { forward()->startSection(name); }

void SpreadWarning::finishSection(DocSection* section) { forward()->finishSection(section); }

void SpreadWarning::startBenchmark(const std::string& name) { forward()->startBenchmark(name); }

// Outside a pass the benchmark is the single one asked for: its report ends the run.
void SpreadWarning::finishBenchmark(DocBenchmark* benchmark) {
    forward()->finishBenchmark(benchmark);
    if (!inPass && mode == kFullReport) warn();
}

void SpreadWarning::instanceMeasured(const std::string& name, const Result& result) {
    forward()->instanceMeasured(name, result);
    const double spread = runSpread(result.runRates, Benchmark::kTimedRuns);
    if (spread <= kWideSpread) return;
    std::ostringstream label;
    label << instanceLabel(name, result) << " +" << static_cast<int>(std::lround(spread * 100))
          << "%";
    widelySpread.push_back(label.str());
}

void SpreadWarning::loopResult(const std::vector<int>& scores, double elapsed) {
    forward()->loopResult(scores, elapsed);
    warn();
}

void SpreadWarning::stressResult(const std::vector<int>& scores, double elapsed) {
    forward()->stressResult(scores, elapsed);
    widelySpread.clear();
    inPass = false;
}

// Says what it has to say, then forgets it: each pass is judged on its own.
void SpreadWarning::warn() {
    if (!widelySpread.empty()) {
        err << "zephyrant: warning: best run more than " << std::lround(kWideSpread * 100)
            << "% above the median of eight, so these figures may not repeat: ";
        for (std::size_t i = 0; i < widelySpread.size() && i < kNamesShown; ++i) {
            err << (i == 0 ? "" : ", ") << widelySpread[i];
        }
        if (widelySpread.size() > kNamesShown) {
            err << " and " << widelySpread.size() - kNamesShown << " more";
        }
        err << ".\n";
    }
    if (!busyAtStart.empty()) err << busyAtStart;
    busyAtStart.clear();  // said once: it is about the start of the whole run
    err << std::flush;
    widelySpread.clear();
    inPass = false;
}

}  // namespace zephyrant
