// The suite driver: runs sections, benchmarks and instances, scores them and builds the document.
#pragma once

#include <atomic>
#include <memory>

#include "document/document.h"
#include "driver/metadata.h"
#include "measurement/measurement_record.h"
#include "output/output_filter.h"

namespace zephyrant {

// Maps a benchmark code to its workload's factory; null for a workload not in this build.
typedef Factory (*FactoryLookup)(BenchmarkType type);

// What a run attaches and measures, named at every call instead of bare booleans.
enum class Metrics : bool { kLeftOut = false, kAttached = true };  // the system metrics
enum class Instances : bool { kAll = false, kMultithreadedOnly = true };

class ZephyrantDriver {
public:
    // The filter is borrowed; every step of a run is reported to it.
    explicit ZephyrantDriver(OutputFilter* filter);
    ~ZephyrantDriver() {}
    ZephyrantDriver(const ZephyrantDriver&) = delete;
    ZephyrantDriver& operator=(const ZephyrantDriver&) = delete;

    std::unique_ptr<DocZephyrant> runBenchmarks(Metrics metrics, Instances instances);
    std::unique_ptr<DocSection> runSection(SectionType type, Instances instances);
    std::unique_ptr<DocBenchmark> runBenchmark(BenchmarkType type, Instances instances);
    // Runs, scores and deletes `benchmark`.
    std::unique_ptr<DocResult> runBenchmarkInstance(std::unique_ptr<Benchmark> benchmark);
    std::unique_ptr<DocBenchmark> runSingleBenchmark(int type);
    // The endless modes: the suite again and again, until the driver is cancelled. Loop mode
    // runs every instance, stress mode only the multi-threaded ones and also writes each pass's
    // score to standard output.
    void runLoopBenchmarks();
    void runStressBenchmarks();
    void calculateZephyrantScore(DocZephyrant* document);
    // Stops the run at the next section or benchmark; never undone. Safe from another thread
    // and from a signal handler (one lock-free atomic store).
    void cancel() { cancelled = true; }

    // Wrong outputs found by the workloads' checks since the driver was made; each one has
    // been reported on standard error as it was found.
    int wrongResults() const { return wrongResultCount; }

    // Replaces the catalogue's factories, so that a run can be made over stand-in workloads.
    void setFactoryLookup(FactoryLookup lookup) { factoryLookup = lookup; }
    // After a pass (or a single benchmark), measures each contended instance again as a fresh
    // instance, at most kRemeasureRounds times and for at most the pass's own time, and publishes
    // the best run over all rounds. On by default; off gives the plain best of eight.
    void setRemeasure(bool enabled) { remeasureEnabled = enabled; }
    // Replaces the reading of the system's processor accounting around each round, so that
    // tests can script what others took.
    void setCpuSampler(CpuSample (*sampler)()) { cpuSampler = sampler; }
    // The record of the last pass or single benchmark, as the filter's passMeasured() saw it.
    const PassRecord& lastPass() const { return passRecord; }

    // Overrides the "SIMD" metric, so that both run orders can be checked on any machine.
    void setSimdSupported(bool supported) { simdSupported = supported; }

private:
    void addMetrics(DocZephyrant* document);
    void runSections(DocZephyrant* document, Instances instances);
    void runEndlessMode(bool stress);
    void reportWrongResults(Benchmark& instance);
    // Runs `instance` and appends its round to `record`, with what others took meanwhile.
    void measureRound(Benchmark* instance, InstanceRecord* record);
    // Re-measures the contended instances of passRecord from `first` on, within `capSeconds`.
    void remeasure(std::size_t first, double capSeconds);
    // Sets the record's document node from its best run over all rounds.
    void publish(const InstanceRecord& record);

    bool simdSupported;
    int completed;
    OutputFilter* filter;
    std::atomic<bool> cancelled;
    static_assert(std::atomic<bool>::is_always_lock_free, "cancel() must be signal-safe");
    FactoryLookup factoryLookup;
    int wrongResultCount;
    int pass;  // the endless modes' pass under way, from 1; 0 outside them
    bool remeasureEnabled;
    bool inPass;  // inside runBenchmarks(): re-measurement waits for the pass's end
    CpuSample (*cpuSampler)() = &sampleCpu;
    PassRecord passRecord;
};

}  // namespace zephyrant
