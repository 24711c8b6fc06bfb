// Text that a result document can carry: every value reads back exactly as it was written.
#include "document/document_text.h"

namespace zephyrant {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the well-formed UTF-8 sequence at text[at], with its length in *length; -1
// for a byte that starts no well-formed sequence (overlong forms and surrogates included).
long decodeAt(const std::string& text, size_t at, size_t* length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    size_t count = 0;
    long point = 0;
    long lowest = 0;
    if ((lead & 0xE0) == 0xC0) { count = 2; point = lead & 0x1F; lowest = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { count = 3; point = lead & 0x0F; lowest = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { count = 4; point = lead & 0x07; lowest = 0x10000; }
    else return -1;
    if (text.size() - at < count) return -1;
    for (size_t i = 1; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (!continuation(byte)) return -1;
        point = (point << 6) | (byte & 0x3F);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
    *length = count;
    return point;
}

bool xmlCharacter(long point) {
    if (point < 0x20) return point == 0x09 || point == 0x0A || point == 0x0D;
    return point != 0xFFFE && point != 0xFFFF;
}

}  // namespace

std::string documentText(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t length = 1;
        const long point = decodeAt(text, at, &length);
        if (point >= 0 && xmlCharacter(point)) {
            clean.append(text, at, length);
        } else {
            clean += kReplacement;
        }
        at += length;
    }
    return clean;
}

size_t utf8PrefixLength(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t length = limit;
    while (length > 0 && continuation(static_cast<unsigned char>(text[length]))) --length;
    return length;
}

}  // namespace zephyrant
