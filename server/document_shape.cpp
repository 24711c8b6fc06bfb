// The shape an uploaded document may have: the linear pre-parse scan, the tree check against the
// writer's tables and the catalogue check.
#include "server/document_shape.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "catalogue/catalogue.h"
#include "document/document.h"
#include "server/document_summary.h"
#include "server/store/result_store.h"

namespace zephyrant {
namespace {

const char kMalformed[] = "document is not well-formed XML";
const char kDeclares[] = "document is not a zephyrant result: it declares a DTD or entities";
const int kLastMetricCode = 25;  // the system metric catalogue's codes are 1 .. 25

// Records reason when the caller asked for one and returns false, so checks can return fail(...)
// directly.
bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

// The four XML whitespace characters; every other byte counts as content.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One pass over the text; every position is looked at a bounded number of times.
class ShapeScan {
public:
    // Keeps references to the text and bounds, so both must outlive the scan.
    ShapeScan(const std::string& xml, const DocumentBounds& bounds, std::string* error)
        : x(xml), b(bounds), error(error) {}

    // Counts bytes of character data between markup; the count resets at each '<', so the limit
    // applies to each run of text, e.g. with maxTextBytes 100 the 101st byte in a row fails. Bytes
    // inside comments and processing instructions are passed over by skipPast and not counted.
    bool run() {
        size_t text = 0;
        while (at < x.size()) {
            if (x[at] != '<') {
                if (++text > b.maxTextBytes)
                    return fail(error, "document text runs over " + std::to_string(b.maxTextBytes) +
                                           " bytes between tags");
                ++at;
                continue;
            }
            text = 0;
            if (!markup()) return false;
        }
        return true;
    }

private:
    // At a '<': a comment, a processing instruction, an end tag or a start tag.
    bool markup() {
        if (at + 1 >= x.size()) return fail(error, kMalformed);
        const char next = x[at + 1];
        // The comment test comes before the '!' test so comments pass; the search for the closing
        // sequence starts after the opening, so the opening's own dashes cannot close it.
        if (x.compare(at, 4, "<!--") == 0) return skipPast("-->", at + 4);
        // Every other construct opening with '!', doctypes and CDATA sections included, is
        // refused.
        if (next == '!') return fail(error, kDeclares);
        if (next == '?') return skipPast("?>", at + 2);
        if (next == '/') {
            // An end tag only lowers the depth and its name is not matched against an open tag
            // here; more end tags than open ones is malformed.
            if (--depth < 0) return fail(error, kMalformed);
            return skipPast(">", at + 2);
        }
        return startTag();
    }

    // Moves at just past the first end found at or after from; no end at all means the construct
    // never closes.
    bool skipPast(const char* end, size_t from) {
        const size_t found = x.find(end, from);
        if (found == std::string::npos) return fail(error, kMalformed);
        at = found + std::strlen(end);
        return true;
    }

    void skipSpace() {
        while (at < x.size() && isSpace(x[at])) ++at;
    }

    // Counts the element before reading it, skips its name, then reads attributes until > or />;
    // only > adds a level, since a self-closing tag has no end tag to lower it again.
    bool startTag() {
        if (++elements > b.maxElements)
            return fail(error, "document has over " + std::to_string(b.maxElements) + " elements");
        ++at;
        while (at < x.size() && !isSpace(x[at]) && x[at] != '/' && x[at] != '>') ++at;
        for (int attributes = 0;; ++attributes) {
            skipSpace();
            if (at >= x.size()) return fail(error, kMalformed);
            if (x[at] == '>') {
                ++at;
                if (++depth > b.maxDepth)
                    return fail(error, "document nests over " + std::to_string(b.maxDepth) + " deep");
                return true;
            }
            if (x[at] == '/') {
                if (at + 1 >= x.size() || x[at + 1] != '>') return fail(error, kMalformed);
                at += 2;
                return true;
            }
            // Checked before each read, so with maxAttributes 3 the fourth attribute fails.
            if (attributes >= b.maxAttributes)
                return fail(error, "document has an element with over " +
                                       std::to_string(b.maxAttributes) + " attributes");
            if (!attribute()) return false;
        }
    }

