// Exact value modulo 2^q - 1 of a digit array in the Lucas-Lehmer layout, for the tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zephyrant {
namespace testkit {

// A number modulo 2^q - 1 as q bits in 32-bit words (plus room for carries before folding).
class Residue {
public:
    explicit Residue(int q) : q(q), words(q / 32 + 4, 0) {}

    // Adds value * 2^bit for a non-negative value below 2^40 and 0 <= bit < q.
    void addShifted(std::uint64_t value, int bit) {
        addWords(static_cast<unsigned __int128>(value) << (bit % 32), bit / 32);
        fold();
    }

    // The residue 2^q - 1 - this, which is -this modulo 2^q - 1.
    Residue negated() const {
        Residue result(q);
        for (int bit = 0; bit < q; bit += 32) {
            const int width = q - bit < 32 ? q - bit : 32;
            const std::uint32_t mask = width == 32 ? 0xffffffffu : ((1u << width) - 1);
            result.words[bit / 32] = ~words[bit / 32] & mask;
        }
        return result;
    }

    void add(const Residue& other) {
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (other.words[w] != 0) addWords(other.words[w], static_cast<int>(w));
        }
        fold();
    }

    // Little-endian bytes of the canonical value in [0, 2^q - 1), ceil(q/8) of them.
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out((q + 7) / 8, 0);
        if (isZero()) return out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = words[i / 4] >> (8 * (i % 4));
        return out;
    }

    std::string hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char b : bytes()) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }

    // True for 0 and for 2^q - 1, the two forms of the residue 0.
    bool isZero() const { return allWordsZero() || negated().allWordsZero(); }

private:
    bool allWordsZero() const {
        for (std::uint32_t w : words) {
            if (w != 0) return false;
        }
        return true;
    }

    void addWords(unsigned __int128 value, int word) {
        for (std::size_t w = word; value != 0 && w < words.size(); ++w) {
            value += words[w];
            words[w] = static_cast<std::uint32_t>(value);
            value >>= 32;
        }
    }

    // Moves every bit at or above q down to bit 0 (2^q = 1), until none is left.
    void fold() {
        for (;;) {
            unsigned __int128 high = 0;
            for (std::size_t w = words.size(); w-- > static_cast<std::size_t>(q / 32);) {
                high = (high << 32) | words[w];
            }
            high >>= q % 32;
            if (high == 0) return;
            for (std::size_t w = q / 32 + 1; w < words.size(); ++w) words[w] = 0;
            words[q / 32] &= (q % 32 == 0) ? 0u : ((1u << (q % 32)) - 1);
            addWords(high, 0);
        }
    }

    int q;
    std::vector<std::uint32_t> words;
};

// The value modulo 2^q - 1 of n integer digits x[j] at bit positions ceil(q*j/n).
inline Residue residueOf(const double* x, int q, int n) {
    Residue positive(q);
    Residue negative(q);
    for (int j = 0; j < n; ++j) {
        const int position = static_cast<int>((static_cast<long long>(q) * j + n - 1) / n);
        const double digit = x[j];
        if (digit > 0) positive.addShifted(static_cast<std::uint64_t>(digit), position);
        if (digit < 0) negative.addShifted(static_cast<std::uint64_t>(-digit), position);
    }
    positive.add(negative.negated());
    return positive;
}

}  // namespace testkit
}  // namespace zephyrant
