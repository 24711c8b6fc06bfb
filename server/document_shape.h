// The shape an uploaded document may have: bounds from what the program writes, a linear scan
// that enforces them before any parser runs, and the check of a parsed tree against the writer's
// element tables and the benchmark catalogue.
#pragma once

#include <cstddef>
#include <string>

struct _xmlNode;  // libxml2's parsed element

namespace zephyrant {

struct DocumentSummary;

// How far an upload may go, from what the program writes: 25 catalogue metrics, 4 sections,
// 21 benchmarks with at most 4 results each (about 170 elements, nested 7 deep, at most 6
// attributes on one element, values of a few dozen bytes). Anything beyond is not a result.
struct DocumentBounds {
    int maxElements = 256;
    int maxDepth = 8;
    int maxAttributes = 8;               // on one element
    size_t maxRawValueBytes = 6 * 1024;  // an attribute value as written, references unexpanded
    size_t maxTextBytes = 512;           // between two tags: the largest double, fixed, is 312
    size_t maxValueBytes = 1024;         // a text value once read (UTF-8 bytes)
    int maxResultsPerBenchmark = 4;      // the dot product's four instances
};

// The cheap check that runs before any parser: one pass over the text, time linear in its size,
// refusing markup declarations, malformed tags and anything over `bounds`. False with a reason.
bool scanDocumentShape(const std::string& xml, const DocumentBounds& bounds, std::string* error);

// The parsed root against the writer's tables: only the elements and attributes it writes, each
// at most once where it writes one, values of the kinds it writes, text values within bounds.
bool checkDocumentTree(_xmlNode* root, const DocumentBounds& bounds, std::string* error);

// The read content against the catalogue: metric, section and benchmark codes that exist, each
// at most once, benchmarks in their own section, units the workloads use, results within bounds.
bool checkCatalogue(const DocumentSummary& summary, const DocumentBounds& bounds,
                    std::string* error);

}  // namespace zephyrant
