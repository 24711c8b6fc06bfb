// Reading whole files by path: the real file system, and an in-memory set of files for tests.
#pragma once

#include <map>
#include <string>

namespace zephyrant {

class FileReader {
public:
    virtual ~FileReader() = default;
    // The whole content of path (text or binary); false when it cannot be read.
    virtual bool read(const std::string& path, std::string* content) const = 0;
};

// The files of this machine.
const FileReader& systemFileReader();

// Files held in memory, keyed by their full path.
class MemoryFileReader : public FileReader {
public:
    void add(const std::string& path, const std::string& content) { files[path] = content; }
    bool read(const std::string& path, std::string* content) const override;

private:
    std::map<std::string, std::string> files;
};

}  // namespace zephyrant
