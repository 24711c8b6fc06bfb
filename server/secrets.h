// Password hashes (argon2id) and random result keys, both from libsodium.
#pragma once

#include <cstddef>
#include <string>

namespace zephyrant {

// Work factors of a password hash; the server uses libsodium's interactive limits.
struct PasswordCost {
    unsigned long long opsLimit;
    size_t memLimit;
};
PasswordCost interactivePasswordCost();
PasswordCost minimalPasswordCost();  // for tests only: fast, weak

// Initialises libsodium; false when it cannot be used.
bool initSecrets();

// An argon2id hash string (with its own salt and parameters) of `password`.
bool hashPassword(const std::string& password, const PasswordCost& cost, std::string* hash);
bool passwordMatches(const std::string& password, const std::string& hash);

// A key from the system's cryptographic random source, in 1 .. 2^31 - 1.
int randomResultKey();

}  // namespace zephyrant
