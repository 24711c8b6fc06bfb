// The Lua sieve: the script's prime counts, the workload's counts and its interpreters.
#include "benchmark/lua.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <vector>

namespace zephyrant {
namespace {

// Calls nsieve(p, m) with the table at stack index `table`.
double nsieve(lua_State* state, int table, double m) {
    // Pushes the function, the table and m, then calls with 2 arguments and 1 result and no
    // message handler.
    lua_getglobal(state, "nsieve");
    lua_pushvalue(state, table);
    lua_pushnumber(state, m);
    // On failure the error message is on the top of the stack; gtest evaluates the stream only
    // when the check fails.
    EXPECT_EQ(0, lua_pcall(state, 2, 1, 0)) << lua_tostring(state, -1);
    const double count = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return count;
}

TEST(LuaTest, SieveCountsThePrimes) {
    const std::vector<std::pair<double, double>> cases = {{160000, 14683}, {80000, 7837}, {40000, 4203}};
    lua_State* state = newScriptInterpreter(luaScript());
    for (bool shared : {false, true}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            // With shared set, one table is reused across the three sizes, largest first, so stale
            // entries from a larger sieve must not change a count.
            if (i == 0 || !shared) {
                // Emptying the stack puts the new table at index 1.
                lua_settop(state, 0);
                lua_newtable(state);
            }
            EXPECT_EQ(cases[i].second, nsieve(state, 1, cases[i].first))
                << cases[i].first << (shared ? " shared table" : " fresh table");
        }
    }
    lua_close(state);
}

TEST(LuaTest, ScriptDefinesBothFunctionsAndRunsNothing) {
    lua_State* state = newScriptInterpreter(luaScript());
    lua_getglobal(state, "nsieve");
    lua_getglobal(state, "benchmark");
    EXPECT_TRUE(lua_isfunction(state, 1));
    EXPECT_TRUE(lua_isfunction(state, 2));
    lua_close(state);
}

TEST(LuaTest, FailingScriptLeavesAnEmptyStack) {
    lua_State* state = newScriptInterpreter("error('broken')");
    // A script that raises an error is expected to leave nothing on the stack.
    EXPECT_EQ(0, lua_gettop(state));
    lua_close(state);
}

TEST(LuaTest, RunCountsTheSievedNumbersPerThread) {
    for (bool multithreaded : {false, true}) {
        const Benchmark::Parameters parameters = {kLua, multithreaded, false};
        Lua benchmark(&parameters);
        benchmark.reset();
        for (int i = 0; i < benchmark.threads(); ++i) benchmark.worker(i);
        // 160,000 + 80,000 + 40,000 = 280,000 numbers sieved per worker call.
        EXPECT_EQ(280000.0 * benchmark.threads(), benchmark.computeResult(1.0));
        EXPECT_EQ(kNodesPerSecond, benchmark.units());
    }
}

TEST(LuaTest, FullRunFillsTheResult) {
    const Benchmark::Parameters parameters = {kLua, false, false};
    Lua benchmark(&parameters);
    benchmark.run();
    const Result* result = benchmark.result();
    EXPECT_EQ(kLua, result->type);
    EXPECT_EQ(1, result->threads);
    EXPECT_EQ(kNodesPerSecond, result->units);
    EXPECT_GT(result->value, 0.0);
    // The value is the sieved count divided by the elapsed seconds.
    EXPECT_DOUBLE_EQ(280000.0 / result->elapsed, result->value);
}

}  // namespace
}  // namespace zephyrant
