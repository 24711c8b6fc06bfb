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
    // The timed calls discard their prime counts, so each worker's interpreter sieves once
    // more, to kCheckBound, and must count the primes known to lie below it.
    void verify(std::vector<WrongResult>* wrong) override;
    void spoilOutput(int index) override;

    // pi(40,000): the smallest of the workload's three sieves, a seventh of a call's work.
    static constexpr int kCheckBound = 40000;
    static constexpr int kCheckPrimes = 4203;

private:
    std::vector<lua_State*> states;
};

// The compiled-in script, unpacked (empty when the stream cannot be unpacked).
std::string luaScript();
// A new interpreter with the standard libraries in which `script` has been run once.
lua_State* newScriptInterpreter(const std::string& script);

}  // namespace zephyrant
