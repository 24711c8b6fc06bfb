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

constexpr int Lua::kSieveBounds[];
constexpr int Lua::kPrimeCounts[];

namespace {

// Wraps nsieve so that every count it returns is appended to the global table sieveCounts: a
// call and a table store per sieve, against hundreds of thousands of operations inside one.
const char kRecordCounts[] =
    "local sieve = nsieve\n"
    "sieveCounts = {}\n"
    "nsieve = function(p, m)\n"
    "  local count = sieve(p, m)\n"
    "  local counts = sieveCounts\n"
    "  counts[#counts + 1] = count\n"
    "  return count\n"
    "end\n";

}  // namespace

// Creating the interpreters and compiling the script stay outside the timed runs.
Lua::Lua(const Benchmark::Parameters* parameters) : Benchmark(parameters), states(threadCount) {
    const std::string script = luaScript();
    for (lua_State*& state : states) {
        state = newScriptInterpreter(script);
        runChunk(state, kRecordCounts);
    }
}

Lua::~Lua() {
    for (lua_State* state : states) lua_close(state);
}

// The one-line chunk is compiled anew on every call, as part of the measured work.
// The seam's short call leaves out the last sieve.
void Lua::worker(int index) {
    runChunk(states[index], cutShort(index) ? "local p = {} nsieve(p, 160000) nsieve(p, 80000)"
                                            : "benchmark()");
}

namespace {

// The counts recorded in `state` since the last poisoning, as text: "14683 7837 4203"; a
// recorded value that is not a number reads as "?".
std::string recordedCounts(lua_State* state) {
    std::string text;
    lua_getglobal(state, "sieveCounts");
    const int recorded = lua_istable(state, -1) ? static_cast<int>(lua_objlen(state, -1)) : 0;
    for (int k = 1; k <= recorded; ++k) {
        lua_rawgeti(state, -1, k);
        if (!text.empty()) text += ' ';
        text += lua_isnumber(state, -1)
                    ? std::to_string(static_cast<long long>(lua_tonumber(state, -1)))
                    : std::string("?");
        lua_pop(state, 1);
    }
    lua_settop(state, 0);
    return text.empty() ? std::string("no counts") : text;
}

std::string expectedCounts() {
    std::string text;
    for (int k = 0; k < Lua::kSieves; ++k)
        text += (k == 0 ? "" : " ") + std::to_string(Lua::kPrimeCounts[k]);
    return text;
}

}  // namespace

void Lua::poisonOutputs() {
    for (lua_State* state : states) runChunk(state, "sieveCounts = {}");
}

void Lua::verify(std::vector<WrongResult>* wrong) {
    const std::string expected = expectedCounts();
    for (int i = 0; i < threadCount; ++i) {
        const std::string got = recordedCounts(states[i]);
        if (got != expected) wrong->push_back({i, "prime counts " + expected, got});
    }
}

// The last count the worker's interpreter recorded, off by one.
void Lua::spoilOutput(int index) {
    runChunk(states[index], "local c = sieveCounts; c[#c] = (c[#c] or 0) + 1");
}

double Lua::computeResult(double elapsed) {
    return static_cast<double>(threadCount * kNumbersPerCall) / elapsed;
}

}  // namespace zephyrant
