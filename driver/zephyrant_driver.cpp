// The suite driver.
#include "driver/zephyrant_driver.h"

#include <iostream>
#include <memory>

#include "document/document.h"
#include "driver/baseline.h"
#include "framework/thread_affinity.h"
#include "framework/timer.h"
#include "output/format_result.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

// Metrics above this id are not recorded in the document.
const int kLastDocumentMetric = 21;

}  // namespace

ZephyrantDriver::ZephyrantDriver(OutputFilter* filter)
    : simdSupported(systemMetricInteger(kSimd) != 0),
      completed(0),
      filter(filter),
      cancelled(false),
      factoryLookup(&Metadata::benchmark_factory),
      wrongResultCount(0),
      pass(0),
      remeasureEnabled(true),
      inPass(false) {
    // Before any instance exists: the framework sizes and places workers by this count, and
    // worker threads read it without a lock.
    setLogicalProcessorCount(static_cast<int>(systemMetricInteger(kLogicalProcessors)));
}

void ZephyrantDriver::addMetrics(DocZephyrant* document) {
    for (int id = 1; id <= kLastDocumentMetric; ++id) {
        const SystemMetricType code = static_cast<SystemMetricType>(id);
        std::unique_ptr<DocMetric> metric = std::make_unique<DocMetric>();
        metric->id = id;
        metric->name = systemMetricName(code);
        metric->value = systemMetric(code);
        metric->ivalue = systemMetricInteger(code);
        document->metrics.push_back(std::move(metric));
    }
}

// Sections in catalogue order, then the re-measurement of what did not settle; the whole span
// timed into the document's elapsed.
void ZephyrantDriver::runSections(DocZephyrant* document, Instances instances) {
    Timer timer;
    timer.start();
    for (SectionType type : Catalogue::sections()) {
        if (cancelled) break;
        document->sections.push_back(runSection(type, instances));
    }
    passRecord.seconds = timer.elapsed();
    remeasure(0, passRecord.seconds);
    timer.stop();
    document->elapsed = timer.elapsed();
}

std::unique_ptr<DocZephyrant> ZephyrantDriver::runBenchmarks(Metrics metrics,
                                                             Instances instances) {
    std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    completed = 0;
    if (metrics == Metrics::kAttached) addMetrics(document.get());
    filter->startZephyrant(document.get());
    std::unique_ptr<ThreadAffinity> affinity;
    if (systemMetricInteger(kLogicalProcessors) < 4) {
        affinity = std::make_unique<ThreadAffinity>();
        affinity->disable_all_processors();
        affinity->enable_processor(0);
        affinity->set_affinity();
    }
    passRecord = PassRecord();
    passRecord.pass = pass;
    passRecord.remeasure = remeasureEnabled;
    inPass = true;
    runSections(document.get(), instances);
    inPass = false;
    calculateZephyrantScore(document.get());
    filter->passMeasured(passRecord);
    filter->finishZephyrant(document.get());
    if (affinity != nullptr) affinity->set_default_affinity();
    return document;
}

std::unique_ptr<DocSection> ZephyrantDriver::runSection(SectionType type, Instances instances) {
    std::unique_ptr<DocSection> section = std::make_unique<DocSection>();
    section->id = type;
    section->name = Catalogue::section_name(type);
    filter->startSection(section->name);
    for (BenchmarkType code : Catalogue::benchmarks(type)) {
        if (cancelled) break;
        section->benchmarks.push_back(runBenchmark(code, instances));
    }
    filter->finishSection(section.get());
    return section;
}

// An instance whose workload is not part of this build (null factory) is passed over.
std::unique_ptr<DocBenchmark> ZephyrantDriver::runBenchmark(BenchmarkType type,
                                                            Instances instances) {
    const bool multithreadedOnly = instances == Instances::kMultithreadedOnly;
    // None for a code that is not in the catalogue.
    const std::vector<Benchmark::Parameters>& forms = Catalogue::instances(type);
    const Factory factory = factoryLookup(type);
    std::unique_ptr<DocBenchmark> benchmark = std::make_unique<DocBenchmark>();
    benchmark->id = type;
    benchmark->name = Catalogue::benchmark_name(type);
    filter->startBenchmark(benchmark->name);
    const bool alone = !inPass;  // a single benchmark is its own pass
    if (alone) {
        passRecord = PassRecord();
        passRecord.remeasure = remeasureEnabled;
    }
    const std::size_t first = passRecord.instances.size();
    const double start = monotonicSeconds();
    if (factory != nullptr) {
        for (const Benchmark::Parameters& record : forms) {
            if (multithreadedOnly && !record.multithreaded) continue;
            if (record.simd && !simdSupported) continue;
            std::unique_ptr<Benchmark> instance(factory(&record));
            benchmark->units = instance->units();
            benchmark->results.push_back(runBenchmarkInstance(std::move(instance)));
            passRecord.instances.back().parameters = &record;
        }
    }
    if (alone) {
        passRecord.seconds = monotonicSeconds() - start;
        remeasure(first, passRecord.seconds);
        filter->passMeasured(passRecord);
    }
    filter->finishBenchmark(benchmark.get());
    return benchmark;
}

