// The measurement of one benchmark instance: its table and checksum text.
#include "document/doc_result.h"

#include <locale>
#include <sstream>

namespace zephyrant {
namespace {

using doc_table::attribute;

// Kinds follow the member types: simd is written as 1 or 0 and result as a fixed one-decimal real.
DocAttribute resultAttributes[] = {
    attribute<&DocResult::threads>("threads"),
    attribute<&DocResult::simd>("simd"),
    attribute<&DocResult::result>("result"),
    attribute<&DocResult::comment>("comment"),
    attribute<&DocResult::score>("score"),
    attribute<&DocResult::percent>("percent"),
    doc_table::endAttributes(),
};

}  // namespace

DocAttribute* DocResult::attributes() { return resultAttributes; }

// The same one-decimal format as the writer, so the text matches before saving and after reading
// back; percent is left out. For example, result 12.34, score 5, comment "x", 2 threads and simd
// give "12.35x21".
std::string DocResult::checksum() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed;
    text.precision(1);
    text << result << score << comment << threads << (simd ? "1" : "0");
    return text.str();
}

}  // namespace zephyrant
