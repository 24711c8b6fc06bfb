// The result tree's base class, its descriptor tables, the generic XML writer and reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

struct _xmlNode;  // libxml2's parsed element

namespace zephyrant {

class DocNode;

// A node's child elements of one class, in document order; the list owns them.
template <typename Node>
using DocList = std::vector<std::unique_ptr<Node>>;

// Value kinds of attributes: how a member is written (and read back).
enum DocAttributeKind {
    kAttributeEnd = 0,
    kAttributeBool = 1,
    kAttributeInt = 2,
    kAttributeUnsigned64 = 3,
    kAttributeReal = 4,
    kAttributeText = 5,
};

// Value kinds of child elements.
enum DocChildKind {
    kChildEnd = 0,
    kChildInt = 1,
    kChildReal = 2,
    kChildList = 3,
};

// Returns the address of one data member of a node; its type is fixed by the entry's kind
// (bool, int, unsigned long long, double, std::string; int, double).
typedef void* (*DocMemberAccess)(DocNode* node);

// One DocList member of a node, seen through its base class: the walk needs no down-cast.
struct DocListAccess {
    std::size_t (*size)(DocNode* node);
    DocNode* (*item)(DocNode* node, std::size_t index);
    // Appends a new empty node, made by its class's factory, and returns it; the list owns it.
    DocNode* (*append)(DocNode* node);
    // A new empty node of the list's class, on its own: its tables describe every entry.
    std::unique_ptr<DocNode> (*make)();
};

struct DocAttribute {
    int kind;
    std::string name;
    DocMemberAccess member;
};

struct DocChild {
    int kind;
    std::string name;
    DocMemberAccess member;  // kinds 1 and 2
    DocListAccess list;      // kind 3 only
};

// Abstract node. A class describes its element with its two tables only; xml() and parse_xml()
// walk those tables, so names, order and value types are stated once per class.
class DocNode {
public:
    // Fills this node from a parsed element: attributes and child elements named in the tables
    // are read, anything else is ignored; list entries create, append and fill new nodes.
    // Reading adds to the node (lists are appended to). Always returns true.
    virtual bool parse_xml(_xmlNode* element);
    virtual ~DocNode() {}
    virtual std::string xml();
    // The text this node contributes to the document checksum; the root returns the checksum.
    virtual std::string checksum() = 0;
    // Arrays ending with an entry of kind 0; children() is null for a class without child elements.
    virtual DocAttribute* attributes() = 0;
    virtual DocChild* children() = 0;
    virtual std::string node_name() = 0;
};

// The text with &, ', <, > and " replaced by their XML entities, tab, line feed and carriage
// return by character references, and what XML cannot carry by U+FFFD (documentText).
std::string encodeXML(std::string text);

// Table building: the kind follows from the member's type, so an entry cannot disagree with it.
namespace doc_table {

template <typename T>
constexpr int attributeKindOf() {
    if constexpr (std::is_same<T, bool>::value) return kAttributeBool;
    if constexpr (std::is_same<T, int>::value) return kAttributeInt;
    if constexpr (std::is_same<T, unsigned long long>::value) return kAttributeUnsigned64;
    if constexpr (std::is_same<T, double>::value) return kAttributeReal;
    if constexpr (std::is_same<T, std::string>::value) return kAttributeText;
    return kAttributeEnd;
}

template <typename T>
struct IsDocList : std::false_type {};
template <typename Node>
struct IsDocList<DocList<Node>> : std::true_type {};

template <typename T>
constexpr int childKindOf() {
    if constexpr (std::is_same<T, int>::value) return kChildInt;
    if constexpr (std::is_same<T, double>::value) return kChildReal;
    if constexpr (IsDocList<T>::value) return kChildList;
    return kChildEnd;
}

template <typename Member>
struct MemberPointer;
template <typename Node, typename T>
struct MemberPointer<T Node::*> {
    typedef Node NodeType;
    typedef T ValueType;
};

// The tables' one down-cast: an entry is only ever applied to a node of the class it describes.
template <auto Member>
auto& memberOf(DocNode* node) {
    typedef typename MemberPointer<decltype(Member)>::NodeType Node;
    return static_cast<Node*>(node)->*Member;
}

template <auto Member>
void* access(DocNode* node) {
    return &memberOf<Member>(node);
}

template <auto Member>
std::size_t listSize(DocNode* node) {
    return memberOf<Member>(node).size();
}

template <auto Member>
DocNode* listItem(DocNode* node, std::size_t index) {
    return memberOf<Member>(node)[index].get();
}

template <auto Member>
using ListItem = typename MemberPointer<decltype(Member)>::ValueType::value_type::element_type;

template <auto Member>
DocNode* listAppend(DocNode* node) {
    // Owned before the list grows, so that a failing growth cannot leak it.
    std::unique_ptr<ListItem<Member>> item(ListItem<Member>::factory());
    DocNode* added = item.get();
    memberOf<Member>(node).push_back(std::move(item));
    return added;
}

template <auto Member>
std::unique_ptr<DocNode> listMake() {
    return std::unique_ptr<DocNode>(ListItem<Member>::factory());
}

template <auto Member>
DocAttribute attribute(const char* name) {
    typedef typename MemberPointer<decltype(Member)>::ValueType T;
    static_assert(attributeKindOf<T>() != kAttributeEnd, "no attribute kind for this type");
    return {attributeKindOf<T>(), name, &access<Member>};
}

template <auto Member>
DocChild child(const char* name) {
    typedef typename MemberPointer<decltype(Member)>::ValueType T;
    static_assert(childKindOf<T>() != kChildEnd, "no child kind for this type");
    if constexpr (IsDocList<T>::value) {
        return {kChildList, name, nullptr,
                {&listSize<Member>, &listItem<Member>, &listAppend<Member>, &listMake<Member>}};
    } else {
        return {childKindOf<T>(), name, &access<Member>, {}};
    }
}

inline DocAttribute endAttributes() { return {kAttributeEnd, "", nullptr}; }
inline DocChild endChildren() { return {kChildEnd, "", nullptr, {}}; }

}  // namespace doc_table

}  // namespace zephyrant
