// The generic XML writer: walks a node's descriptor tables.
#include "document/doc_node.h"

#include <locale>
#include <sstream>

#include "document/document_text.h"

namespace zephyrant {
namespace {

void writeReal(std::ostream& out, double value) {
    out << std::fixed;
    out.precision(1);
    out << value;
}

void writeAttributeValue(std::ostream& out, const DocAttribute& entry, DocNode* node) {
    void* member = entry.member(node);
    switch (entry.kind) {
        case kAttributeBool: out << (*static_cast<bool*>(member) ? "1" : "0"); break;
        case kAttributeInt: out << *static_cast<int*>(member); break;
        case kAttributeUnsigned64: out << *static_cast<unsigned long long*>(member); break;
        case kAttributeReal: writeReal(out, *static_cast<double*>(member)); break;
        case kAttributeText: out << encodeXML(*static_cast<std::string*>(member)); break;
        default: break;
    }
}

void writeAttributes(std::ostream& out, DocNode* node) {
    const DocAttribute* entry = node->attributes();
    for (; entry != nullptr && entry->kind != kAttributeEnd; ++entry) {
        out << " " << entry->name << "=\"";
        writeAttributeValue(out, *entry, node);
        out << "\"";
    }
}

void writeChild(std::ostream& out, const DocChild& entry, DocNode* node) {
    switch (entry.kind) {
        case kChildInt:
            out << "<" << entry.name << ">" << *static_cast<int*>(entry.member(node));
            out << "</" << entry.name << ">\n";
            break;
        case kChildReal:
            out << "<" << entry.name << ">";
            writeReal(out, *static_cast<double*>(entry.member(node)));
            out << "</" << entry.name << ">\n";
            break;
        case kChildList:
            out << "<" << entry.name << ">\n";
            for (std::size_t i = 0; i < entry.list.size(node); ++i) {
                out << entry.list.item(node, i)->xml();
            }
            out << "</" << entry.name << ">\n";
            break;
        default: break;
    }
}

const char* entityFor(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '\'': return "&apos;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        // A parser normalises these three to spaces or line feeds inside an attribute; as
        // character references they read back as themselves.
        case '\t': return "&#9;";
        case '\n': return "&#10;";
        case '\r': return "&#13;";
        default: return nullptr;
    }
}

}  // namespace

std::string DocNode::xml() {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "<" << node_name();
    writeAttributes(out, this);
    const DocChild* entry = children();
    if (entry == nullptr) {
        out << " />\n";
        return out.str();
    }
    out << ">\n";
    for (; entry->kind != kChildEnd; ++entry) writeChild(out, *entry, this);
    out << "</" << node_name() << ">\n";
    return out.str();
}

// One left-to-right pass: each special character becomes its entity exactly once, which is what
// replacing "&" first and then the others in turn yields. Bytes no document may carry are replaced
// first, so whatever a value holds the document parses (the probes replace them earlier, before
// the checksum, so that it still verifies).
std::string encodeXML(std::string text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : documentText(text)) {
        const char* entity = entityFor(c);
        if (entity != nullptr) {
            encoded += entity;
        } else {
            encoded += c;
        }
    }
    return encoded;
}

}  // namespace zephyrant
