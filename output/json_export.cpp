// The result as JSON: system information, sections, score, every instance's every run.
#include "output/json_export.h"

#include <fstream>
#include <iostream>

#include "document/document.h"
#include "measurement/measurement_record.h"
#include "output/format_result.h"
#include "output/json_writer.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {

const char* const kJsonSchema = "zephyrant-result-1";

namespace {

// Metrics above this id are not shown in the report either.
const int kLastMetric = 21;

// Writes one object per metric id, from 1 through kLastMetric. Each value is written as a string,
// whatever kind of figure it holds.
void writeSystem(JsonWriter* json) {
    json->key("system").beginArray();
    for (int id = 1; id <= kLastMetric; ++id) {
        const SystemMetricType code = static_cast<SystemMetricType>(id);
        json->beginObject().key("id").integer(id).key("name").string(systemMetricName(code));
        json->key("value").string(systemMetric(code)).endObject();
    }
    json->endArray();
}

// With a null document (a single benchmark) the sections array is empty and the score is null.
// Both keys are still present, so every object has them.
void writeSections(JsonWriter* json, DocZephyrant* document) {
    json->key("sections").beginArray();
    if (document != nullptr) {
        for (const auto& section : document->sections) {
            json->beginObject().key("name").string(section->name);
            json->key("score").integer(section->score).endObject();
        }
    }
    json->endArray();
    json->key("score");
    if (document != nullptr) {
        json->integer(document->score);
    } else {
        json->null();
    }
}

// An unmeasured share writes all three keys as null rather than leaving them out, so every pass
// and round carries the same keys. A negative pressure share alone also becomes null.
void writeShare(JsonWriter* json, const CpuShare& share) {
    if (!share.measured()) {
        json->key("other_share").null().key("steal_share").null().key("cpu_pressure").null();
        return;
    }
    json->key("other_share").number(share.otherShare());
    json->key("steal_share").number(share.stealShare());
    json->key("cpu_pressure");
    if (share.pressureShare() >= 0) {
        json->number(share.pressureShare());
    } else {
        json->null();
    }
}

// Each round lists Benchmark::kTimedRuns runs, reading rates, waiting and switches at the same
// index, so all three must hold at least that many entries.
void writeRound(JsonWriter* json, const MeasuredRound& round) {
    json->beginObject().key("runs").beginArray();
    for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
        json->beginObject().key("rate").number(round.rates[run]);
        json->key("waiting").number(round.waiting[run]);
        json->key("involuntary_switches").integer(round.switches[run]).endObject();
    }
    json->endArray().key("seconds").number(round.seconds);
    writeShare(json, round.share);
    json->endObject();
}

void writeInstance(JsonWriter* json, const InstanceRecord& instance) {
    json->beginObject().key("code").integer(instance.type).key("name").string(instance.name);
    json->key("threads").integer(instance.threads);
    json->key("form").string(instance.simd ? "vector" : "scalar");
    json->key("units").string(unitText(instance.units));
    json->key("rate").number(instance.bestRate());
    json->key("score");
    // The score is null when the instance has no document node.
    if (instance.node != nullptr) {
        json->integer(instance.node->score);
    } else {
        json->null();
    }
    json->key("best_run_seconds").number(instance.bestSeconds());
    json->key("best_run_waiting").number(instance.bestWaiting());
    json->key("median_rate").number(instance.medianRate());
    json->key("settled").boolean(instance.settled());
    // The first round is the original measurement, so one round gives 0 re-measurement rounds. The
    // cast to signed comes before the subtraction, so an empty list gives -1.
    json->key("remeasure_rounds").integer(static_cast<long long>(instance.rounds.size()) - 1);
    json->key("flags").beginArray();
    for (const std::string& flag : instance.flags()) json->string(flag);
    json->endArray().key("rounds").beginArray();
    for (const MeasuredRound& round : instance.rounds) writeRound(json, round);
    json->endArray().endObject();
}

}  // namespace

// Fields are written in order: identity, system, sections and score, timing, pass-wide
// interference, then instances. "warned" uses the same test as interferenceWarning(), so it is
// true exactly when that function returns text for this pass.
std::string resultJson(const std::string& version, const std::string& mode, DocZephyrant* document,
                       const PassRecord& record) {
    JsonWriter json;
    json.beginObject().key("schema").string(kJsonSchema).key("version").string(version);
    json.key("mode").string(mode).key("pass").integer(record.pass);
    writeSystem(&json);
    writeSections(&json, document);
    json.key("remeasure").boolean(record.remeasure);
    json.key("seconds").number(record.seconds).key("extra_seconds").number(record.extraSeconds);
    json.key("interference").beginObject();
    writeShare(&json, record.share);
    json.key("warned").boolean(!record.instances.empty() && record.interfered()).endObject();
    json.key("instances").beginArray();
    for (const InstanceRecord& instance : record.instances) writeInstance(&json, instance);
    json.endArray().endObject();
    return json.text();
}

JsonExport::JsonExport(std::unique_ptr<OutputFilter> inner, const std::string& fileName,
                       const std::string& version)
    : ForwardingFilter(std::move(inner)), fileName(fileName), version(version) {}

// Returns without writing when no record has arrived since the last write, or after a failure, so
// a failing file is reported once. A null document means a single benchmark, whatever the mode.
void JsonExport::write(DocZephyrant* document) {
    if (record == nullptr || failed) return;
    const char* modeName = document == nullptr     ? "single"
                           : mode() == kLoopMode   ? "loop"
                           : mode() == kStressMode ? "stress"
                                                   : "normal";
    // The first write truncates and later ones append, so loop and stress runs give one line per
    // pass. anyWritten is set even when this write fails.
    std::ofstream file(fileName, anyWritten ? std::ios::app : std::ios::trunc);
    file << resultJson(version, modeName, document, *record) << "\n";
    file.close();
    // The record is dropped before the error check. It is valid only until the report goes on, and
    // a pass must not be written twice.
    record = nullptr;
    anyWritten = true;
    // The stream state after close() tells whether opening, writing or closing failed.
    if (file) return;
    failed = true;
    std::cerr << "zephyrant: cannot write to file \"" << fileName << "\"." << std::endl;
}

void JsonExport::startZephyrant(DocZephyrant* document) {
    inPass = true;
    ForwardingFilter::startZephyrant(document);
}

// Written before the report goes on: an interrupt during a later pass keeps this one.
void JsonExport::finishZephyrant(DocZephyrant* document) {
    write(document);
    inPass = false;
    ForwardingFilter::finishZephyrant(document);
}

// A benchmark finished outside a pass is a single-benchmark run, written with a null document;
// inside a pass, finishZephyrant() writes instead.
void JsonExport::finishBenchmark(DocBenchmark* benchmark) {
    if (!inPass) write(nullptr);
    ForwardingFilter::finishBenchmark(benchmark);
}

// Only a pointer to the driver's record is kept; the next write consumes it.
void JsonExport::passMeasured(const PassRecord& measured) {
    record = &measured;
    ForwardingFilter::passMeasured(measured);
}

}  // namespace zephyrant
