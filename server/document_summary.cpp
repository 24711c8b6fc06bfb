// The result server's view of an uploaded document, read with the program's own document reader
// and checked with the program's own keyed checksum, so it accepts exactly what the program writes.
#include "server/document_summary.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>

#include "document/document.h"

namespace zephyrant {
namespace {

// Markup declarations ("<!DOCTYPE", "<!ENTITY", "<![CDATA[") are refused before any parser sees the
// text: an internal entity referenced many times would otherwise be expanded by the reader into
// gigabytes. Only comments ("<!--") may use "<!"; the program writes none of the others.
bool declaresMarkup(const std::string& xml) {
    for (size_t at = xml.find("<!"); at != std::string::npos; at = xml.find("<!", at + 2)) {
        if (xml.compare(at, 4, "<!--") != 0) return true;
    }
    return false;
}

// The one libxml2 tree of a text, freed with it. The program writes no DTD and always names its
// root "zephyrant"; anything else is not a result, even where a lenient reader would make
// something of it.
class ParsedText {
public:
    explicit ParsedText(const std::string& xml)
        : doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "upload.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    ~ParsedText() { xmlFreeDoc(doc); }
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    // The root element of a result, or null with the reason.
    xmlNode* resultRoot(std::string* error) const {
        if (!doc) return fail("document is not well-formed XML", error);
        xmlNode* root = xmlDocGetRootElement(doc);
        const bool result = root && !doc->intSubset && !doc->extSubset &&
                            std::strcmp(reinterpret_cast<const char*>(root->name), "zephyrant") == 0;
        return result ? root : fail("document is not a zephyrant result", error);
    }

private:
    static xmlNode* fail(const char* reason, std::string* error) {
        if (error) *error = reason;
        return nullptr;
    }
    xmlDoc* doc;
};

ResultSummary summarizeResult(const DocResult& result) {
    ResultSummary summary;
    summary.threads = result.threads;
    summary.simd = result.simd;
    summary.rate = result.result;
    summary.comment = result.comment;
    summary.score = result.score;
    summary.percent = result.percent;
    return summary;
}

BenchmarkSummary summarizeBenchmark(const DocBenchmark& benchmark) {
    BenchmarkSummary summary;
    summary.name = benchmark.name;
    summary.id = benchmark.id;
    summary.units = benchmark.units;
    for (const auto& result : benchmark.results) summary.results.push_back(summarizeResult(*result));
    return summary;
}

SectionSummary summarizeSection(const DocSection& section) {
    SectionSummary summary;
    summary.name = section.name;
    summary.id = section.id;
    summary.score = section.score;
    summary.percent = section.percent;
    for (const auto& benchmark : section.benchmarks) {
        summary.benchmarks.push_back(summarizeBenchmark(*benchmark));
    }
    return summary;
}

MetricSummary summarizeMetric(const DocMetric& metric) {
    MetricSummary summary;
    summary.id = metric.id;
    summary.name = metric.name;
    summary.value = metric.value;
    summary.ivalue = metric.ivalue;
    return summary;
}

void summarizeRoot(const DocZephyrant& document, DocumentSummary* summary) {
    *summary = DocumentSummary();
    summary->version = document.version;
    summary->checksum = document.checksumValue;
    summary->score = document.score;
    summary->elapsed = document.elapsed;
    for (const auto& metric : document.metrics) summary->metrics.push_back(summarizeMetric(*metric));
    for (const auto& section : document.sections) {
        summary->sections.push_back(summarizeSection(*section));
    }
}

// Without declarations every reference shrinks (a predefined entity or a character reference is
// longer than what it stands for), so no string the reader produces can outgrow the document.
// Checked anyway, for the whole document, so that a reader change cannot reopen the hole unseen.
size_t textBytes(const DocumentSummary& summary) {
    size_t bytes = summary.version.size() + summary.checksum.size();
    for (const MetricSummary& metric : summary.metrics)
        bytes += metric.name.size() + metric.value.size();
    for (const SectionSummary& section : summary.sections) {
        bytes += section.name.size();
        for (const BenchmarkSummary& benchmark : section.benchmarks) {
            bytes += benchmark.name.size();
            for (const ResultSummary& result : benchmark.results) bytes += result.comment.size();
        }
    }
    return bytes;
}

// The lenient reading of a stored or saved document: one parse, no shape checks.
bool readDocument(const std::string& xml, DocZephyrant* document, std::string* error) {
    if (declaresMarkup(xml)) {
        if (error) *error = "document is not a zephyrant result: it declares a DTD or entities";
        return false;
    }
    if (xml.size() > static_cast<size_t>(INT_MAX)) {
        if (error) *error = "document is not well-formed XML";
        return false;
    }
    const ParsedText parsed(xml);
    xmlNode* root = parsed.resultRoot(error);
    return root && document->parse_xml(root);
}

bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

}  // namespace

void initDocumentReader() { xmlInitParser(); }

bool summarizeDocument(const std::string& xml, DocumentSummary* summary, std::string* error) {
    DocZephyrant document;
    if (!readDocument(xml, &document, error)) return false;
    summarizeRoot(document, summary);
    if (textBytes(*summary) > xml.size()) {
        if (error) *error = "document expands beyond its own size";
        return false;
    }
    return true;
}

bool readUpload(const std::string& xml, const DocumentBounds& bounds, DocumentSummary* summary,
                bool* checksumOk, std::string* error) {
    if (xml.size() > static_cast<size_t>(INT_MAX)) return fail(error, "document is too large");
    const ParsedText parsed(xml);
    xmlNode* root = parsed.resultRoot(error);
    if (!root || !checkDocumentTree(root, bounds, error)) return false;
    DocZephyrant document;
    document.parse_xml(root);
    *checksumOk = document.checksum() == document.checksumValue;
    summarizeRoot(document, summary);
    return checkCatalogue(*summary, bounds, error);
}

bool documentChecksum(const std::string& xml, std::string* checksum, std::string* error) {
    DocZephyrant document;
    if (!readDocument(xml, &document, error)) return false;
    *checksum = document.checksum();
    return true;
}

bool checksumMatches(const std::string& xml) {
    DocZephyrant document;
    if (!readDocument(xml, &document, nullptr)) return false;
    return document.checksum() == document.checksumValue;
}

}  // namespace zephyrant
