// MD5 as RFC 1321 defines it, and the hexadecimal form of a digest.
#include "document/md5.h"

#include <cstring>

namespace zephyrant {
namespace {

// floor(|sin(i + 1)| * 2^32) for i = 0..63.
const std::uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts: four per round, repeated within the round.
const int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Callers pass only kShifts amounts (4 to 23), so neither shift reaches 32, which would be
// undefined for a 32-bit word.
std::uint32_t rotateLeft(std::uint32_t x, int bits) { return (x << bits) | (x >> (32 - bits)); }

std::uint32_t loadLittleEndian(const unsigned char* bytes) {
    // Byte 0 is the least significant, so bytes 01 02 03 04 give 0x04030201. The last byte is cast
    // first because the promoted int would otherwise be shifted into its sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void storeLittleEndian(std::uint32_t word, unsigned char* bytes) {
    // This is the inverse of loadLittleEndian: byte i takes bits 8i to 8i+7, so 0x04030201 is
    // written as 01 02 03 04.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(word >> (8 * i));
}

// The round function of step i (0..63) and the message word it takes.
std::uint32_t mix(int i, std::uint32_t b, std::uint32_t c, std::uint32_t d, int* wordIndex) {
    // The quotient i / 16 picks the round. Each round reads the words in its own order: step 16
    // takes (81 % 16) = word 1, step 32 takes (101 % 16) = word 5, and step 48 takes (336 % 16) =
    // word 0.
    switch (i / 16) {
        case 0:
            *wordIndex = i;
            return (b & c) | (~b & d);
        case 1:
            *wordIndex = (5 * i + 1) % 16;
            return (b & d) | (c & ~d);
        case 2:
            *wordIndex = (3 * i + 5) % 16;
            return b ^ c ^ d;
        default:
            *wordIndex = (7 * i) % 16;
            return c ^ (b | ~d);
    }
}

void processBlock(std::uint32_t abcd[4], const unsigned char block[64]) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) words[i] = loadLittleEndian(block + 4 * i);
    std::uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];
    for (int i = 0; i < 64; ++i) {
        int wordIndex = 0;
        const std::uint32_t f = mix(i, b, c, d, &wordIndex);
        // The registers rotate one place per step. c takes b before b is updated, so the new b
        // adds the rotated sum to the old b. For example, step 5 rotates by kShifts[0][1] = 12.
        const std::uint32_t sum = a + f + kSineTable[i] + words[wordIndex];
        a = d;
        d = c;
        c = b;
        b = b + rotateLeft(sum, kShifts[i / 16][i % 4]);
    }
    // The block's output is added to the incoming chaining value, modulo 2^32, instead of
    // replacing it.
    abcd[0] += a;
    abcd[1] += b;
    abcd[2] += c;
    abcd[3] += d;
}

// count holds a 64-bit bit count as two words. Shifting the byte count left by 3 drops its top
// three bits, and those reach the high word through bytes >> 29. A wrap of the low word shows up
// as a result below lowBits. For example, 0xFFFFFFF8 plus 8 bits gives 0, so count[1] is
// incremented.
void addBitCount(Md5State* state, int length) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(length);
    const std::uint32_t lowBits = bytes << 3;
    state->count[1] += bytes >> 29;
    state->count[0] += lowBits;
    if (state->count[0] < lowBits) ++state->count[1];
}

}  // namespace

void md5_init(Md5State* state) {
    state->count[0] = state->count[1] = 0;
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xefcdab89;
    state->abcd[2] = 0x98badcfe;
    state->abcd[3] = 0x10325476;
}

void md5_append(Md5State* state, const unsigned char* data, int length) {
    if (length <= 0) return;
    // These are the bytes already waiting in buf (bits / 8, modulo 64). The offset must be read
    // before addBitCount advances the count.
    size_t offset = (state->count[0] >> 3) & 63;
    size_t remaining = static_cast<size_t>(length);
    addBitCount(state, length);
    // This tops up the partial block first. With offset 60 and length 10, 4 bytes complete the
    // block, which is then processed, and the remaining 6 bytes go to the start of buf.
    if (offset > 0) {
        const size_t taken = remaining < 64 - offset ? remaining : 64 - offset;
        std::memcpy(state->buf + offset, data, taken);
        data += taken;
        remaining -= taken;
        if (offset + taken < 64) return;
        processBlock(state->abcd, state->buf);
    }
    // Whole blocks are hashed straight from data without being copied into buf.
    for (; remaining >= 64; remaining -= 64, data += 64) processBlock(state->abcd, data);
    if (remaining > 0) std::memcpy(state->buf, data, remaining);
}

void md5_finish(Md5State* state, unsigned char digest[16]) {
    static const unsigned char kPadding[64] = {0x80};
    unsigned char lengthBytes[8];
    // The length is captured before padding, because appending the padding advances count.
    storeLittleEndian(state->count[0], lengthBytes);
    storeLittleEndian(state->count[1], lengthBytes + 4);
    const int offset = static_cast<int>((state->count[0] >> 3) & 63);
    // The padding brings the offset to 56, leaving room for the 8 length bytes. Offset 10 takes 46
    // padding bytes, and offset 60 takes 60, ending at byte 120 and then 128 with the length.
    md5_append(state, kPadding, offset < 56 ? 56 - offset : 120 - offset);
    md5_append(state, lengthBytes, 8);
    for (int i = 0; i < 4; ++i) storeLittleEndian(state->abcd[i], digest + 4 * i);
}

// Each byte becomes its high digit and then its low digit, so 0x3a becomes "3a".
char* md5_ascii(const unsigned char* digest) {
    static const char kDigits[] = "0123456789abcdef";
    thread_local char text[33];
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    text[32] = '\0';
    return text;
}

}  // namespace zephyrant
