// Fuzz target: any text read as a saved document; what the program writes must read back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zephyrant::DocZephyrant first;
    if (!first.parse_document(text)) return 0;
    const std::string written = first.xml();
    zephyrant::DocZephyrant second;
    // The written document parses, verifies, and writes out exactly as before.
    if (!second.parse_document(written)) std::abort();
    if (second.checksum() != second.checksumValue) std::abort();
    if (second.xml() != written) std::abort();
    return 0;
}
