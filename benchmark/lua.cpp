// The Lua sieve workload.
#include "benchmark/lua.h"

#include <bzlib.h>

#include <lua.hpp>

#include "data/embedded_data.h"

namespace zephyrant {
namespace {

constexpr unsigned kScriptCapacity = 32768;

// Runs a chunk and drops whatever it left on the stack (an error message when it failed), so
// that repeated failing calls cannot pile values onto the interpreter's stack.
void runChunk(lua_State* state, const char* chunk) {
    if (luaL_loadstring(state, chunk) == 0) lua_pcall(state, 0, LUA_MULTRET, 0);
    lua_settop(state, 0);
}

}  // namespace

std::string luaScript() {
    std::string script(kScriptCapacity, '\0');
    unsigned length = kScriptCapacity;
    const int status = BZ2_bzBuffToBuffDecompress(
        &script[0], &length, reinterpret_cast<char*>(const_cast<unsigned char*>(g_luaData)),
        static_cast<unsigned>(g_luaDataLength), 1, 0);
    script.resize(status == BZ_OK ? length : 0);
    return script;
}

lua_State* newScriptInterpreter(const std::string& script) {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    runChunk(state, script.c_str());
    return state;
}

Benchmark* Lua::factory(const Benchmark::Parameters* parameters) { return new Lua(parameters); }

// Creating the interpreters and compiling the script stay outside the timed runs.
Lua::Lua(const Benchmark::Parameters* parameters) : Benchmark(parameters), states(threadCount) {
    const std::string script = luaScript();
    for (lua_State*& state : states) state = newScriptInterpreter(script);
}

Lua::~Lua() {
    for (lua_State* state : states) lua_close(state);
}

// The one-line chunk is compiled anew on every call, as part of the measured work.
void Lua::worker(int index) { runChunk(states[index], "benchmark()"); }

namespace {

// nsieve on a fresh table in `state`; -1 when the call fails or returns no number.
long long sieveCount(lua_State* state, int bound) {
    long long count = -1;
    lua_getglobal(state, "nsieve");
    lua_newtable(state);
    lua_pushnumber(state, bound);
    if (lua_pcall(state, 2, 1, 0) == 0 && lua_isnumber(state, -1)) {
        count = static_cast<long long>(lua_tonumber(state, -1));
    }
    lua_settop(state, 0);
    return count;
}

}  // namespace

void Lua::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) {
        const long long count = sieveCount(states[i], kCheckBound);
        if (count != kCheckPrimes) {
            wrong->push_back(
                {i, std::to_string(kCheckPrimes) + " primes up to " + std::to_string(kCheckBound),
                 std::to_string(count)});
        }
    }
}

// The worker's interpreter miscounts from now on, by one.
void Lua::spoilOutput(int index) {
    runChunk(states[index],
             "local sieve = nsieve; nsieve = function(p, m) return sieve(p, m) + 1 end");
}

double Lua::computeResult(double elapsed) {
    return static_cast<double>(threadCount * kNumbersPerCall) / elapsed;
}

}  // namespace zephyrant
