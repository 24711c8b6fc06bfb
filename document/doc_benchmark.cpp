// One benchmark in the result tree: its tables and checksum text.
#include "document/doc_benchmark.h"

#include <locale>
#include <sstream>

namespace zephyrant {
namespace {

using doc_table::attribute;
using doc_table::child;

// Written in this order by xml(); reading matches attributes by name, so the order only shapes the
// output. units is stored but left out of the checksum text.
DocAttribute benchmarkAttributes[] = {
    attribute<&DocBenchmark::name>("name"),
    attribute<&DocBenchmark::id>("id"),
    attribute<&DocBenchmark::units>("units"),
    doc_table::endAttributes(),
};

DocChild benchmarkChildren[] = {
    child<&DocBenchmark::results>("results"),
    doc_table::endChildren(),
};

}  // namespace

DocAttribute* DocBenchmark::attributes() { return benchmarkAttributes; }
DocChild* DocBenchmark::children() { return benchmarkChildren; }

// Fields are joined without separators in the classic locale, so id 3 and name "Sort" give
// "3Sort", followed by each result's text in list order.
std::string DocBenchmark::checksum() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << id << name;
    for (const auto& result : results) text << result->checksum();
    return text.str();
}

}  // namespace zephyrant
