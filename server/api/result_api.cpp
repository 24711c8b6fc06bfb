// The result server's machine-readable answers: results, searches and comparisons as JSON, and
// searches as CSV. Field names are documented in README.md.
#include "server/api/result_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "output/format_result.h"
#include "server/pages/browse_pages.h"
#include "server/pages/comparison.h"
#include "server/pages/html.h"
#include "server/api/json.h"
#include "server/pages/pages.h"

namespace zephyrant {
namespace {

// This metric id is read as the processor column of the benchmark CSV; browse.cpp's processorOf
// looks up the same id.
const int kProcessorMetric = 6;

void writeRun(JsonWriter& json, const ResultSummary& run) {
    json.beginObject()
        .key("threads").integer(run.threads)
        .key("simd").boolean(run.simd)
        .key("rate").number(run.rate)
        .key("rate_text").string(run.comment)
        .key("score").integer(run.score)
        .key("percent").integer(run.percent)
        .endObject();
}

// Units go out both as the stored integer and as unitText's name for it.
void writeSection(JsonWriter& json, const SectionSummary& section) {
    json.beginObject().key("id").integer(section.id).key("name").string(section.name)
        .key("score").integer(section.score).key("percent").integer(section.percent)
        .key("benchmarks").beginArray();
    for (const BenchmarkSummary& benchmark : section.benchmarks) {
        json.beginObject()
            .key("id")
            .integer(benchmark.id)
            .key("name")
            .string(benchmark.name)
            .key("units")
            .integer(benchmark.units)
            .key("units_text")
            .string(unitText(static_cast<BenchmarkUnit>(benchmark.units)))
            .key("results")
            .beginArray();
        for (const ResultSummary& run : benchmark.results) writeRun(json, run);
        json.endArray().endObject();
    }
    json.endArray().endObject();
}

void writeStanding(JsonWriter& json, const ProcessorStanding& standing) {
    json.beginObject().key("rank").integer(standing.rank).key("count").integer(standing.count)
        .key("min_score").integer(standing.minScore).key("max_score").integer(standing.maxScore)
        .key("histogram").beginArray();
    for (long long count : standing.histogram) json.integer(count);
    json.endArray().key("result_bin").integer(standing.resultBin).endObject();
}

// Everything of a result but its key, which only its uploader may know.
void writeResult(JsonWriter& json, const StoredResult& result, const ProcessorStanding* standing) {
    const DocumentSummary& s = result.summary;
    json.beginObject().key("id").integer(result.id).key("created").integer(result.created)
        .key("profile");
    // An empty profile is written as null rather than as an empty string.
    if (result.profile.empty()) json.null();
    else json.string(result.profile);
    json.key("version").string(s.version).key("score").integer(s.score)
        .key("elapsed").number(s.elapsed).key("page").string(viewPath(result.id))
        .key("document").string("/zephyrant2/document?id=" + std::to_string(result.id))
        .key("metrics").beginArray();
    for (const MetricSummary& metric : s.metrics)
        json.beginObject().key("id").integer(metric.id).key("name").string(metric.name)
            .key("value").string(metric.value).key("ivalue").integer(static_cast<long long>(metric.ivalue))
            .endObject();
    json.endArray().key("sections").beginArray();
    for (const SectionSummary& section : s.sections) writeSection(json, section);
    json.endArray();
    // The standing key appears only when a standing is given. compareJson passes null, so compared
    // results never carry one.
    if (standing) writeStanding(json.key("standing"), *standing);
    json.endObject();
}

// Writes null when scoreRatio reports no ratio for this pair.
void writeRatio(JsonWriter& json, int score, int base) {
    double ratio = 0;
    if (scoreRatio(score, base, &ratio)) json.number(ratio);
    else json.null();
}

// Scores of one row across the compared results (null where a result lacks it) and their
// ratios to the first.
template <typename Cell, typename Score>
void writeRow(JsonWriter& json, const std::vector<const Cell*>& cells, Score score) {
    // cells[0] is read, so there must be at least one cell. When the first result lacks the row,
    // the base is -1 and scoreRatio decides each ratio from that.
    const int base = cells[0] ? score(*cells[0]) : -1;
    json.key("scores").beginArray();
    // Both arms of the conditional return the writer, so integer or null can be chosen inline.
    for (const Cell* c : cells) c ? json.integer(score(*c)) : json.null();
    json.endArray().key("ratios").beginArray();
    // writeRatio returns void, so null's result is cast to void to give both arms one type.
    for (const Cell* c : cells) c ? writeRatio(json, score(*c), base) : void(json.null());
    json.endArray();
}

void writeComparedRun(JsonWriter& json, const ComparedRun& run) {
    json.beginObject().key("benchmark").string(run.benchmark).key("threads").integer(run.threads)
        .key("simd").boolean(run.simd);
    // rates and rate_texts run parallel to the scores array: one entry per compared result, with
    // null in the same places.
    writeRow(json, run.cells, [](const ResultSummary& r) { return r.score; });
    json.key("rates").beginArray();
    for (const ResultSummary* r : run.cells) r ? json.number(r->rate) : json.null();
    json.endArray().key("rate_texts").beginArray();
    for (const ResultSummary* r : run.cells) r ? json.string(r->comment) : json.null();
    json.endArray().endObject();
}

// A spreadsheet takes a cell for a formula when it starts with = + - or @, also after leading
// blanks or control characters, and treats one starting with a tab or CR specially as well.
bool looksLikeFormula(const std::string& value) {
    // Bytes up to 0x20 (space and control characters) are skipped first, so " -1" counts as a
    // formula.
    size_t at = 0;
    while (at < value.size() && static_cast<unsigned char>(value[at]) <= 0x20) ++at;
    if (at < value.size() && std::strchr("=+-@", value[at]) != nullptr) return true;
    // A tab or CR as the very first byte counts even when no formula sign follows, e.g. a tab
    // followed by "abc".
    return !value.empty() && (value[0] == '\t' || value[0] == '\r');
}

std::string csvCell(const std::string& text) {
    std::string value = text;
    // The apostrophe goes in before quoting, so =1,2 becomes '=1,2 and then, since it holds a
    // comma, is wrapped in quotes.
    if (looksLikeFormula(value)) value = "'" + value;
    // Only cells holding a comma, quote, CR or LF are quoted, and inside the quotes each quote is
    // doubled, so a"b becomes "a""b".
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Returns empty when the result has no such metric, which leaves the CSV cell empty.
std::string metricValue(const DocumentSummary& summary, int id) {
    for (const MetricSummary& metric : summary.metrics)
        if (metric.id == id) return metric.value;
    return std::string();
}

// One line per instance of every benchmark of `result`.
void addBenchmarkRows(const StoredResult& result, std::string* csv) {
    // The first four columns are the same for every row of a result, so they are built once.
    const std::string head = std::to_string(result.id) + "," + isoTime(result.created) + "," +
                             csvCell(metricValue(result.summary, kProcessorMetric)) + ",";
    for (const SectionSummary& section : result.summary.sections) {
        for (const BenchmarkSummary& benchmark : section.benchmarks) {
            const std::string units = unitText(static_cast<BenchmarkUnit>(benchmark.units));
            // Numbers and the scalar/vector form are written bare because they hold no comma or
            // quote. A rate that is not finite leaves an empty cell instead of jsonNumber's null.
            // Each row ends in CRLF.
            for (const ResultSummary& run : benchmark.results)
                *csv += head + csvCell(section.name) + "," + csvCell(benchmark.name) + "," +
                        std::to_string(run.threads) + "," + (run.simd ? "vector" : "scalar") + "," +
                        (std::isfinite(run.rate) ? jsonNumber(run.rate) : std::string()) + "," +
                        csvCell(units) + "," + csvCell(run.comment) + "," +
                        std::to_string(run.score) + "\r\n";
        }
    }
}

}  // namespace

std::string benchmarksCsv(const std::vector<StoredResult>& results) {
    // The column order here must match the cells addBenchmarkRows writes. With no results, only
    // the header is returned.
    std::string csv =
        "result,created,processor,section,benchmark,threads,form,rate,units,rate_text,score\r\n";
    for (const StoredResult& result : results) addBenchmarkRows(result, &csv);
    return csv;
}

std::string resultJson(const StoredResult& result, const ProcessorStanding* standing) {
    ApiJsonWriter json;
    writeResult(json, result, standing);
    // Every JSON answer ends with a newline after the document.
    return json.text() + "\n";
}

std::string searchJson(const SearchQuery& query, const ResultPage& page, const std::string& path) {
    ApiJsonWriter json;
    // Builds a page link from `path`. The query text is joined with ?, or with & when `path`
    // already has a query such as /api/profile?name=P. With no query text, the bare path is used.
    auto address = [&query, &path](const PagePosition& at) {
        const std::string text = searchQueryText(query, at, kDefaultPageSize);
        if (text.empty()) return path;
        return path + (path.find('?') == std::string::npos ? "?" : "&") + text;
    };
    const PageNeighbours n = pageNeighbours(query, page);
    // Past kCountBound the total is that bound, not exact, and there are no page numbers.
    json.beginObject().key("total").integer(std::min(page.total, kCountBound))
        .key("total_exact").boolean(page.totalExact).key("page").integer(query.page)
        .key("per_page").integer(query.pageSize).key("pages");
    // The page count is given only when the total is exact; otherwise pages is null.
    if (page.totalExact) json.integer(pageCount(page.total, query.pageSize));
    else json.null();
    json.key("newer");
    // newer and older are links to the neighbouring pages, or null where pageNeighbours finds
    // none.
    if (n.hasNewer) json.string(address(n.newer));
    else json.null();
    json.key("older");
    if (n.hasOlder) json.string(address(n.older));
    else json.null();
    json.key("results").beginArray();
    for (const ResultListing& item : page.results) {
        json.beginObject().key("id").integer(item.id).key("score").integer(item.score)
            .key("created").integer(item.created).key("version").string(item.version)
            .key("processor").string(item.processor).key("platform").string(item.platform)
            .key("os").string(item.os).key("profile");
        if (item.profile.empty()) json.null();
        else json.string(item.profile);
        // url points at this result's JSON answer, not at its HTML page.
        json.key("url").string("/api/results/" + std::to_string(item.id)).endObject();
    }
    json.endArray().endObject();
    return json.text() + "\n";
}

std::string compareJson(const std::vector<StoredResult>& results) {
    ApiJsonWriter json;
    json.beginObject().key("ids").beginArray();
    for (const StoredResult& r : results) json.integer(r.id);
    json.endArray().key("results").beginArray();
    for (const StoredResult& r : results) writeResult(json, r, nullptr);
    json.endArray().key("overall").beginObject();
    // Every result has a summary, so the overall row has no null cells. results must not be empty,
    // because writeRow reads the first cell.
    std::vector<const DocumentSummary*> overall;
    for (const StoredResult& r : results) overall.push_back(&r.summary);
    writeRow(json, overall, [](const DocumentSummary& s) { return s.score; });
    json.endObject().key("sections").beginArray();
    // Each compared section writes its own score row in the same scores/ratios layout as the
    // overall row, followed by its runs.
    for (const ComparedSection& section : alignSections(results)) {
        json.beginObject().key("name").string(section.name);
        writeRow(json, section.cells, [](const SectionSummary& s) { return s.score; });
        json.key("runs").beginArray();
        for (const ComparedRun& run : section.runs) writeComparedRun(json, run);
        json.endArray().endObject();
    }
    json.endArray().endObject();
    return json.text() + "\n";
}

std::string errorJson(const std::string& message) {
    ApiJsonWriter json;
    // The error answer is a single object holding one key, error.
    json.beginObject().key("error").string(message).endObject();
    return json.text() + "\n";
}

std::string searchCsv(const ResultPage& page) {
    // Follows the same rules as the benchmark CSV: text cells go through csvCell, id and score are
    // bare numbers, and created is isoTime's text.
    std::string csv = "id,created,score,version,processor,platform,os,profile\r\n";
    for (const ResultListing& item : page.results)
        csv += std::to_string(item.id) + "," + isoTime(item.created) + "," +
               std::to_string(item.score) + "," + csvCell(item.version) + "," +
               csvCell(item.processor) + "," + csvCell(item.platform) + "," + csvCell(item.os) +
               "," + csvCell(item.profile) + "\r\n";
    return csv;
}

}  // namespace zephyrant
