// The root of the result tree: its tables, checksum and serialisation.
#include "document/doc_zephyrant.h"

#include <locale>
#include <sstream>

#include "document/doc_metric.h"
#include "document/doc_section.h"
#include "document/document_checksum.h"

namespace zephyrant {
namespace {

using doc_table::attribute;
using doc_table::child;

DocAttribute rootAttributes[] = {
    attribute<&DocZephyrant::version>("version"),
    attribute<&DocZephyrant::checksumValue>("checksum"),
    doc_table::endAttributes(),
};

DocChild rootChildren[] = {
    child<&DocZephyrant::score>("score"),
    child<&DocZephyrant::elapsed>("elapsed"),
    child<&DocZephyrant::metrics>("metrics", &DocMetric::factory),
    child<&DocZephyrant::sections>("sections", &DocSection::factory),
    doc_table::endChildren(),
};

}  // namespace

DocZephyrant::~DocZephyrant() {
    delete_doc_node_list(metrics);
    delete_doc_node_list(sections);
}

DocAttribute* DocZephyrant::attributes() { return rootAttributes; }
DocChild* DocZephyrant::children() { return rootChildren; }

std::string DocZephyrant::checksumText() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << score;
    for (DocNode* metric : metrics) text << metric->checksum();
    for (DocNode* section : sections) text << section->checksum();
    return text.str();
}

std::string DocZephyrant::checksum() { return documentChecksum(checksumText()); }

std::string DocZephyrant::xml() {
    checksumValue = checksum();
    return DocNode::xml();
}

}  // namespace zephyrant
