// The judgement of a pass's figures: best run, settled, inflated, interference.
#include "measurement/measurement_record.h"

#include <algorithm>
#include <functional>

namespace zephyrant {

// A round whose instance published no rate (a worker that did not start, a wrong output) keeps
// no run's rate either: nothing of it may be published later as the best run.
MeasuredRound roundOf(const Result& result) {
    MeasuredRound round;
    // Only rates depend on publication; waiting shares and switches are kept either way.
    const bool published = result.value > 0;
    for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
        round.rates[run] = published ? result.runRates[run] : 0.0;
        round.waiting[run] = result.runWaiting[run];
        round.switches[run] = result.runSwitches[run];
    }
    round.bestSeconds = result.elapsed;
    return round;
}

// The strict comparison keeps the first among equals in round-then-run order, and starting from 0
// means zero, negative or NaN rates never win.
void InstanceRecord::bestRun(int* round, int* run) const {
    *round = -1;
    *run = -1;
    double best = 0;
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        for (int i = 0; i < Benchmark::kTimedRuns; ++i) {
            if (!(rounds[r].rates[i] > best)) continue;
            best = rounds[r].rates[i];
            *round = static_cast<int>(r);
            *run = i;
        }
    }
}

double InstanceRecord::bestRate() const {
    int round, run;
    bestRun(&round, &run);
    return round < 0 ? 0.0 : rounds[round].rates[run];
}

double InstanceRecord::bestWaiting() const {
    int round, run;
    bestRun(&round, &run);
    return round < 0 ? 0.0 : rounds[round].waiting[run];
}

double InstanceRecord::bestSeconds() const {
    int round, run;
    bestRun(&round, &run);
    return round < 0 ? 0.0 : rounds[round].bestSeconds;
}

// Zeroed rates of unpublished rounds take part and pull the median down; with an even count it
// averages the middle two, so 1, 2, 3, 4 give 2.5.
double InstanceRecord::medianRate() const {
    std::vector<double> rates;
    for (const MeasuredRound& round : rounds) {
        rates.insert(rates.end(), round.rates, round.rates + Benchmark::kTimedRuns);
    }
    if (rates.empty()) return 0.0;
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    return n % 2 == 1 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2.0;
}

bool InstanceRecord::settled() const {
    const double best = bestRate();
    // No positive rate means nothing was published to judge.
    if (!(best > 0)) return true;
    if (bestWaiting() > kSettledWaiting || contended()) return false;
    std::vector<double> rates;
    for (const MeasuredRound& round : rounds) {
        rates.insert(rates.end(), round.rates, round.rates + Benchmark::kTimedRuns);
    }
    // Fewer than three runs cannot be compared, so the instance counts as settled.
    if (rates.size() < 3) return true;
    // A descending partial sort puts the three highest first, so rates[2] is the third best.
    // Example: best 100, third 99.2 is settled (at least 99); 98.5 is not.
    std::partial_sort(rates.begin(), rates.begin() + 3, rates.end(), std::greater<double>());
    return rates[2] >= best * (1.0 - kSettledAgreement);
}

bool InstanceRecord::inflated() const { return bestWaiting() > kInflatedWaiting; }

bool InstanceRecord::contended() const {
    int round, run;
    bestRun(&round, &run);
    if (round < 0) return false;
    const MeasuredRound& best = rounds[round];
    const double seconds = best.share.wallSeconds();
    // A share that was not measured, or a round with no positive wall time, never counts as
    // contended.
    if (!best.share.measured() || !(seconds > 0)) return false;
    const double taken = best.share.otherShare() + best.share.stealShare();
    // The tick allowance shrinks as the round grows: at 0.5 s the limit is 0.10 + 0.02 / 0.5 =
    // 0.14, so 0.15 taken is contended; at 5 s it is 0.104.
    return taken > kContendedShare + 2 * kTickSeconds / seconds;
}

// Flags come in a fixed order, and one instance may carry several, such as contended and unsettled
// together.
std::vector<std::string> InstanceRecord::flags() const {
    std::vector<std::string> found;
    if (inflated()) found.push_back("inflated");
    if (contended()) found.push_back("contended");
    if (!settled()) found.push_back("unsettled");
    if (cutShort) found.push_back("time-capped");
    return found;
}

// Any thread count of 1 or less, 0 included, is labelled single-threaded.
std::string InstanceRecord::label() const {
    return name + (threads > 1 ? " multi-threaded" : " single-threaded") +
           (simd ? " vector" : " scalar");
}

bool PassRecord::interfered() const {
    // Pass-wide shares are checked first; otherwise any one contended instance is enough.
    if (share.otherShare() > kOtherShareWarning || share.stealShare() > kStealWarning) return true;
    for (const InstanceRecord& instance : instances) {
        if (instance.contended()) return true;
    }
    return false;
}

namespace {

// Adds every round's share into one total and reads the other and steal shares of that total.
double takenShare(const InstanceRecord& instance) {
    CpuShare taken;
    for (const MeasuredRound& round : instance.rounds) taken.add(round.share);
    return taken.otherShare() + taken.stealShare();
}

}  // namespace

std::vector<const InstanceRecord*> PassRecord::worst(std::size_t count) const {
    std::vector<const InstanceRecord*> ranked;
    for (const InstanceRecord& instance : instances) {
        // Only instances with something to show are ranked: inflated ones, or those with any share
        // taken.
        if (instance.inflated() || takenShare(instance) > 0) ranked.push_back(&instance);
    }
    // Inflated instances come first, by waiting share; the rest by taken share; the stable sort
    // keeps pass order among equals.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const InstanceRecord* a, const InstanceRecord* b) {
                         if (a->inflated() != b->inflated()) return a->inflated();
                         if (a->inflated()) return a->bestWaiting() > b->bestWaiting();
                         return takenShare(*a) > takenShare(*b);
                     });
    // A count of 0 returns an empty list.
    if (ranked.size() > count) ranked.resize(count);
    return ranked;
}

}  // namespace zephyrant
