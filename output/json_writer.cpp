// The one JSON writer: escaping, numbers, nesting.
#include "output/json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zephyrant {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one (overlong forms,
// surrogates and code points past U+10FFFF are invalid).
std::size_t utf8Length(const std::string& text, std::size_t i) {
    // The lead byte sets the length and its payload bits: 110xxxxx starts 2 bytes, 1110xxxx 3,
    // 11110xxx 4. Continuation bytes and 0xF8 upward fall to the final else and are rejected.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned int code = 0;
    unsigned int least = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, code = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so a trailing lead byte becomes
    // U+FFFD.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // least rejects overlong forms: C0 80 decodes to 0, below 0x80, so it is invalid.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool markup(unsigned char c) { return c == '<' || c == '>' || c == '&'; }

// One ASCII character, escaped as the form asks.
void appendAscii(std::string* out, unsigned char c, const JsonForm& form) {
    if (c == '"' || c == '\\') {
        *out += '\\';
        *out += static_cast<char>(c);
    } else if (c == '\n' && form.shortLineFeed) {
        *out += "\\n";
    } else if (c < 0x20 || c == 0x7F || (form.escapeMarkup && markup(c))) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        *out += escape;
    } else {
        *out += static_cast<char>(c);
    }
}

}  // namespace

std::string jsonString(const std::string& text, const JsonForm& form) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
        } else {
            appendAscii(&out, static_cast<unsigned char>(text[i]), form);
        }
        i += length;
    }
    return out + "\"";
}

std::string jsonNumber(double value, const JsonForm& form) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Tries 15, 16, then 17 digits and keeps the first that reads back equal; 0.1 already
    // round-trips at 15 as "0.1". Seventeen always suffice for a finite double, so text is always
    // set.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    std::string out = text;
    // %g may print "2" or "1e+20". Only the first lacks both '.' and 'e', so only it gains ".0".
    if (form.wholeNumbersAsReal && out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// afterKey skips the comma once, for the value that follows a key. At top level nothing is
// separated.
void JsonWriter::separate() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (first.empty()) return;
    if (!first.back()) out += ',';
    first.back() = false;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out += '{';
    first.push_back(true);
    return *this;
}

// The end calls never call separate(), since a closing bracket takes no comma. They pop the
// container's flag, so every begin needs its matching end.
JsonWriter& JsonWriter::endObject() {
    out += '}';
    first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out += '[';
    first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out += ']';
    first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(const std::string& name) {
    separate();
    // Keys are escaped like string values, so a key cannot break the output.
    out += jsonString(name, form);
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(const std::string& text) {
    separate();
    out += jsonString(text, form);
    return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
    separate();
    out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    separate();
    out += jsonNumber(value, form);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out += "null";
    return *this;
}

}  // namespace zephyrant