    // name = "value" or name = 'value'
    bool attribute() {
        // The name must be non-empty and be followed by = and a quoted value, with whitespace
        // allowed around the =.
        const size_t name = at;
        while (at < x.size() && !isSpace(x[at]) && x[at] != '=' && x[at] != '>' && x[at] != '/') ++at;
        if (at == name) return fail(error, kMalformed);
        skipSpace();
        if (at >= x.size() || x[at] != '=') return fail(error, kMalformed);
        ++at;
        skipSpace();
        if (at >= x.size() || (x[at] != '"' && x[at] != '\'')) return fail(error, kMalformed);
        // The value ends at the next quote of the same kind, so the other kind of quote may appear
        // inside it.
        const size_t end = x.find(x[at], at + 1);
        if (end == std::string::npos) return fail(error, kMalformed);
        // Length is of the raw bytes between the quotes, before any reference is resolved; e.g. a
        // value of ab measures 2.
        if (end - at - 1 > b.maxRawValueBytes)
            return fail(error, "document has an attribute value over " +
                                   std::to_string(b.maxRawValueBytes) + " bytes");
        at = end + 1;
        return true;
    }

    const std::string& x;
    const DocumentBounds& b;
    std::string* error;
    // Index of the next unread byte.
    size_t at = 0;
    // Start tags seen so far, self-closing ones included.
    int elements = 0;
    // Open elements; self-closing tags never change it.
    int depth = 0;
};

std::string nameOf(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

// The text of a value: text nodes only (the scan let no declaration through, so every reference
// is a predefined entity or a character reference, already resolved by the parser).
bool valueText(const xmlNode* node, std::string* text) {
    // Appends each node's content to text and fails on the first node that is not a text node; an
    // empty list yields empty text and succeeds.
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_TEXT_NODE) return false;
        if (node->content) *text += reinterpret_cast<const char*>(node->content);
    }
    return true;
}

// True when text from position from to its end is one to most decimal digits, e.g. -12 from
// position 1 with most 10 holds.
bool digits(const std::string& text, size_t from, size_t most) {
    const size_t count = text.size() - from;
    if (count == 0 || count > most) return false;
    return text.find_first_not_of("0123456789", from) == std::string::npos;
}

// An optional minus and at most 10 digits, and the value must fit 32 bits: 2147483648 has 10
// digits but fails the range check.
bool intText(const std::string& text) {
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (!digits(text, sign, 10)) return false;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Up to 20 digits; strtoull sets errno to ERANGE above the largest 64-bit value, so
// 18446744073709551616 fails.
bool unsignedText(const std::string& text) {
    if (!digits(text, 0, 20)) return false;
    errno = 0;
    std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// The writer's fixed notation with one decimal ("-12.5"), and what it prints for the values
// a broken measurement can give.
bool realText(const std::string& text) {
    if (text == "nan" || text == "-nan" || text == "inf" || text == "-inf") return true;
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t point = text.find('.');
    // Without a point everything after the sign must be digits; with one, at least one digit is
    // needed on each side: -12.5 passes, while .5, 12. and -.5 fail.
    if (point == std::string::npos) return digits(text, sign, 400);
    return point > sign && digits(text.substr(0, point), sign, 400) && digits(text, point + 1, 20);
}

// Checks a value against its declared kind; text goes to storableText with the byte limit, and any
// kind not listed fails.
bool valueFits(int attributeKind, const std::string& text, size_t maxValueBytes) {
    switch (attributeKind) {
        case kAttributeBool: return text == "0" || text == "1";
        case kAttributeInt: return intText(text);
        case kAttributeUnsigned64: return unsignedText(text);
        case kAttributeReal: return realText(text);
        case kAttributeText: return storableText(text, maxValueBytes);
        default: return false;
    }
}


class TreeCheck {
public:
    // Walks the parsed tree alongside the shape tables, checking each element's attributes and
    // children against the table for its node.
    TreeCheck(const DocumentBounds& bounds, std::string* error) : b(bounds), error(error) {}

    // Attributes first, then children, which recurse through list back into node for each item.
    bool node(xmlNode* element, DocNode* shape) {
        return attributes(element, shape) && children(element, shape);
    }

private:
    // Linear scan of the shape's attribute table up to its kAttributeEnd entry; a null table
    // allows no attribute.
    const DocAttribute* findAttribute(DocNode* shape, const xmlChar* name) {
        for (const DocAttribute* entry = shape->attributes(); entry && entry->kind != kAttributeEnd;
             ++entry)
            if (entry->name == nameOf(name)) return entry;
        return nullptr;
    }

    bool attributes(xmlNode* element, DocNode* shape) {
        // Each attribute must be in the table and carry no namespace, and its value must be plain
        // text that fits the declared kind; the first failure ends the check.
        for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
            const DocAttribute* entry = findAttribute(shape, attribute->name);
            if (!entry || attribute->ns)
                return fail(error, "document has an unknown attribute in <" + shape->node_name() + ">");
            std::string text;
            if (!valueText(attribute->children, &text) || !valueFits(entry->kind, text, b.maxValueBytes))
                return fail(error, "document has a bad " + entry->name + " attribute in <" +
                                       shape->node_name() + ">");
        }
        return true;
    }

    // Between elements only blanks and comments, as the writer leaves (comments from an editor).
    bool filler(const xmlNode* child, const std::string& parent) {
        // Whitespace-only text passes; other node kinds such as CDATA or processing instructions,
        // and text nodes without content, fail as stray content.
        if (child->type == XML_COMMENT_NODE) return true;
        if (child->type == XML_TEXT_NODE && child->content) {
            for (const xmlChar* c = child->content; *c; ++c)
                if (!isSpace(static_cast<char>(*c)))
                    return fail(error, "document has stray text in <" + parent + ">");
            return true;
        }
        return fail(error, "document has stray content in <" + parent + ">");
    }

    bool children(xmlNode* element, DocNode* shape) {
        const DocChild* table = shape->children();
        // seen runs parallel to the child table so each listed child appears at most once;
        // children may come in any order and any may be absent.
        std::vector<bool> seen;
        for (const DocChild* e = table; e && e->kind != kChildEnd; ++e) seen.push_back(false);
        for (xmlNode* child = element->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                if (!filler(child, shape->node_name())) return false;
                continue;
            }
            // Finds the child's table entry by name; stopping at kChildEnd means the name is
            // unknown.
            size_t index = 0;
            while (table && table[index].kind != kChildEnd && table[index].name != nameOf(child->name))
                ++index;
            if (!table || table[index].kind == kChildEnd || child->ns)
                return fail(error, "document has an unknown element in <" + shape->node_name() + ">");
            if (seen[index])
                return fail(error, "document repeats <" + table[index].name + ">");
            seen[index] = true;
            if (!childElement(child, table[index])) return false;
        }
        return true;
    }

    bool childElement(xmlNode* child, const DocChild& entry) {
        if (entry.kind == kChildList) return list(child, entry);
        std::string text;
        // A leaf child is an int when the table says kChildInt and a real otherwise; it may carry
        // no attributes and only text. The byte limit 0 is never read, since neither kind is text.
        const int kind = entry.kind == kChildInt ? kAttributeInt : kAttributeReal;
        if (child->properties || !valueText(child->children, &text) || !valueFits(kind, text, 0))
            return fail(error, "document has a bad <" + entry.name + "> value");
        return true;
    }

    // A list element holds any number of items, all with the item shape's element name; unlike
    // children, repeats are allowed here.
    bool list(xmlNode* element, const DocChild& entry) {
        if (element->properties) return fail(error, "document has attributes on <" + entry.name + ">");
        // One item shape is made per list, reused for each item and freed when the list is done.
        const std::unique_ptr<DocNode> shape = entry.list.make();
        const std::string itemName = shape->node_name();
        for (xmlNode* item = element->children; item; item = item->next) {
            if (item->type != XML_ELEMENT_NODE) {
                if (!filler(item, entry.name)) return false;
                continue;
            }
            if (nameOf(item->name) != itemName || item->ns)
                return fail(error, "document has an unknown element in <" + entry.name + ">");
            if (!node(item, shape.get())) return false;
        }
        return true;
    }

    const DocumentBounds& b;
    std::string* error;
};

// Only these six unit codes are accepted.
bool knownUnit(int units) {
    switch (units) {
        case kNoUnit:
        case kFlops:
        case kBytesPerSecond:
        case kAllocationsPerSecond:
        case kPixelsPerSecond:
        case kNodesPerSecond: return true;
        default: return false;
    }
}

// Its code divided by 100 must equal its section's code, e.g. code 304 only in section 3.
bool checkBenchmark(const BenchmarkSummary& benchmark, int section, const DocumentBounds& bounds,
                    std::set<int>* seen, std::string* error) {
    const BenchmarkType code = static_cast<BenchmarkType>(benchmark.id);
    // A code the catalogue does not know gets the same name as kNoBenchmark, so equal names mark
    // an unknown code.
    if (Catalogue::benchmark_name(code) == Catalogue::benchmark_name(kNoBenchmark))
        return fail(error, "document has a benchmark code not in the catalogue");
    if (benchmark.id / 100 != section)
        return fail(error, "document has a benchmark outside its section");
    if (!seen->insert(benchmark.id).second)
        return fail(error, "document repeats a benchmark");
    if (!knownUnit(benchmark.units)) return fail(error, "document has an unknown unit code");
    // Caps the number of result entries under one benchmark.
    if (benchmark.results.size() > static_cast<size_t>(bounds.maxResultsPerBenchmark))
        return fail(error, "document has over " + std::to_string(bounds.maxResultsPerBenchmark) +
                               " results for one benchmark");
    return true;
}

}  // namespace

