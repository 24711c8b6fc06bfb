// One system metric in the result tree: its table and checksum text.
#include "document/doc_metric.h"

#include <locale>
#include <sstream>

namespace zephyrant {
namespace {

using doc_table::attribute;

DocAttribute metricAttributes[] = {
    attribute<&DocMetric::id>("id"),
    attribute<&DocMetric::name>("name"),
    attribute<&DocMetric::value>("value"),
    attribute<&DocMetric::ivalue>("ivalue"),
    doc_table::endAttributes(),
};

}  // namespace

DocAttribute* DocMetric::attributes() { return metricAttributes; }

std::string DocMetric::checksum() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << id << value << ivalue;
    return text.str();
}

}  // namespace zephyrant
