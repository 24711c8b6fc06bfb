// The files the program reads and writes: a saved document in, result documents out.
#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zephyrant {
namespace {

std::string systemError() { return std::strerror(errno); }

// The file a path finally names: a symbolic link is followed so that replacing it replaces the
// file it points to, not the link.
std::string resolved(const std::string& path) {
    char target[PATH_MAX];
    return ::realpath(path.c_str(), target) != nullptr ? std::string(target) : path;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string& content, std::string* error) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            *error = written < 0 ? systemError() : "nothing written";
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// A new, empty, uniquely named file in `directory`; -1 when none can be made.
int makeTemporary(const std::string& directory, std::string* name) {
    std::string pattern = directory + "/.zephyrant-XXXXXX";
    const int fd = ::mkstemp(&pattern[0]);
    if (fd >= 0) *name = pattern;
    return fd;
}

// mkstemp makes the file private; a result file gets the permissions a new file would.
void giveDefaultMode(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

bool writeInPlace(const std::string& path, const std::string& content, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    // Blocking from here on: a reader of the FIFO takes the text at its own pace.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = writeAll(fd, content, error);
    return ::close(fd) == 0 && written;
}

}  // namespace

bool readSavedDocument(const std::string& path, std::string* text) {
    text->clear();
    // O_NONBLOCK: opening a FIFO that has no writer must not wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                         static_cast<unsigned long long>(status.st_size) <= kMaxSavedDocumentBytes;
    std::string content;
    bool complete = false;
    if (regular) {
        // One byte more than the bound shows a file that grew after fstat.
        content.resize(kMaxSavedDocumentBytes + 1);
        size_t filled = 0;
        ssize_t got = 0;
        while (filled < content.size() &&
               ((got = ::read(fd, &content[filled], content.size() - filled)) > 0 ||
                (got < 0 && errno == EINTR))) {
            if (got > 0) filled += static_cast<size_t>(got);
        }
        complete = got == 0 && filled <= kMaxSavedDocumentBytes;
        content.resize(filled);
    }
    ::close(fd);
    if (complete) text->swap(content);
    return complete;
}

bool replaceFile(const std::string& path, const std::string& content, std::string* error) {
    const std::string target = resolved(path);
    struct stat status;
    if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISDIR(status.st_mode)) {
        return writeInPlace(target, content, error);
    }
    std::string temporary;
    const int fd = makeTemporary(directoryOf(target), &temporary);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    giveDefaultMode(fd);
    // fsync: a full disk or an I/O error must show before the old file is replaced.
    bool written = writeAll(fd, content, error);
    if (written && ::fsync(fd) != 0) {
        *error = systemError();
        written = false;
    }
    if (::close(fd) != 0 && written) {
        *error = systemError();
        written = false;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        *error = systemError();
        written = false;
    }
    if (!written) ::unlink(temporary.c_str());
    return written;
}

bool canReplaceFile(const std::string& path, std::string* error) {
    const std::string target = resolved(path);
    struct stat status;
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            *error = std::strerror(EISDIR);
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0) {
            *error = systemError();
            return false;
        }
        if (!S_ISREG(status.st_mode)) return true;  // written in place
    }
    std::string temporary;
    const int fd = makeTemporary(directoryOf(target), &temporary);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

}  // namespace zephyrant
