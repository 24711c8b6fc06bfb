// Fuzz target: placeholder expansion of the upload messages on any template and arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "submit/string_table.h"

namespace {

// The input split at NUL bytes: template, then up to four arguments.
std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(5);
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part < 4) {
            ++part;
        } else {
            parts[part] += static_cast<char>(data[i]);
        }
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> p = fields(data, size);
    const std::string expanded = zephyrant::replace_string_placeholders(p[0], p[1], p[2], p[3], p[4]);
    // Each placeholder takes one argument verbatim: the text cannot outgrow that.
    if (expanded.size() > p[0].size() * (1 + p[1].size() + p[2].size() + p[3].size() + p[4].size()))
        std::abort();
    if (size > 0) {
        zephyrant::StringTable::instance().get_string(data[0] % 6, p[1], p[2], p[3], p[4]);
    }
    return 0;
}
