// Whole-file reads from the file system and from memory.
#include "sysinfo/file_reader.h"

#include <cstdio>

namespace zephyrant {

namespace {

// Reads in chunks: files under /proc and /sys report a size of 0 or a page, whatever they hold.
class DiskFileReader : public FileReader {
public:
    bool read(const std::string& path, std::string* content) const override {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) return false;
        content->clear();
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) content->append(chunk, got);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        return !failed;
    }
};

}  // namespace

const FileReader& systemFileReader() {
    static const DiskFileReader reader;
    return reader;
}

bool MemoryFileReader::read(const std::string& path, std::string* content) const {
    auto found = files.find(path);
    if (found == files.end()) return false;
    *content = found->second;
    return true;
}

}  // namespace zephyrant
