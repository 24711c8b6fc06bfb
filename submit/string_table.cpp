// The message table of the result upload and its placeholder expansion.
#include "submit/string_table.h"

namespace zephyrant {
namespace {

// Indexed by MessageId, so these six entries must stay in the enum's order.
const std::string values[] = {
    "$1 returned HTTP status code $2",
    "Couldn't resolve HTTP proxy.",
    "Couldn't resolve $1",
    "Couldn't connect to $1",
    "Unknown error (error code: $1)",
    "$1 returned an unexpected reply",
};

// Maps '1' to '4' onto p1 to p4; any other character gives null, and the caller then keeps the
// "$".
const std::string* argumentFor(char digit, const std::string* const args[4]) {
    if (digit < '1' || digit > '4') return nullptr;
    return args[digit - '1'];
}

}  // namespace

StringTable& StringTable::instance() {
    static StringTable table;
    return table;
}

std::string StringTable::get_string(unsigned id, const std::string& p1, const std::string& p2,
                                    const std::string& p3, const std::string& p4) {
    // `values` has six entries, so an id of 6 or more is outside the table.
    return replace_string_placeholders(values[id], p1, p2, p3, p4);
}

std::string replace_string_placeholders(const std::string& format, const std::string& p1,
                                        const std::string& p2, const std::string& p3,
                                        const std::string& p4) {
    const std::string* const args[4] = {&p1, &p2, &p3, &p4};
    std::string result;
    result.reserve(format.size() + p1.size() + p2.size() + p3.size() + p4.size());
    // With "$1 returned HTTP status code $2", p1 "host" and p2 "404", this yields "host returned
    // HTTP status code 404". "$$1" yields "$1", because the doubled sign is consumed before the
    // digit is read. "$5" stays "$5": the "$" is kept and the "5" is copied on the next pass.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '$') {
            result += format[i];
        } else if (i + 1 == format.size()) {
            break;  // a trailing "$" is dropped
        } else if (format[i + 1] == '$') {
            result += '$';
            ++i;
        } else if (const std::string* arg = argumentFor(format[i + 1], args)) {
            result += *arg;
            ++i;
        } else {
            result += '$';
        }
    }
    return result;
}

}  // namespace zephyrant
