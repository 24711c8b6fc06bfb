// What a pass measured, instance by instance and round by round, and what it says of the figures.
#pragma once

#include <string>
#include <vector>

#include "framework/benchmark.h"
#include "sysinfo/cpu_share.h"

namespace zephyrant {

class DocResult;

// One round: a fresh instance's eight timed runs.
struct MeasuredRound {
    double rates[Benchmark::kTimedRuns] = {};
    double waiting[Benchmark::kTimedRuns] = {};  // each run's waiting share
    long switches[Benchmark::kTimedRuns] = {};   // each run's involuntary context switches
    double bestSeconds = 0;                      // the best run's wall seconds
    double seconds = 0;                          // the whole round, set-up and check included
    CpuShare share;                              // what others took meanwhile
};

// Thresholds of the judgement below, as fractions.
// Settled: the best run waited at most this share, and the best three runs lie within this much
// of each other. Both at 1%: noise only ever adds time, so a best run that did not wait and two
// more that reach it are the machine's own figure.
constexpr double kSettledWaiting = 0.01;
constexpr double kSettledAgreement = 0.01;
// Inflated: a published best run that still waited more than this share of its time.
constexpr double kInflatedWaiting = 0.02;
// Warned: other processes took more than this share of the processors, or the hypervisor more
// than this much, over the measured intervals. A steady few percent of steal is the host's
// housekeeping on most virtual machines, and lowers every figure alike by less than the
// spread between runs; more is a host that is over-committed.
constexpr double kOtherShareWarning = 0.10;
constexpr double kStealWarning = 0.05;
// Contended: while the best run's round ran, other processes and the hypervisor took more than
// this share of the processors, beyond what the system's tick counting (kTickSeconds, counted
// twice) can account for in a round that short. A neighbour on another processor slows a run
// without making it wait (shared caches, memory, a hyperthread sibling on the host), so a round
// beside one is not the machine's own figure however well its runs agree.
constexpr double kContendedShare = 0.10;
constexpr double kTickSeconds = 0.01;
// A contended instance is measured again at most this many times after its pass.
constexpr int kRemeasureRounds = 2;

// One instance of a pass and all its rounds.
struct InstanceRecord {
    BenchmarkType type = kNoBenchmark;
    std::string name;
    int threads = 0;
    bool simd = false;
    BenchmarkUnit units = kNoUnit;
    const Benchmark::Parameters* parameters = nullptr;  // the catalogue's; null: never re-measured
    DocResult* node = nullptr;                          // the document's, updated as rounds come
    std::vector<MeasuredRound> rounds;
    bool cutShort = false;  // left contended because re-measuring it would pass the time cap
    bool wrong = false;     // a check found a wrong output: its time is not worth another round

    // The best run over every round (highest rate; the first among equals): its round and index,
    // or -1 for both when no run has a positive rate.
    void bestRun(int* round, int* run) const;
    double bestRate() const;
    double bestWaiting() const;
    double bestSeconds() const;
    // The median rate over every run of every round; 0 without runs.
    double medianRate() const;
    // Settled: its best run waited at most kSettledWaiting, its round was not contended and its
    // best three runs agree within kSettledAgreement: the figure is the machine's own. An
    // instance with no positive rate is settled. Only contention causes re-measurement.
    bool settled() const;
    // Its published best run waited more than kInflatedWaiting.
    bool inflated() const;
    // Its published best run's round ran beside others (kContendedShare): the one cause for
    // measuring it again.
    bool contended() const;
    // "inflated", "contended", "unsettled", "time-capped": why the published figure may be low.
    std::vector<std::string> flags() const;
    // "Blowfish single-threaded scalar".
    std::string label() const;
};

// One pass of the suite (or the one benchmark of -b).
struct PassRecord {
    int pass = 0;             // the endless modes' pass number, from 1; 0 for a single run
    bool remeasure = true;    // whether unsettled instances were measured again
    double seconds = 0;       // the first round of every instance, as the pass ran
    double extraSeconds = 0;  // the re-measurement after it
    std::vector<InstanceRecord> instances;
    CpuShare share;  // others and steal over every measured round

    // Others or steal over the pass beyond their warning shares, or an instance still contended
    // after re-measuring.
    bool interfered() const;
    // The instances most likely to be low, worst first: inflated ones by their waiting share,
    // then the others by what was taken from them. At most `count`.
    std::vector<const InstanceRecord*> worst(std::size_t count) const;
};

// The round record of one run() of an instance.
MeasuredRound roundOf(const Result& result);

}  // namespace zephyrant
