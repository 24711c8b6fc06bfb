// The document checksum: the one place where the root's checksum text becomes its digest.
#pragma once

#include <string>

namespace zephyrant {

// The checksum attribute written for a document whose checksum text is `text`. This build
// writes it empty; the keyed digest replaces this function's body.
std::string documentChecksum(const std::string& text);

}  // namespace zephyrant
