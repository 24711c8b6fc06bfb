// The suite driver: runs sections, benchmarks and instances, scores them and builds the document.
#pragma once

#include <atomic>

#include "driver/metadata.h"
#include "output/output_filter.h"

namespace zephyrant {

class DocZephyrant;
class DocSection;
class DocBenchmark;
class DocResult;

// Maps a benchmark code to its workload's factory; null for a workload not in this build.
typedef Factory (*FactoryLookup)(BenchmarkType type);

class ZephyrantDriver {
public:
    // The filter is borrowed; every step of a run is reported to it.
    explicit ZephyrantDriver(OutputFilter* filter);
    ~ZephyrantDriver() {}
    ZephyrantDriver(const ZephyrantDriver&) = delete;
    ZephyrantDriver& operator=(const ZephyrantDriver&) = delete;

    // The caller owns the returned nodes.
    DocZephyrant* runBenchmarks(bool withMetrics, bool multithreadedOnly);
    DocSection* runSection(SectionType type, bool multithreadedOnly);
    DocBenchmark* runBenchmark(BenchmarkType type, bool multithreadedOnly);
    // Runs, scores and deletes `benchmark`.
    DocResult* runBenchmarkInstance(Benchmark* benchmark);
    DocBenchmark* runSingleBenchmark(int type);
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
    // Overrides the "SIMD" metric, so that both run orders can be checked on any machine.
    void setSimdSupported(bool supported) { simdSupported = supported; }

private:
    void addMetrics(DocZephyrant* document);
    void runSections(DocZephyrant* document, bool multithreadedOnly);
    void runEndlessMode(bool stress);
    void reportWrongResults(Benchmark& instance);

    bool simdSupported;
    int completed;
    OutputFilter* filter;
    std::atomic<bool> cancelled;
    static_assert(std::atomic<bool>::is_always_lock_free, "cancel() must be signal-safe");
    FactoryLookup factoryLookup;
    int wrongResultCount;
    int pass;  // the endless modes' pass under way, from 1; 0 outside them
};

}  // namespace zephyrant