// Runs the linear scan over the raw text without building a tree.
bool scanDocumentShape(const std::string& xml, const DocumentBounds& bounds, std::string* error) {
    return ShapeScan(xml, bounds, error).run();
}

// Checks the tree from its root against a fresh DocZephyrant shape, the top of the writer's
// tables.
bool checkDocumentTree(_xmlNode* root, const DocumentBounds& bounds, std::string* error) {
    DocZephyrant shape;
    return TreeCheck(bounds, error).node(root, &shape);
}

// Metric codes must lie in 1..25 and be unique, section codes must have a catalogue weight of zero
// or more and be unique, then each section's benchmarks are checked.
bool checkCatalogue(const DocumentSummary& summary, const DocumentBounds& bounds,
                    std::string* error) {
    std::set<int> metrics, sections, benchmarks;
    for (const MetricSummary& metric : summary.metrics) {
        if (metric.id < 1 || metric.id > kLastMetricCode)
            return fail(error, "document has a metric code not in the catalogue");
        if (!metrics.insert(metric.id).second) return fail(error, "document repeats a metric");
    }
    for (const SectionSummary& section : summary.sections) {
        const SectionType code = static_cast<SectionType>(section.id);
        // A negative weight marks a section code the catalogue does not know.
        if (Catalogue::section_weight(code) < 0)
            return fail(error, "document has a section code not in the catalogue");
        if (!sections.insert(section.id).second) return fail(error, "document repeats a section");
        // One benchmarks set spans all sections, so a benchmark code may appear only once per
        // document.
        for (const BenchmarkSummary& benchmark : section.benchmarks)
            if (!checkBenchmark(benchmark, section.id, bounds, &benchmarks, error)) return false;
    }
    return true;
}

}  // namespace zephyrant
