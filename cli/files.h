// The files the program reads and writes: a saved document in, result documents out.
#pragma once

#include <cstddef>
#include <string>

namespace zephyrant {

// A saved document is a few kilobytes; load mode reads no file larger than this.
const size_t kMaxSavedDocumentBytes = 4 << 20;

// The whole content of a regular file of at most kMaxSavedDocumentBytes. False, with *text
// empty, for anything else: a missing or unreadable path, a directory, a FIFO or device, a larger
// file. Never blocks on a FIFO and never reads more than the bound.
bool readSavedDocument(const std::string& path, std::string* text);

// Writes `content` to a temporary file beside `path` and renames it over `path` once complete, so
// that a failed write leaves the earlier file as it was. A path that names an existing
// non-regular file (a device, a FIFO) is written in place. False, with the reason in *error, when
// the content could not be written whole.
bool replaceFile(const std::string& path, const std::string& content, std::string* error);

// Whether replaceFile(path) can succeed as far as can be known before writing: the directory
// takes a new file, and an existing path is a writable file. Changes nothing on disk.
bool canReplaceFile(const std::string& path, std::string* error);

}  // namespace zephyrant
