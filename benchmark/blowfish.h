// The Blowfish workload: enciphers and deciphers one block over and over with a fixed key schedule.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/benchmark.h"

namespace zephyrant {

// A Blowfish key schedule: the 18 subkeys and the four S-boxes, 4,168 bytes in all.
struct BlowfishSchedule {
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};
static_assert(sizeof(BlowfishSchedule) == 4168, "the schedule is 4,168 bytes of tables");
static_assert(sizeof(unsigned) == 4, "block halves are 32-bit words");

// The workload's fixed keyed schedule and the encipherment of the zero block under it
// (benchmark/blowfish_tables.cpp, written by tools/blowfish_tables.cpp).
extern const BlowfishSchedule g_blowfishSchedule;
extern const unsigned g_blowfishZeroCipherLeft;
extern const unsigned g_blowfishZeroCipherRight;

// Encipher or decipher the block (*xl, *xr) in place with the fixed schedule.
void blowfish_encipher(unsigned* xl, unsigned* xr);
void blowfish_decipher(unsigned* xl, unsigned* xr);
// The same with any schedule.
void blowfish_encipher(const BlowfishSchedule& schedule, unsigned* xl, unsigned* xr);
void blowfish_decipher(const BlowfishSchedule& schedule, unsigned* xl, unsigned* xr);

class Blowfish : public Benchmark {
  public:
    static constexpr unsigned kBlocksPerWorker = 262144;

    static Benchmark* factory(const Parameters* parameters);

    Blowfish(const Parameters* parameters, unsigned blocks);
    // With another schedule and its zero-block ciphertext (lets tests break the self-check).
    Blowfish(const Parameters* parameters, unsigned blocks, const BlowfishSchedule* schedule,
             unsigned zeroCipherLeft, unsigned zeroCipherRight);

    BenchmarkUnit units() override { return kBytesPerSecond; }
    void reset() override;
    // Every worker enciphers, checks, deciphers and checks blockCount blocks, counting the
    // blocks that came out wrong.
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // No worker has made its blocks before its run.
    void poisonOutputs() override;
    // Each worker's last run made all its blocks and no wrong one.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

  private:
    std::atomic<unsigned long long> byteCount{0};
    unsigned blockCount;
    const BlowfishSchedule* schedule;
    unsigned zeroCipherLeft;
    unsigned zeroCipherRight;
    std::vector<unsigned> wrongBlockCounts;  // each worker's, in its last call
    std::vector<unsigned> doneBlockCounts;   // where each worker's block loop ended
};

}  // namespace zephyrant
