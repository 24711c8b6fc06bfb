// Text that a result document can carry: every value reads back exactly as it was written.
#pragma once

#include <string>

namespace zephyrant {

// `text` with every byte that is not part of valid UTF-8, and every character XML 1.0 cannot
// carry (control characters other than tab, line feed and carriage return; U+FFFE, U+FFFF),
// replaced by U+FFFD. Valid text is returned unchanged. Probes apply it to what they read from
// the system, before a value reaches the document and its checksum.
std::string documentText(const std::string& text);

// The length of the longest prefix of `text` no longer than `limit` bytes that does not end
// inside a UTF-8 character (text is assumed to be valid UTF-8).
size_t utf8PrefixLength(const std::string& text, size_t limit);

}  // namespace zephyrant
