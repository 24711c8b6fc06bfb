// The document checksum computed independently: OpenSSL's MD5 over the configured key's bytes
// followed by the checksum text.
#pragma once
#include <openssl/md5.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/checksum_key_text.h"  // the configured key, for tests only

namespace zephyrant {

inline std::string opensslChecksum(const std::string& text,
                                   const std::string& keyHex = ZEPHYRANT_CHECKSUM_KEY_TEXT) {
    std::vector<unsigned char> message;
    for (size_t i = 0; i + 1 < keyHex.size(); i += 2) {
        message.push_back(
            static_cast<unsigned char>(std::strtoul(keyHex.substr(i, 2).c_str(), nullptr, 16)));
    }
    message.insert(message.end(), text.begin(), text.end());
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(message.data(), message.size(), digest);
    std::string hex;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace zephyrant
