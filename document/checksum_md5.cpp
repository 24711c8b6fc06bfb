// The keyed document digest over the checksum key state compiled into this build.
#include "document/checksum_key.h"
#include "document/checksum_key_state.h"  // generated from the ZEPHYRANT_CHECKSUM_KEY setting
#include "document/md5.h"

namespace zephyrant {

Md5State compiledChecksumKeyState() {
    Md5State state;
    for (int i = 0; i < 2; ++i) state.count[i] = checksum_key_state::kCount[i];
    for (int i = 0; i < 4; ++i) state.abcd[i] = checksum_key_state::kAbcd[i];
    for (int i = 0; i < 64; ++i) state.buf[i] = checksum_key_state::kBuffer[i];
    return state;
}

unsigned char* checksum_md5(const unsigned char* data, int length) {
    thread_local unsigned char digest[16];
    keyedMd5(compiledChecksumKeyState(), data, length, digest);
    return digest;
}

}  // namespace zephyrant
