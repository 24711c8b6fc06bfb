// The message table of the result upload and its placeholder expansion.
#pragma once

#include <string>

namespace zephyrant {

// Message ids: positions in the table.
enum MessageId : unsigned {
    MessageHttpStatus = 0,        // "$1 returned HTTP status code $2"
    MessageProxyNotResolved = 1,  // "Couldn't resolve HTTP proxy."
    MessageHostNotResolved = 2,   // "Couldn't resolve $1"
    MessageCannotConnect = 3,     // "Couldn't connect to $1"
    MessageUnknownError = 4,      // "Unknown error (error code: $1)"
    MessageUnexpectedReply = 5,   // "$1 returned an unexpected reply"
};

// Stateless access point to the immutable message table; lookups need no lock.
class StringTable {
public:
    static StringTable& instance();
    // The template of `id` with "$1" to "$4" replaced by p1 to p4. `id` must be a MessageId.
    std::string get_string(unsigned id, const std::string& p1 = std::string(),
                           const std::string& p2 = std::string(),
                           const std::string& p3 = std::string(),
                           const std::string& p4 = std::string());
};

// Expands "$1".."$4" to the arguments (copied verbatim, not expanded again) and "$$" to "$";
// a "$" at the very end is dropped. A "$" before any other character is kept as it is.
std::string replace_string_placeholders(const std::string& format, const std::string& p1,
                                        const std::string& p2, const std::string& p3,
                                        const std::string& p4);

}  // namespace zephyrant
