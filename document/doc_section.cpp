// One section in the result tree: its tables and checksum text. Its score is a child element,
// its percentage an attribute.
#include "document/doc_section.h"

#include <locale>
#include <sstream>

namespace zephyrant {
namespace {

using doc_table::attribute;
using doc_table::child;

DocAttribute sectionAttributes[] = {
    attribute<&DocSection::name>("name"),
    attribute<&DocSection::id>("id"),
    attribute<&DocSection::percent>("percent"),
    doc_table::endAttributes(),
};

DocChild sectionChildren[] = {
    child<&DocSection::score>("score"),
    child<&DocSection::benchmarks>("benchmarks"),
    doc_table::endChildren(),
};

}  // namespace

DocAttribute* DocSection::attributes() { return sectionAttributes; }
DocChild* DocSection::children() { return sectionChildren; }

std::string DocSection::checksum() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << id << name << score;
    for (const auto& benchmark : benchmarks) text << benchmark->checksum();
    return text.str();
}

}  // namespace zephyrant
