// Reading a saved document. This build has no reader: every text is refused and the tree stays
// as it was.
#include "document/doc_zephyrant.h"

namespace zephyrant {

bool DocZephyrant::parse_document(const std::string&) { return false; }

}  // namespace zephyrant
