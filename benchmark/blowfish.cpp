// The Blowfish cipher over a fixed key schedule and the workload that measures it.
#include "benchmark/blowfish.h"

#include <string>

namespace zephyrant {
namespace {

inline std::uint32_t roundFunction(const BlowfishSchedule& schedule, std::uint32_t x) {
    return ((schedule.s[0][x >> 24] + schedule.s[1][(x >> 16) & 0xff]) ^
            schedule.s[2][(x >> 8) & 0xff]) +
           schedule.s[3][x & 0xff];
}

// Sixteen Feistel rounds; the final exchange is folded into the output whitening.
inline void encipherBlock(const BlowfishSchedule& schedule, unsigned& xl, unsigned& xr) {
    std::uint32_t left = xl, right = xr;
    for (int i = 0; i < 16; ++i) {
        left ^= schedule.p[i];
        right ^= roundFunction(schedule, left);
        const std::uint32_t exchanged = left;
        left = right;
        right = exchanged;
    }
    xl = right ^ schedule.p[17];
    xr = left ^ schedule.p[16];
}

inline void decipherBlock(const BlowfishSchedule& schedule, unsigned& xl, unsigned& xr) {
    std::uint32_t left = xl, right = xr;
    for (int i = 17; i > 1; --i) {
        left ^= schedule.p[i];
        right ^= roundFunction(schedule, left);
        const std::uint32_t exchanged = left;
        left = right;
        right = exchanged;
    }
    xl = right ^ schedule.p[0];
    xr = left ^ schedule.p[1];
}

}  // namespace

void blowfish_encipher(const BlowfishSchedule& schedule, unsigned* xl, unsigned* xr) {
    encipherBlock(schedule, *xl, *xr);
}

// The worker deciphers through this call on every block, as the measured work is defined;
// noinline keeps the compiler from merging it into the worker's loop.
__attribute__((noinline)) void blowfish_decipher(const BlowfishSchedule& schedule, unsigned* xl,
                                                 unsigned* xr) {
    decipherBlock(schedule, *xl, *xr);
}

void blowfish_encipher(unsigned* xl, unsigned* xr) { encipherBlock(g_blowfishSchedule, *xl, *xr); }

void blowfish_decipher(unsigned* xl, unsigned* xr) {
    blowfish_decipher(g_blowfishSchedule, xl, xr);
}

Benchmark* Blowfish::factory(const Parameters* parameters) {
    return new Blowfish(parameters, kBlocksPerWorker);
}

Blowfish::Blowfish(const Parameters* parameters, unsigned blocks)
    : Blowfish(parameters, blocks, &g_blowfishSchedule, g_blowfishZeroCipherLeft,
               g_blowfishZeroCipherRight) {}

Blowfish::Blowfish(const Parameters* parameters, unsigned blocks, const BlowfishSchedule* schedule,
                   unsigned zeroCipherLeft, unsigned zeroCipherRight)
    : Benchmark(parameters),
      blockCount(blocks),
      schedule(schedule),
      zeroCipherLeft(zeroCipherLeft),
      zeroCipherRight(zeroCipherRight),
      wrongBlockCounts(threadCount, 0),
      doneBlockCounts(threadCount, 0) {}

void Blowfish::poisonOutputs() {
    for (int i = 0; i < threadCount; ++i) {
        wrongBlockCounts[i] = 0;
        doneBlockCounts[i] = ~blockCount;
    }
}

void Blowfish::reset() { byteCount = 0; }

// The blocks are checked as they are made, as the measured work is defined. A wrong block is
// counted (verify() reports it after the timed runs) and the block put right, so every block
// starts from the zero block: the iterations stay independent, as the work was measured.
void Blowfish::worker(int index) {
    const BlowfishSchedule& tables = *schedule;
    const unsigned expectedLeft = zeroCipherLeft, expectedRight = zeroCipherRight;
    unsigned xl = 0, xr = 0;
    unsigned wrongBlocks = 0;
    unsigned block = 0;
    const unsigned blocks = cutShort(index) ? blockCount - 1 : blockCount;
    for (; block < blocks; ++block) {
        encipherBlock(tables, xl, xr);
        if (xl != expectedLeft || xr != expectedRight) {
            ++wrongBlocks;
            xl = expectedLeft;
            xr = expectedRight;
        }
        blowfish_decipher(tables, &xl, &xr);
        if (xl != 0 || xr != 0) {
            ++wrongBlocks;
            xl = 0;
            xr = 0;
        }
    }
    // Callers may drive more indices than the instance has workers; those go unchecked.
    if (index < static_cast<int>(wrongBlockCounts.size())) {
        wrongBlockCounts[index] = wrongBlocks;
        doneBlockCounts[index] = block;
    }
    // 8 bytes enciphered and 8 deciphered per block; the product is 32-bit before widening.
    byteCount += static_cast<unsigned>(blockCount * 16u);
}

// The truth is the zero block's ciphertext under the schedule (written with the schedule by
// tools/blowfish_tables.cpp) and the zero block itself after deciphering.
void Blowfish::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) {
        if (doneBlockCounts[i] != blockCount) {
            wrong->push_back({i, std::to_string(blockCount) + " blocks",
                              std::to_string(doneBlockCounts[i]) + " blocks"});
        } else if (wrongBlockCounts[i] != 0) {
            wrong->push_back(
                {i, "no wrong block", std::to_string(wrongBlockCounts[i]) + " wrong blocks"});
        }
    }
}

void Blowfish::spoilOutput(int index) { ++wrongBlockCounts[index]; }

double Blowfish::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(byteCount));
}

}  // namespace zephyrant
