// Helpers for the workloads' checks of their outputs.
#include "framework/output_check.h"

#include <cstring>
#include <sstream>

namespace zephyrant {
namespace {

// One side of a byte mismatch: at 5 with value 255 it reads "byte 5 = 0xff".
std::string byteText(std::size_t at, unsigned char value) {
    std::ostringstream text;
    text << "byte " << at << " = " << hexText(value);
    return text.str();
}

// `at` counts words, not bytes: word 3 starts at byte 12.
std::string wordText(std::size_t at, std::uint32_t value) {
    std::ostringstream text;
    text << "word " << at << " = " << hexText(value);
    return text.str();
}

}  // namespace

// Uses the standard 64-bit offset basis and prime, and the multiply wraps modulo 2^64; a length of
// 0 returns the basis unchanged.
std::uint64_t fnv1a64(const void* data, std::size_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Lowercase, without leading zeros: 255 gives "0xff" and 0 gives "0x0".
std::string hexText(std::uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

void checkEqual(int worker, std::uint64_t expected, std::uint64_t got,
                std::vector<WrongResult>* wrong) {
    // Decimal text, unlike the hexadecimal of the byte and word checks; `run` stays 0 until run()
    // sets it.
    if (expected != got) wrong->push_back({worker, std::to_string(expected), std::to_string(got)});
}

// memcmp first: the whole buffer at memory speed; the byte loop runs only on a difference.
bool checkSameBytes(int worker, const void* expected, const void* got, std::size_t length,
                    std::vector<WrongResult>* wrong) {
    if (std::memcmp(expected, got, length) == 0) return true;
    const unsigned char* want = static_cast<const unsigned char*>(expected);
    const unsigned char* have = static_cast<const unsigned char*>(got);
    // The loop below needs no bound, because memcmp has already found a difference within
    // `length`.
    std::size_t at = 0;
    while (want[at] == have[at]) ++at;
    wrong->push_back({worker, byteText(at, want[at]), byteText(at, have[at])});
    return false;
}

bool checkEveryWord(int worker, const void* words, std::size_t count, std::uint32_t expected,
                    std::vector<WrongResult>* wrong) {
    const unsigned char* bytes = static_cast<const unsigned char*>(words);
    // OR of the differences: one branch-free pass the compiler vectorises.
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        // memcpy reads a word at any alignment of `words`.
        std::memcpy(&word, bytes + 4 * i, 4);
        difference |= word ^ expected;
    }
    if (difference == 0) return true;
    // Runs only when some word differs, and names just the first such word.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        if (word != expected) {
            wrong->push_back({worker, wordText(i, expected), wordText(i, word)});
            break;
        }
    }
    return false;
}

// Toggles bit 4 of the byte, so a second call restores it.
void flipBit(void* data, std::size_t at) { static_cast<unsigned char*>(data)[at] ^= 0x10; }

}  // namespace zephyrant
