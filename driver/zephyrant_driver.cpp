// The suite driver.
#include "driver/zephyrant_driver.h"

#include <iostream>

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
      pass(0) {
    initialize_benchmark_section_data();
}

void ZephyrantDriver::addMetrics(DocZephyrant* document) {
    for (int id = 1; id <= kLastDocumentMetric; ++id) {
        const SystemMetricType code = static_cast<SystemMetricType>(id);
        DocMetric* metric = new DocMetric();
        metric->id = id;
        metric->name = systemMetricName(code);
        metric->value = systemMetric(code);
        metric->ivalue = systemMetricInteger(code);
        document->metrics.push_back(metric);
    }
}

// Sections in catalogue order, the whole span timed into the document's elapsed.
void ZephyrantDriver::runSections(DocZephyrant* document, bool multithreadedOnly) {
    Timer::calibrate();
    Timer* timer = timerFactory();
    timer->start();
    for (SectionType type : section_vector) {
        if (cancelled) break;
        document->sections.push_back(runSection(type, multithreadedOnly));
    }
    timer->stop();
    document->elapsed = timer->elapsed();
    delete timer;
}

DocZephyrant* ZephyrantDriver::runBenchmarks(bool withMetrics, bool multithreadedOnly) {
    DocZephyrant* document = new DocZephyrant();
    completed = 0;
    if (withMetrics) addMetrics(document);
    filter->startZephyrant(document);
    ThreadAffinity* affinity = nullptr;
    if (systemMetricInteger(kLogicalProcessors) < 4) {
        affinity = new ThreadAffinity();
        affinity->disable_all_processors();
        affinity->enable_processor(0);
        affinity->set_affinity();
    }
    runSections(document, multithreadedOnly);
    calculateZephyrantScore(document);
    filter->finishZephyrant(document);
    if (affinity != nullptr) {
        affinity->set_default_affinity();
        delete affinity;
    }
    return document;
}

DocSection* ZephyrantDriver::runSection(SectionType type, bool multithreadedOnly) {
    DocSection* section = new DocSection();
    section->id = type;
    section->name = Metadata::section_name(type);
    filter->startSection(section->name);
    for (BenchmarkType code : section_benchmark_map[type]) {
        if (cancelled) break;
        section->benchmarks.push_back(runBenchmark(code, multithreadedOnly));
    }
    filter->finishSection(section);
    return section;
}

// An instance whose workload is not part of this build (null factory) is passed over.
DocBenchmark* ZephyrantDriver::runBenchmark(BenchmarkType type, bool multithreadedOnly) {
    // find() instead of operator[]: an unknown code must not add an entry to the catalogue.
    const auto found = benchmark_parameter_map.find(type);
    const Factory factory = factoryLookup(type);
    DocBenchmark* benchmark = new DocBenchmark();
    benchmark->id = type;
    benchmark->name = Metadata::benchmark_name(type);
    filter->startBenchmark(benchmark->name);
    if (found != benchmark_parameter_map.end() && factory != nullptr) {
        for (const Benchmark::Parameters& record : found->second) {
            if (multithreadedOnly && !record.multithreaded) continue;
            if (record.simd && !simdSupported) continue;
            Benchmark* instance = factory(&record);
            benchmark->units = instance->units();
            benchmark->results.push_back(runBenchmarkInstance(instance));
        }
    }
    filter->finishBenchmark(benchmark);
    return benchmark;
}

DocResult* ZephyrantDriver::runBenchmarkInstance(Benchmark* instance) {
    DocResult* node = new DocResult();
    instance->run();
    const Result* measured = instance->result();
    filter->instanceMeasured(Metadata::benchmark_name(measured->type), *measured);
    reportWrongResults(*instance);
    node->threads = measured->threads;
    node->simd = measured->simd;
    node->result = measured->value;
    const double baseline = getBaseline(measured->type, measured->threads > 1, measured->simd);
    const InstanceScore score = scoreAgainstBaseline(measured->value, baseline);
    node->score = score.score;
    node->percent = score.percent;
    node->comment = formatResult(static_cast<float>(measured->value), measured->units);
    completed += 1;
    filter->progress(static_cast<float>(completed) / static_cast<float>(getBaselineCount()));
    delete instance;
    return node;
}

// One line per wrong worker, at once and whatever the output filter: a rate measured on wrong
// work must not pass unnoticed.
void ZephyrantDriver::reportWrongResults(Benchmark& instance) {
    const Result* measured = instance.result();
    for (const WrongResult& wrong : instance.wrongResults()) {
        ++wrongResultCount;
        std::cerr << "zephyrant: ";
        if (pass > 0) std::cerr << "pass " << pass << ": ";
        std::cerr << "wrong result in " << Metadata::benchmark_name(measured->type) << " ("
                  << measured->threads << (measured->threads == 1 ? " thread, " : " threads, ")
                  << (measured->simd ? "vector" : "scalar") << "), worker " << wrong.worker
                  << ", timed run " << wrong.run << ": expected " << wrong.expected << ", got " << wrong.got << "." << std::endl;
    }
}

DocBenchmark* ZephyrantDriver::runSingleBenchmark(int type) {
    return runBenchmark(static_cast<BenchmarkType>(type), false);
}

}  // namespace zephyrant
