// The document checksum (empty until the keyed digest is part of the build).
#include "document/document_checksum.h"

namespace zephyrant {

std::string documentChecksum(const std::string&) { return ""; }

}  // namespace zephyrant
