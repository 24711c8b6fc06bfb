// INTERIM ADAPTER between the result server and the result document: reads documents with
// libxml2 directly and recomputes their checksum with an interim key. To be replaced by the
// program's own reader (DocZephyrant::parse_document) and keyed checksum (checksum_md5) so that
// the server accepts exactly what the program writes; nothing else in server/ depends on how.
#include <libxml/parser.h>
#include <libxml/tree.h>
// The one-shot MD5 is deprecated in OpenSSL 3 but stays available; it is the digest used here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "server/document_summary.h"

namespace zephyrant {
namespace {

// Interim 96-byte checksum key; must become the program's own key (see the note above).
const char kInterimChecksumKey[] =
    "zephyrant interim checksum key: replaced by the program's keyed checksum when it is linked.-----";

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp((const char*)node->name, name) == 0;
}

std::string nodeText(xmlDoc* doc, const xmlNode* node) {
    xmlChar* value = xmlNodeListGetString(doc, node->children, 1);
    std::string text = value ? (const char*)value : "";
    xmlFree(value);
    return text;
}

// Calls visit(name, value) for each attribute of `element`, in document order.
template <typename Visit>
void forEachAttribute(xmlDoc* doc, const xmlNode* element, Visit visit) {
    for (xmlAttr* attr = element->properties; attr; attr = attr->next) {
        xmlChar* value = xmlNodeListGetString(doc, attr->children, 1);
        visit(std::string((const char*)attr->name), std::string(value ? (const char*)value : ""));
        xmlFree(value);
    }
}

ResultSummary readResult(xmlDoc* doc, const xmlNode* element) {
    ResultSummary result;
    forEachAttribute(doc, element, [&](const std::string& name, const std::string& value) {
        if (name == "threads") result.threads = std::atoi(value.c_str());
        if (name == "simd") result.simd = std::atoi(value.c_str()) != 0;
        if (name == "result") result.rate = std::atof(value.c_str());
        if (name == "comment") result.comment = value;
        if (name == "score") result.score = std::atoi(value.c_str());
        if (name == "percent") result.percent = std::atoi(value.c_str());
    });
    return result;
}

BenchmarkSummary readBenchmark(xmlDoc* doc, const xmlNode* element) {
    BenchmarkSummary benchmark;
    forEachAttribute(doc, element, [&](const std::string& name, const std::string& value) {
        if (name == "name") benchmark.name = value;
        if (name == "id") benchmark.id = std::atoi(value.c_str());
        if (name == "units") benchmark.units = std::atoi(value.c_str());
    });
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (!named(child, "results")) continue;
        for (const xmlNode* item = child->children; item; item = item->next)
            if (item->type == XML_ELEMENT_NODE) benchmark.results.push_back(readResult(doc, item));
    }
    return benchmark;
}

SectionSummary readSection(xmlDoc* doc, const xmlNode* element) {
    SectionSummary section;
    forEachAttribute(doc, element, [&](const std::string& name, const std::string& value) {
        if (name == "name") section.name = value;
        if (name == "id") section.id = std::atoi(value.c_str());
        if (name == "percent") section.percent = std::atoi(value.c_str());
    });
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (named(child, "score")) section.score = std::atoi(nodeText(doc, child).c_str());
        if (!named(child, "benchmarks")) continue;
        for (const xmlNode* item = child->children; item; item = item->next)
            if (item->type == XML_ELEMENT_NODE)
                section.benchmarks.push_back(readBenchmark(doc, item));
    }
    return section;
}

MetricSummary readMetric(xmlDoc* doc, const xmlNode* element) {
    MetricSummary metric;
    forEachAttribute(doc, element, [&](const std::string& name, const std::string& value) {
        if (name == "id") metric.id = std::atoi(value.c_str());
        if (name == "name") metric.name = value;
        if (name == "value") metric.value = value;
        if (name == "ivalue") metric.ivalue = std::strtoull(value.c_str(), nullptr, 10);
    });
    return metric;
}

void readRootChild(xmlDoc* doc, const xmlNode* child, DocumentSummary* summary) {
    if (named(child, "score")) summary->score = std::atoi(nodeText(doc, child).c_str());
    if (named(child, "elapsed")) summary->elapsed = std::atof(nodeText(doc, child).c_str());
    for (const xmlNode* item = child->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE) continue;
        if (named(child, "metrics")) summary->metrics.push_back(readMetric(doc, item));
        if (named(child, "sections")) summary->sections.push_back(readSection(doc, item));
    }
}

void readRoot(xmlDoc* doc, const xmlNode* root, DocumentSummary* summary) {
    forEachAttribute(doc, root, [&](const std::string& name, const std::string& value) {
        if (name == "version") summary->version = value;
        if (name == "checksum") summary->checksum = value;
    });
    for (const xmlNode* child = root->children; child; child = child->next)
        readRootChild(doc, child, summary);
}

// No network, no entity substitution, no DTD loading: documents are outside input. A document
// that carries a DTD at all is refused, since the program never writes one.
const int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

std::string fixedOneDecimal(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(1);
    text << value;
    return text.str();
}

// The text the keyed checksum covers: score, metrics (id, value, ivalue), then sections
// (id, name, score, benchmarks (id, name, results (rate, score, comment, threads, simd))).
std::string checksumText(const DocumentSummary& summary) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << summary.score;
    for (const MetricSummary& metric : summary.metrics)
        text << metric.id << metric.value << metric.ivalue;
    for (const SectionSummary& section : summary.sections) {
        text << section.id << section.name << section.score;
        for (const BenchmarkSummary& benchmark : section.benchmarks) {
            text << benchmark.id << benchmark.name;
            for (const ResultSummary& r : benchmark.results)
                text << fixedOneDecimal(r.rate) << r.score << r.comment << r.threads
                     << (r.simd ? 1 : 0);
        }
    }
    return text.str();
}

std::string keyedDigest(const std::string& text) {
    std::string keyed(kInterimChecksumKey, 96);
    keyed += text;
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(keyed.data()), keyed.size(), digest);
    char hex[2 * MD5_DIGEST_LENGTH + 1];
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

}  // namespace

static_assert(sizeof(kInterimChecksumKey) == 97, "the checksum key has 96 bytes");

void initDocumentReader() { xmlInitParser(); }

bool summarizeDocument(const std::string& xml, DocumentSummary* summary, std::string* error) {
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "noname.xml", nullptr,
                                kParseOptions);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    bool ok = root && !doc->intSubset && named(root, "zephyrant");
    if (ok) {
        *summary = DocumentSummary();
        readRoot(doc, root, summary);
    } else if (error) {
        *error = !root ? "document is not well-formed XML"
                       : "document is not a zephyrant result";
    }
    xmlFreeDoc(doc);
    return ok;
}

bool documentChecksum(const std::string& xml, std::string* checksum, std::string* error) {
    DocumentSummary summary;
    if (!summarizeDocument(xml, &summary, error)) return false;
    *checksum = keyedDigest(checksumText(summary));
    return true;
}

bool checksumMatches(const std::string& xml) {
    DocumentSummary summary;
    if (!summarizeDocument(xml, &summary, nullptr)) return false;
    return keyedDigest(checksumText(summary)) == summary.checksum;
}

}  // namespace zephyrant
