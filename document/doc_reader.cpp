// Reading a saved document: libxml2 parses the text, the descriptor tables drive the walk.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "document/doc_node.h"
#include "document/doc_zephyrant.h"
#include "document/document_text.h"

namespace zephyrant {
namespace {

// A saved document declares no entities, but a foreign text may declare some whose expansion is
// enormous (a hundred kilobytes of references to a fifty-kilobyte entity is a gigabyte).
// xmlNodeListGetString expands without limit, so values are gathered here under a budget: at
// most this many bytes per value, and at most this many nodes walked for it.
const size_t kMaxValueBytes = 1 << 20;
const long kMaxNodesWalked = 1 << 20;
const int kMaxEntityDepth = 32;

struct TextBudget {
    size_t bytesLeft = kMaxValueBytes;
    long nodesLeft = kMaxNodesWalked;
};

void appendBounded(const xmlChar* content, std::string* text, TextBudget* budget) {
    if (content == nullptr) return;
    const std::string piece = reinterpret_cast<const char*>(content);
    // libxml2 hands out UTF-8: a value cut short ends on a character boundary and stays valid.
    const size_t taken = utf8PrefixLength(piece, budget->bytesLeft);
    text->append(piece, 0, taken);
    budget->bytesLeft = taken < piece.size() ? 0 : budget->bytesLeft - taken;
}

void appendNodeList(const xmlNode* node, int depth, std::string* text, TextBudget* budget);

// Text and CDATA give their content; a reference to a declared internal entity gives that
// entity's text (external entities are never loaded, so they give nothing); elements, comments
// and processing instructions give nothing.
void appendNodeText(const xmlNode* node, int depth, std::string* text, TextBudget* budget) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        appendBounded(node->content, text, budget);
        return;
    }
    if (node->type != XML_ENTITY_REF_NODE || depth >= kMaxEntityDepth) return;
    const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
    if (entity == nullptr) return;
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
        appendBounded(entity->content, text, budget);
    } else {
        appendNodeList(entity->children, depth + 1, text, budget);
    }
}

void appendNodeList(const xmlNode* node, int depth, std::string* text, TextBudget* budget) {
    for (; node != nullptr; node = node->next) {
        if (budget->nodesLeft <= 0 || budget->bytesLeft == 0) return;
        --budget->nodesLeft;
        appendNodeText(node, depth, text, budget);
    }
}

// The text of a value node list with entity and character references resolved.
std::string valueText(const xmlNode* nodes) {
    std::string text;
    TextBudget budget;
    appendNodeList(nodes, 0, &text, &budget);
    return text;
}

bool sameName(const std::string& tableName, const xmlChar* xmlName) {
    return xmlName != nullptr && tableName == reinterpret_cast<const char*>(xmlName);
}

// atoi's reading (leading blanks, optional sign, digits; 0 for anything else), clamped to the
// int range instead of overflowing.
int readInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Unsigned, so that the writer's largest value (all ones, "unavailable") reads back unchanged.
unsigned long long readUnsigned64(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 10);
}

double readReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

void storeAttribute(const DocAttribute& entry, DocNode* node, const std::string& value) {
    void* member = entry.member(node);
    switch (entry.kind) {
        case kAttributeBool: *static_cast<bool*>(member) = readInt(value) != 0; break;
        case kAttributeInt: *static_cast<int*>(member) = readInt(value); break;
        case kAttributeUnsigned64:
            *static_cast<unsigned long long*>(member) = readUnsigned64(value);
            break;
        case kAttributeReal: *static_cast<double*>(member) = readReal(value); break;
        case kAttributeText: *static_cast<std::string*>(member) = value; break;
        default: break;
    }
}

void readAttributes(xmlNode* element, DocNode* node) {
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        const DocAttribute* entry = node->attributes();
        for (; entry != nullptr && entry->kind != kAttributeEnd; ++entry) {
            if (!sameName(entry->name, attribute->name)) continue;
            storeAttribute(*entry, node, valueText(attribute->children));
        }
    }
}

// Every element inside `child`, whatever its name, becomes a node of the list's class.
void appendListNodes(const DocChild& entry, DocNode* node, xmlNode* child) {
    for (xmlNode* item = child->children; item != nullptr; item = item->next) {
        if (item->type != XML_ELEMENT_NODE) continue;
        entry.list.append(node)->parse_xml(item);
    }
}

void storeChild(const DocChild& entry, DocNode* node, xmlNode* child) {
    switch (entry.kind) {
        case kChildInt:
            *static_cast<int*>(entry.member(node)) = readInt(valueText(child->children));
            break;
        case kChildReal:
            *static_cast<double*>(entry.member(node)) = readReal(valueText(child->children));
            break;
        case kChildList: appendListNodes(entry, node, child); break;
        default: break;
    }
}

// Only elements match an entry: a comment or processing instruction that happens to carry an
// entry's name is not that element.
void readChildren(xmlNode* element, DocNode* node, const DocChild* table) {
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        for (const DocChild* entry = table; entry->kind != kChildEnd; ++entry) {
            if (sameName(entry->name, child->name)) storeChild(*entry, node, child);
        }
    }
}

}  // namespace

bool DocNode::parse_xml(_xmlNode* element) {
    readAttributes(element, this);
    const DocChild* table = children();
    if (table != nullptr) readChildren(element, this, table);
    return true;
}

// The text is outside input: the network stays off, and neither an external DTD nor an external
// entity is loaded (no XML_PARSE_DTDLOAD, no XML_PARSE_NOENT), so it cannot make the program
// read another file. The writer never emits a document type declaration, so a text with one is
// not a saved document: it is refused before the parser could expand any entity it declares.
// The outermost element is read as the root whatever its name.
bool DocZephyrant::parse_document(const std::string& text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    if (text.find("<!DOCTYPE") != std::string::npos) return false;
    xmlDoc* parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), "noname.xml",
                                   nullptr, XML_PARSE_NONET);
    if (parsed == nullptr) return false;
    xmlNode* root = xmlDocGetRootElement(parsed);
    const bool declared = parsed->intSubset != nullptr || parsed->extSubset != nullptr;
    const bool read = !declared && root != nullptr && parse_xml(root);
    xmlFreeDoc(parsed);
    return read;
}

}  // namespace zephyrant
