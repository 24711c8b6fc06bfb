// The server's log on standard error: one line per answered request and one per problem, each
// written whole in one call so that lines of concurrent requests never interleave.
#pragma once

#include <functional>
#include <string>

namespace zephyrant {

enum class LogLevel { kError, kWarn, kInfo };

// "error", "warn" or "info"; false for anything else.
bool parseLogLevel(const std::string& text, LogLevel* level);

// A request's address as it may be logged: the path as sent and, of its query string, only the
// values of parameters that are never secret; any other parameter keeps its name with its value
// replaced by "*". Bytes outside printable ASCII are written as %XX.
std::string loggablePath(const std::string& target);

struct LogSettings {
    LogLevel level = LogLevel::kInfo;
    bool accessLog = true;
};

class RequestLog {
public:
    using Sink = std::function<void(const std::string& line)>;  // one whole line, with its '\n'
    explicit RequestLog(LogSettings settings = LogSettings(), Sink sink = Sink());

    // time client method path status bytes ms (at level info, when the access log is on).
    void access(const std::string& client, const std::string& method, const std::string& target,
                int status, size_t bytes, double milliseconds) const;
    // time level client method path: cause (when `level` is within the set level).
    void problem(LogLevel level, const std::string& client, const std::string& method,
                 const std::string& target, const std::string& cause) const;

private:
    LogSettings settings;
    Sink sink;  // default: one write(2) to standard error
};

}  // namespace zephyrant
