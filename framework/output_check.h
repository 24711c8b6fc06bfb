// Helpers for the workloads' checks of their outputs: digests, comparisons and their wording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// 64-bit FNV-1a of the bytes: a digest any language reproduces in a few lines.
std::uint64_t fnv1a64(const void* data, std::size_t length);

// "0x" and the value in hexadecimal.
std::string hexText(std::uint64_t value);

// Adds a wrong result for `worker` unless `got` equals `expected`.
void checkEqual(int worker, std::uint64_t expected, std::uint64_t got,
                std::vector<WrongResult>* wrong);

// Adds a wrong result for `worker` naming the first byte where `got` differs from `expected`.
// Returns true when they are the same.
bool checkSameBytes(int worker, const void* expected, const void* got, std::size_t length,
                    std::vector<WrongResult>* wrong);

// Adds a wrong result for `worker` naming the first of `count` 32-bit words of `words` that does
// not hold `expected` (compared bit for bit). Returns true when every word does.
bool checkEveryWord(int worker, const void* words, std::size_t count, std::uint32_t expected,
                    std::vector<WrongResult>* wrong);

// Flips one bit of the byte at `at`: the spoiled output of the test seam.
void flipBit(void* data, std::size_t at);

}  // namespace zephyrant
