// Build-time generator: writes the header that holds the MD5 state after the checksum key, so
// that the program carries that state and not the key's text.
//
// Usage: checksum_key_state <192 hexadecimal digits> <output header>
#include <cstdio>
#include <string>

#include "document/checksum_key.h"

namespace {

// Writes a constexpr array of 32-bit words on one line, each as eight hex digits with a u suffix.
void writeWords(std::FILE* out, const char* name, const std::uint32_t* words, int count) {
    std::fprintf(out, "constexpr std::uint32_t %s[%d] = {", name, count);
    for (int i = 0; i < count; ++i) std::fprintf(out, "%s0x%08xu", i ? ", " : "", words[i]);
    std::fprintf(out, "};\n");
}

// Writes twelve bytes per indented line, each followed by a comma, the last one included.
void writeBytes(std::FILE* out, const char* name, const unsigned char* bytes, int count) {
    std::fprintf(out, "constexpr unsigned char %s[%d] = {", name, count);
    for (int i = 0; i < count; ++i) {
        std::fprintf(out, "%s0x%02x,", i % 12 == 0 ? "\n    " : " ", bytes[i]);
    }
    std::fprintf(out, "\n};\n");
}

// The header holds the state's 2 count words, 4 abcd words and the 64-byte buffer.
void writeHeader(std::FILE* out, const zephyrant::Md5State& state) {
    std::fprintf(out, "// MD5 state after the document checksum key; generated at build time.\n");
    std::fprintf(out, "#pragma once\n\n#include <cstdint>\n\n");
    std::fprintf(out, "namespace zephyrant {\nnamespace checksum_key_state {\n\n");
    writeWords(out, "kCount", state.count, 2);
    writeWords(out, "kAbcd", state.abcd, 4);
    writeBytes(out, "kBuffer", state.buf, 64);
    std::fprintf(out, "\n}  // namespace checksum_key_state\n}  // namespace zephyrant\n");
}

}  // namespace

// Exit status 2 means wrong arguments; 1 means the key was rejected or the output could not be
// written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: checksum_key_state <192 hexadecimal digits> <output header>\n");
        return 2;
    }
    zephyrant::Md5State state;
    std::string err;
    // On failure, err holds the reason, printed before exiting.
    if (!zephyrant::checksumKeyState(argv[1], &state, &err)) {
        std::fprintf(stderr, "checksum_key_state: %s.\n", err.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "checksum_key_state: cannot write to file \"%s\".\n", argv[2]);
        return 1;
    }
    writeHeader(out, state);
    // Flush and the error flag are checked before closing, because buffered write errors would
    // otherwise surface only at close or not at all.
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "checksum_key_state: cannot write to file \"%s\".\n", argv[2]);
        // Removes the partial header so no half-written file is left at the output path.
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
