// The document checksum key: turning its hexadecimal text into the MD5 state after the key, and
// digesting a text from such a state.
#pragma once

#include <string>

#include "document/md5.h"

namespace zephyrant {

constexpr int kChecksumKeyBytes = 96;

// Parses keyHex (exactly 192 hexadecimal digits, either case) into the 96 key bytes and returns
// in *state the MD5 state after absorbing them: chaining value after the first 64 bytes, the
// other 32 waiting in buf. On a malformed key returns false with the reason in *err.
bool checksumKeyState(const std::string& keyHex, Md5State* state, std::string* err);

// MD5 of the key that keyState has absorbed followed by data; keyState itself is not changed.
void keyedMd5(const Md5State& keyState, const unsigned char* data, int length,
              unsigned char digest[16]);

// The key state this build was configured with, the one checksum_md5 starts from.
Md5State compiledChecksumKeyState();

}  // namespace zephyrant
