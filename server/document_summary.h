// What the result server needs to know of an uploaded document, and how it checks one.
#pragma once

#include <string>
#include <vector>

#include "server/document_shape.h"

namespace zephyrant {

struct ResultSummary {
    int threads = 1;
    bool simd = false;
    double rate = 0.0;
    std::string comment;
    int score = 0;
    int percent = 0;
};

struct BenchmarkSummary {
    std::string name;
    int id = 0;
    int units = 0;
    std::vector<ResultSummary> results;
};

struct SectionSummary {
    std::string name;
    int id = 0;
    int score = 0;
    int percent = 0;
    std::vector<BenchmarkSummary> benchmarks;
};

struct MetricSummary {
    int id = 0;
    std::string name;
    std::string value;
    unsigned long long ivalue = 0;
};

// The content of a result document, as the document reader sees it (strings unescaped).
struct DocumentSummary {
    std::string version;
    std::string checksum;  // as written in the document, not verified
    int score = 0;
    double elapsed = 0.0;
    std::vector<MetricSummary> metrics;
    std::vector<SectionSummary> sections;
};

// The one parse of an upload: the tree is read once and every check uses it. True when the
// document has the program's shape (elements, attributes and value types as the writer makes
// them; catalogue codes, each at most once, benchmarks in their own section) and within `bounds`.
// *checksumOk tells whether its checksum attribute matches its content. False with a reason.
// `xml` has passed scanDocumentShape with the same bounds (the parser's cost is bounded by it).
bool readUpload(const std::string& xml, const DocumentBounds& bounds, DocumentSummary* summary,
                bool* checksumOk, std::string* error);

// Reads a result document. False, with a short reason in *error, when the text is not a
// well-formed document with a "zephyrant" root element. Lenient (no shape checks): for documents
// already stored.
bool summarizeDocument(const std::string& xml, DocumentSummary* summary, std::string* error);

// The checksum the document's content should carry (32 lowercase hexadecimal digits).
bool documentChecksum(const std::string& xml, std::string* checksum, std::string* error);

// True when the document reads and its checksum attribute matches its content.
bool checksumMatches(const std::string& xml);

// Must be called once before documents are read from several threads.
void initDocumentReader();

}  // namespace zephyrant
