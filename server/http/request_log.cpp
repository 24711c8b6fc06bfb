// The server's log on standard error: one line per answered request and one per problem.
#include "server/http/request_log.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zephyrant {
namespace {

// Query parameters whose values are public (filters, pages, result numbers); a claim's key and
// a profile's name or password are not among them.
bool publicParameter(const std::string& name) {
    // Names are compared exactly as sent, before any percent-decoding, so a spelling such as
    // "per%5Fpage" does not match and its value is masked.
    static const char* const kPublic[] = {"id", "ids", "processor", "platform", "os", "version",
                                          "min_score", "max_score", "page", "per_page",
                                          "before", "after"};
    for (const char* known : kPublic)
        if (name == known) return true;
    return false;
}

// Keeps bytes 0x21 to 0x7E except '"' and '\\'; every other byte, space included, becomes %XX in
// uppercase hex (space gives "%20", 0xC3 gives "%C3"), so a field never contains a space and the
// line's fields stay separable.
void appendEscaped(std::string* out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out->push_back(static_cast<char>(c));
        } else {
            out->push_back('%');
            // c is unsigned, so c >> 4 and c & 15 both index 0..15 within kHex.
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        }
    }
}

// UTC to the millisecond, as journald and log tools sort it.
std::string now() {
    using namespace std::chrono;
    const auto time = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(time);
    // The epoch count modulo 1000 gives the fraction: 1700000000345 ms gives 345.
    const long millis = static_cast<long>(
        duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000);
    std::tm utc{};
    // Fills the local tm rather than shared static storage, since concurrent requests log at once.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

// kInfo falls through to the shared "info" return, as does any value outside the enum.
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::kError: return "error";
        case LogLevel::kWarn: return "warn";
        case LogLevel::kInfo: break;
    }
    return "info";
}

// The whole line goes out in one write call; a short or failed write is neither retried nor
// reported.
void writeToStandardError(const std::string& line) {
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

bool parseLogLevel(const std::string& text, LogLevel* level) {
    // Exact, case-sensitive match against the names levelName gives; *level is untouched when this
    // returns false.
    for (LogLevel known : {LogLevel::kError, LogLevel::kWarn, LogLevel::kInfo}) {
        if (text == levelName(known)) {
            *level = known;
            return true;
        }
    }
    return false;
}

// Example: "/x?key=abc&page=2&&flag" gives "/x?key=*&page=2&flag"; the empty pair is dropped, and
// a name without '=' is kept bare.
std::string loggablePath(const std::string& target) {
    const size_t mark = target.find('?');
    std::string out;
    appendEscaped(&out, target.substr(0, mark));
    if (mark == std::string::npos) return out;
    const std::string query = target.substr(mark + 1);
    char separator = '?';
    // The <= bound lets the last pair, which ends at the string's end, be read; for "/x?" the only
    // pair is empty, so no '?' is written at all.
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        const size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        out.push_back(separator);
        separator = '&';
        appendEscaped(&out, name);
        if (equals == std::string::npos) continue;
        out.push_back('=');
        // The value is everything after the first '=', so "page=2=3" keeps "2=3".
        if (publicParameter(name)) appendEscaped(&out, pair.substr(equals + 1));
        else out.push_back('*');
    }
    return out;
}

RequestLog::RequestLog(LogSettings settings, Sink sink)
    : settings(settings), sink(sink ? std::move(sink) : Sink(writeToStandardError)) {}

void RequestLog::access(const std::string& client, const std::string& method,
                        const std::string& target, int status, size_t bytes,
                        double milliseconds) const {
    // Access lines appear only at level info with the access log on.
    if (!settings.accessLog || settings.level != LogLevel::kInfo) return;
    char tail[64];
    std::snprintf(tail, sizeof tail, " %d %zu %.1fms\n", status, bytes, milliseconds);
    std::string line = now() + " " + client + " ";
    appendEscaped(&line, method);
    line += " " + loggablePath(target) + tail;
    sink(line);
}

void RequestLog::problem(LogLevel level, const std::string& client, const std::string& method,
                         const std::string& target, const std::string& cause) const {
    // Enum order is error 0, warn 1, info 2; a set level of warn passes errors and warnings.
    if (static_cast<int>(level) > static_cast<int>(settings.level)) return;
    std::string line = now() + " " + levelName(level) + " " + client + " ";
    appendEscaped(&line, method);
    line += " " + loggablePath(target) + ": ";
    // The cause is not percent-escaped; only CR and LF become spaces, so it stays one line.
    for (char c : cause) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    line.push_back('\n');
    sink(line);
}

}  // namespace zephyrant
