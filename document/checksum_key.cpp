// Deriving the stored checksum key state from the key's text, and the keyed digest.
#include "document/checksum_key.h"

namespace zephyrant {
namespace {

// Any other character gives -1, which parseKey takes as a malformed key.
int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

bool parseKey(const std::string& keyHex, unsigned char key[kChecksumKeyBytes], std::string* err) {
    // The length is checked first, so the loop below reads only within the 192 characters.
    if (keyHex.size() != 2 * kChecksumKeyBytes) {
        *err = "the checksum key must be 192 hexadecimal digits, not " +
               std::to_string(keyHex.size()) + " characters";
        return false;
    }
    for (int i = 0; i < kChecksumKeyBytes; ++i) {
        const int high = hexValue(keyHex[2 * i]), low = hexValue(keyHex[2 * i + 1]);
        if (high < 0 || low < 0) {
            *err = "the checksum key holds a character that is not a hexadecimal digit";
            return false;
        }
        // Two digits make one byte, high digit first: "a0" gives 10 * 16 + 0 = 160.
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

}  // namespace

bool checksumKeyState(const std::string& keyHex, Md5State* state, std::string* err) {
    unsigned char key[kChecksumKeyBytes];
    // On a malformed key this returns before *state is touched, so the caller's state stays as it
    // was.
    if (!parseKey(keyHex, key, err)) return false;
    *state = Md5State();
    md5_init(state);
    // The key is absorbed once here; each keyedMd5 call starts from a copy, so digesting many
    // texts never processes the key again.
    md5_append(state, key, kChecksumKeyBytes);
    return true;
}

void keyedMd5(const Md5State& keyState, const unsigned char* data, int length,
              unsigned char digest[16]) {
    // A copy, so md5_append and md5_finish change only it and the shared key state stays reusable.
    Md5State state = keyState;
    md5_append(&state, data, length);
    md5_finish(&state, digest);
}

}  // namespace zephyrant