std::unique_ptr<DocResult> ZephyrantDriver::runBenchmarkInstance(
    std::unique_ptr<Benchmark> instance) {
    std::unique_ptr<DocResult> node = std::make_unique<DocResult>();
    InstanceRecord record;
    record.node = node.get();
    measureRound(instance.get(), &record);
    const Result* measured = instance->result();
    record.type = measured->type;
    record.name = Catalogue::benchmark_name(measured->type);
    record.threads = measured->threads;
    record.simd = measured->simd;
    record.units = measured->units;
    publish(record);
    passRecord.instances.push_back(record);
    completed += 1;
    filter->progress(static_cast<float>(completed) / static_cast<float>(getBaselineCount()));
    return node;
}

void ZephyrantDriver::measureRound(Benchmark* instance, InstanceRecord* record) {
    const double start = monotonicSeconds();
    const CpuSample before = cpuSampler();
    instance->run();
    const CpuSample after = cpuSampler();
    const Result* measured = instance->result();
    MeasuredRound round = roundOf(*measured);
    round.seconds = monotonicSeconds() - start;
    round.share.add(before, after);
    passRecord.share.add(before, after);
    record->rounds.push_back(round);
    record->wrong = record->wrong || !instance->wrongResults().empty();
    filter->instanceMeasured(Catalogue::benchmark_name(measured->type), *measured);
    reportWrongResults(*instance);
}

void ZephyrantDriver::publish(const InstanceRecord& record) {
    DocResult* node = record.node;
    node->threads = record.threads;
    node->simd = record.simd;
    node->result = record.bestRate();
    const double baseline = getBaseline(record.type, record.threads > 1, record.simd);
    const InstanceScore score = scoreAgainstBaseline(node->result, baseline);
    node->score = score.score;
    node->percent = score.percent;
    node->comment = formatResult(static_cast<float>(node->result), record.units);
}

// Rounds go through the whole list before any instance's next round, so that an instance's
// rounds lie apart in time: a disturbance of a few seconds then spoils one of them, not all.
// An instance whose next round would pass the cap is left as it stands, and says so.
// Only contended instances are measured again: others are the one disturbance a later round can
// escape. A virtual machine's own spread between runs, and the waiting its housekeeping causes
// when every processor is ours, come back in every round; measuring them again would only
// double a quiet run's time. Those stay flags in the export.
void ZephyrantDriver::remeasure(std::size_t first, double capSeconds) {
    if (!remeasureEnabled) return;
    const double start = monotonicSeconds();
    for (int round = 0; round < kRemeasureRounds; ++round) {
        for (std::size_t i = first; i < passRecord.instances.size(); ++i) {
            InstanceRecord& record = passRecord.instances[i];
            const Factory factory = factoryLookup(record.type);
            if (cancelled) break;
            if (record.parameters == nullptr || factory == nullptr || record.wrong ||
                !record.contended()) {
                continue;
            }
            const double spent = monotonicSeconds() - start;
            if (spent + record.rounds.back().seconds > capSeconds) {
                record.cutShort = true;
                continue;
            }
            std::unique_ptr<Benchmark> instance(factory(record.parameters));
            measureRound(instance.get(), &record);
            publish(record);
            if (inPass) filter->instanceRemeasured(record.label(), record.node);
        }
    }
    passRecord.extraSeconds = monotonicSeconds() - start;
}

// One line per wrong worker, at once and whatever the output filter: a rate measured on wrong
// work must not pass unnoticed.
void ZephyrantDriver::reportWrongResults(Benchmark& instance) {
    const Result* measured = instance.result();
    for (const WrongResult& wrong : instance.wrongResults()) {
        ++wrongResultCount;
        std::cerr << "zephyrant: ";
        if (pass > 0) std::cerr << "pass " << pass << ": ";
        std::cerr << "wrong result in " << Catalogue::benchmark_name(measured->type) << " ("
                  << measured->threads << (measured->threads == 1 ? " thread, " : " threads, ")
                  << (measured->simd ? "vector" : "scalar") << "), worker " << wrong.worker
                  << ", timed run " << wrong.run << ": expected " << wrong.expected << ", got " << wrong.got << "." << std::endl;
    }
}

std::unique_ptr<DocBenchmark> ZephyrantDriver::runSingleBenchmark(int type) {
    return runBenchmark(static_cast<BenchmarkType>(type), Instances::kAll);
}

}  // namespace zephyrant
