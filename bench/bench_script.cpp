// Calls into the engine from Lua, the round trip of a coroutine with a C
// stack of its own, and plain Lua under the script watchdog, each against
// its baseline in stock Lua.

#include "core/script/lua_coroutine.h"
#include "core/script/script.h"
#include "core/script/script_export.h"
#include "core/script/script_watchdog.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>

using namespace QL50;

namespace {

constexpr int kCallsPerRun = 1000000;

class Counter
{
public:
    int Add(int a, int b)
    {
        total += a + b;
        return total;
    }
    int total = 0;
};

Counter gCounter;

// The same work as Counter::Add, written by hand as a lua_CFunction.
int PlainAdd(lua_State* L)
{
    const int a = static_cast<int>(lua_tonumber(L, 1));
    const int b = static_cast<int>(lua_tonumber(L, 2));
    gCounter.total += a + b;
    lua_pushnumber(L, gCounter.total);
    return 1;
}

void RunCallLoop(benchmark::State& state, const char* function)
{
    TScript script;
    lua_State* L = script.GetState();
    RegisterScriptFunction(L, "Add", &gCounter, &Counter::Add);
    lua_register(L, "PlainAdd", PlainAdd);
    const std::string loop =
        std::string("for i = 1, ") + std::to_string(kCallsPerRun) + " do " + function + "(i, 1) end";
    luaL_loadstring(L, loop.c_str());
    const int chunk = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, chunk);
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    benchmark::DoNotOptimize(gCounter.total);
}

void BM_CallPlainCFunction(benchmark::State& state)
{
    RunCallLoop(state, "PlainAdd");
}
BENCHMARK(BM_CallPlainCFunction)->Unit(benchmark::kMillisecond);

void BM_CallExportedMemberFunction(benchmark::State& state)
{
    RunCallLoop(state, "Add");
}
BENCHMARK(BM_CallExportedMemberFunction)->Unit(benchmark::kMillisecond);

// A loop of plain Lua arithmetic and table work, the kind of content code
// that runs longest between calls into the engine, run as an engine call
// with the script watchdog as the game has it (the running thread on its
// record, the timer signal started, no count hook until the call has run for
// a second), against stock Lua: the same state with no hook and no engine
// call around it.
constexpr const char* kLuaLoop = "local t, s = {}, 0 for i = 1, 64 do t[i] = i end for i = 1, 1000000 do t[i "
                                 "% 64 + 1] = i s = s + t[(i * 7) % 64 + 1] end"
                                 " return s";

enum class Watch
{
    kNone,  // stock Lua
    kAsRun, // the watchdog as every engine call has it
    kArmed, // with a count hook set as often as the watchdog's, for good
};

// The cost of a count hook is Lua's count on every instruction; what the
// hook does every 100,000 of them hardly shows.
void EmptyHook(lua_State*, lua_Debug*)
{
}

void RunLoopOnce(lua_State* L, int chunk, Watch watch)
{
    lua_sethook(L, nullptr, 0, 0);
    lua_pushvalue(L, chunk);
    if (watch == Watch::kNone) {
        lua_call(L, 0, 1);
    } else {
        TLuaCallScope scope(L);
        if (watch == Watch::kArmed)
            lua_sethook(L, EmptyHook, LUA_MASKCOUNT, kWatchdogInstructions);
        lua_call(L, 0, 1);
    }
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
}

void RunLuaLoop(benchmark::State& state, Watch watch)
{
    TScript script;
    lua_State* L = script.GetState();
    luaL_loadstring(L, kLuaLoop);
    const int chunk = lua_gettop(L);
    for (auto _ : state)
        RunLoopOnce(L, chunk, watch);
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_LuaLoopWithWatchdog(benchmark::State& state)
{
    RunLuaLoop(state, Watch::kAsRun);
}
BENCHMARK(BM_LuaLoopWithWatchdog)->Unit(benchmark::kMillisecond);

void BM_LuaLoopWithArmedHook(benchmark::State& state)
{
    RunLuaLoop(state, Watch::kArmed);
}
BENCHMARK(BM_LuaLoopWithArmedHook)->Unit(benchmark::kMillisecond);

void BM_LuaLoopBaselineStockLua(benchmark::State& state)
{
    RunLuaLoop(state, Watch::kNone);
}
BENCHMARK(BM_LuaLoopBaselineStockLua)->Unit(benchmark::kMillisecond);

// The loop of the pairs below: a tenth of kLuaLoop's, so that a pair takes
// a few tens of milliseconds and a run of them stays within its time limit
// on a busy machine; well under the watchdog's first second, as kLuaLoop.
constexpr const char* kPairLoop = "local t, s = {}, 0 for i = 1, 64 do t[i] = i end for i = 1, 100000 do t[i "
                                  "% 64 + 1] = i s = s + t[(i * 7) % 64 + 1] end"
                                  " return s";
constexpr int kPairRounds = 301;
constexpr std::chrono::seconds kPairTimeLimit{25};

// The same loop on one state, run watched and as stock Lua in turn (which
// goes first alternates), each side timed in the thread's CPU time: the
// median of the rounds' ratios is the watchdog's cost. Sides taken a few
// milliseconds apart see the same machine, which two benchmarks run one
// after the other on a busy machine do not.
void RunPairs(benchmark::State& state, Watch watch)
{
    TScript script;
    lua_State* L = script.GetState();
    luaL_loadstring(L, kPairLoop);
    const int chunk = lua_gettop(L);
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleaved(
            [&] { return bench::ThreadCpuSeconds([&] { RunLoopOnce(L, chunk, watch); }); },
            [&] { return bench::ThreadCpuSeconds([&] { RunLoopOnce(L, chunk, Watch::kNone); }); },
            kPairRounds, kPairTimeLimit);
    result.Report(state, "median_ratio");
}

void BM_LuaLoopWatchdogCostInPairs(benchmark::State& state)
{
    RunPairs(state, Watch::kAsRun);
}
BENCHMARK(BM_LuaLoopWatchdogCostInPairs)->Iterations(1)->Unit(benchmark::kSecond);

// What a call pays while a count hook is set: after its first second, and
// every call when the hook was set for good.
void BM_LuaLoopArmedHookCostInPairs(benchmark::State& state)
{
    RunPairs(state, Watch::kArmed);
}
BENCHMARK(BM_LuaLoopArmedHookCostInPairs)->Iterations(1)->Unit(benchmark::kSecond);

// One resume and one wait per iteration.
void RunRoundTrips(benchmark::State& state, int cstackSize)
{
    TScript script;
    lua_State* L = script.GetState();
    lua_State* co = LuaNewCoroutine(L, cstackSize);
    luaL_loadstring(co, "return function() while true do coroutine.yield() end end");
    lua_call(co, 0, 1);
    for (auto _ : state) {
        if (LuaResume(co, 0) != LUA_YIELD) {
            state.SkipWithError("the coroutine did not wait");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTripPlainCoroutine(benchmark::State& state)
{
    RunRoundTrips(state, kPlainCoroutine);
}
BENCHMARK(BM_RoundTripPlainCoroutine);

void BM_RoundTripCStackCoroutine(benchmark::State& state)
{
    RunRoundTrips(state, 0);
}
BENCHMARK(BM_RoundTripCStackCoroutine);

} // namespace
