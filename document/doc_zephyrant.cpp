// The root of the result tree: its tables, checksum and serialisation.
#include "document/doc_zephyrant.h"

#include <locale>
#include <sstream>

#include "document/md5.h"

namespace zephyrant {
namespace {

using doc_table::attribute;
using doc_table::child;

// xml() refreshes checksumValue before writing; reading stores the saved value there, and
// checksum() still recomputes from the tree.
DocAttribute rootAttributes[] = {
    attribute<&DocZephyrant::version>("version"),
    attribute<&DocZephyrant::checksumValue>("checksum"),
    doc_table::endAttributes(),
};

// elapsed is written and read back but is not part of the checksum text.
DocChild rootChildren[] = {
    child<&DocZephyrant::score>("score"),
    child<&DocZephyrant::elapsed>("elapsed"),
    child<&DocZephyrant::metrics>("metrics"),
    child<&DocZephyrant::sections>("sections"),
    doc_table::endChildren(),
};

}  // namespace

DocAttribute* DocZephyrant::attributes() { return rootAttributes; }
DocChild* DocZephyrant::children() { return rootChildren; }

// Joined without separators in the classic locale; this order (score, metrics, sections) is part
// of the digest.
std::string DocZephyrant::checksumText() {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << score;
    for (const auto& metric : metrics) text << metric->checksum();
    for (const auto& section : sections) text << section->checksum();
    return text.str();
}

// The keyed MD5 of the checksum text, as 32 lowercase hexadecimal digits.
std::string DocZephyrant::checksum() {
    const std::string text = checksumText();
    // The digest sits in per-thread storage that the next call on this thread overwrites, so it is
    // turned into hex at once.
    const unsigned char* digest = checksum_md5(reinterpret_cast<const unsigned char*>(text.data()),
                                               static_cast<int>(text.size()));
    return md5_ascii(digest);
}

std::string DocZephyrant::xml() {
    // Refreshed just before writing so the attribute matches the tree; xmlAsRead skips this.
    checksumValue = checksum();
    return DocNode::xml();
}

}  // namespace zephyrant
