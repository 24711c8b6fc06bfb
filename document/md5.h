// MD5 (RFC 1321) in start/absorb/finish form, its hexadecimal text, and the keyed document digest.
#pragma once

#include <cstdint>

namespace zephyrant {

// MD5's running state. Copying it forks the digest: the keyed checksum starts from a stored copy.
struct Md5State {
    std::uint32_t count[2];  // message bits absorbed so far, low word first
    std::uint32_t abcd[4];   // chaining value A, B, C, D
    unsigned char buf[64];   // bytes of the current, incomplete block
};

void md5_init(Md5State* state);
// Absorbs length bytes of data (any length, any alignment); length <= 0 absorbs nothing.
void md5_append(Md5State* state, const unsigned char* data, int length);
// Pads the message, processes the last block(s) and writes the digest, words low byte first.
void md5_finish(Md5State* state, unsigned char digest[16]);

// The 16 digest bytes as 32 lowercase hexadecimal digits, in a buffer that the calling thread's
// next call overwrites (one buffer per thread: the result server checks uploads concurrently).
char* md5_ascii(const unsigned char* digest);

// MD5 over the build's secret 96-byte checksum key followed by data, in a 16-byte buffer that the
// calling thread's next call overwrites. Each call starts from a fresh copy of the stored key state.
unsigned char* checksum_md5(const unsigned char* data, int length);

}  // namespace zephyrant
