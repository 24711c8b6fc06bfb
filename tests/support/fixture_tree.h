// Loads a folder of files laid out under their real paths into an in-memory file reader.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sysinfo/file_reader.h"

namespace zephyrant {

// Every regular file below root, keyed by its path from root with a leading "/".
inline MemoryFileReader fixtureTree(const std::string& root) {
    MemoryFileReader files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        files.add("/" + std::filesystem::relative(entry.path(), root).generic_string(), content);
    }
    return files;
}

inline std::string arm64Fixture(const std::string& machine) {
    return std::string(ZEPHYRANT_SOURCE_DIR) + "/tests/sysinfo/fixtures/arm64/" + machine;
}

}  // namespace zephyrant
