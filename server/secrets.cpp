// Password hashes (argon2id) and random result keys, both from libsodium.
#include "server/secrets.h"

#include <sodium.h>

namespace zephyrant {

PasswordCost interactivePasswordCost() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost minimalPasswordCost() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

bool initSecrets() { return sodium_init() >= 0; }

bool hashPassword(const std::string& password, const PasswordCost& cost, std::string* hash) {
    // The buffer is crypto_pwhash_STRBYTES long, the fixed size libsodium writes the
    // NUL-terminated hash string into. The assignment below copies it up to that NUL.
    char text[crypto_pwhash_STRBYTES];
    // A nonzero return means hashing failed, and *hash is then left as it was.
    if (crypto_pwhash_str_alg(text, password.data(), password.size(), cost.opsLimit,
                              cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    *hash = text;
    return true;
}

bool passwordMatches(const std::string& password, const std::string& hash) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

int randomResultKey() {
    // randombytes_uniform(0x7fffffff) gives 0 .. 2^31 - 2 without modulo bias. Adding 1 moves the
    // range to 1 .. 2^31 - 1, so no key is ever 0.
    return 1 + static_cast<int>(randombytes_uniform(0x7fffffffu));
}

}  // namespace zephyrant
