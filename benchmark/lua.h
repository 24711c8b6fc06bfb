// "Lua" (107): the compiled-in sieve script run by one Lua 5.1 interpreter per worker.
#pragma once

#include <string>
#include <vector>

#include "framework/benchmark.h"

struct lua_State;

namespace zephyrant {

class Lua : public Benchmark {
public:
    static constexpr int kNumbersPerCall = 280000;  // 160,000 + 80,000 + 40,000 sieved per call

    static Benchmark* factory(const Benchmark::Parameters* parameters);
    explicit Lua(const Benchmark::Parameters* parameters);
    ~Lua() override;

    BenchmarkUnit units() override { return kNodesPerSecond; }
    void reset() override {}
    void worker(int index) override;
    double computeResult(double elapsed) override;
    // Empties every interpreter's record of the counts its sieves returned.
    void poisonOutputs() override;
    // benchmark() drops the counts its three sieves return, so each interpreter's nsieve is
    // wrapped at construction to record them: the timed call must have recorded exactly
    // pi(160,000), pi(80,000) and pi(40,000), in that order.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // The prime counts below each sieve's bound, from an independent sieve in exact integers.
    static constexpr int kSieves = 3;
    static constexpr int kSieveBounds[kSieves] = {160000, 80000, 40000};
    static constexpr int kPrimeCounts[kSieves] = {14683, 7837, 4203};

private:
    std::vector<lua_State*> states;
};

// The compiled-in script, unpacked (empty when the stream cannot be unpacked).
std::string luaScript();
// A new interpreter with the standard libraries in which `script` has been run once.
lua_State* newScriptInterpreter(const std::string& script);

}  // namespace zephyrant
