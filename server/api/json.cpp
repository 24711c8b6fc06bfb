// A small JSON writer for the result server's API: correct string escaping, commas and nesting.
#include "server/api/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zephyrant {
namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one (overlong
// forms, surrogates and code points past U+10FFFF count as invalid).
size_t utf8Length(const std::string& text, size_t i) {
    // The lead byte picks the sequence length, the payload bits it carries and the smallest code
    // point that length may encode. For example, 0xC3 0xA9 gives length 2 and code (0x03 << 6) |
    // 0x29 = 0xE9, which is at least 0x80 and so is valid. 0xC0 0x80 decodes to 0, below 0x80, and
    // is rejected as overlong.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned int code = 0;
    unsigned int minimum = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F, minimum = 0x80;
    else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F, minimum = 0x800;
    else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07, minimum = 0x10000;
    else return 0;
    // A sequence cut short by the end of the text counts as invalid, so the loop below never reads
    // past the end.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendEscape(std::string* out, unsigned int code) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", code);
    *out += hex;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8Length(text, i);
        // Each invalid byte becomes one U+FFFD escape and scanning resumes at the next byte, so a
        // stray byte before valid text costs only that byte.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // Valid multi-byte sequences are copied raw, which JSON allows.
        if (length > 1) {
            out.append(text, i, length);
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
            appendEscape(&out, c);  // < > & too: the text stays inert if a page ever embeds it
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Picks the shortest of 15, 16 or 17 significant digits that reads back as the same double:
    // 0.1 stops at 15 with "0.1". Seventeen digits always round-trip, so text is set when the loop
    // ends.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    // A whole number keeps a fraction so that readers take every rate as a real number.
    std::string out = text;
    // A value of 2 prints as "2" and becomes "2.0"; "1e+20" already has an 'e' and is left as it
    // is.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// A value right after a key takes no comma. Otherwise a comma comes before every item but the
// first of the innermost open container, tracked by the `first` stack. For {"a":1,"b":2}, key a is
// first, 1 follows a key, and key b gets the comma.
void JsonWriter::separate() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!first.empty()) {
        if (!first.back()) out += ',';
        first.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out += '{';
    first.push_back(true);
    return *this;
}

// Writes no separator and pops the container's flag, so each end must match an earlier begin.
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

// Sets afterKey so that the value that follows, scalar or container, is written without a comma.
JsonWriter& JsonWriter::key(const std::string& name) {
    separate();
    out += jsonString(name);
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::string(const std::string& text) {
    separate();
    out += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
    separate();
    out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    separate();
    out += jsonNumber(value);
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
