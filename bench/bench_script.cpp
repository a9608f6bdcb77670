// Calls into the engine from Lua, the round trip of a coroutine with a C
// stack of its own, and plain Lua under the script watchdog's count hook,
// each against its baseline in stock Lua.

#include "core/script/lua_coroutine.h"
#include "core/script/script.h"
#include "core/script/script_export.h"
#include "core/script/script_watchdog.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <ctime>
#include <vector>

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
// that runs longest between calls into the engine: with the script state's
// watchdog hook (every 100,000 instructions), and against the same state
// with the hook taken off.
constexpr const char* kLuaLoop = "local t, s = {}, 0 for i = 1, 64 do t[i] = i end for i = 1, 1000000 do t[i "
                                 "% 64 + 1] = i s = s + t[(i * 7) % 64 + 1] end"
                                 " return s";

void RunLuaLoop(benchmark::State& state, bool hooked)
{
    TScript script;
    lua_State* L = script.GetState();
    if (!hooked)
        lua_sethook(L, nullptr, 0, 0);
    luaL_loadstring(L, kLuaLoop);
    const int chunk = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, chunk);
        // An engine call, as the watchdog times them.
        TLuaCallScope scope(L);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_LuaLoopWithWatchdogHook(benchmark::State& state)
{
    RunLuaLoop(state, true);
}
BENCHMARK(BM_LuaLoopWithWatchdogHook)->Unit(benchmark::kMillisecond);

void BM_LuaLoopBaselineWithoutHook(benchmark::State& state)
{
    RunLuaLoop(state, false);
}
BENCHMARK(BM_LuaLoopBaselineWithoutHook)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The same loop on one state, run with the hook and without it in turn
// (which goes first alternates), each pair timed in the thread's CPU time:
// the median of the pairs' ratios is the hook's cost. Pairs taken a few
// milliseconds apart see the same machine, which two benchmarks run one
// after the other on a busy machine do not.
void BM_LuaLoopWatchdogHookCostInPairs(benchmark::State& state)
{
    TScript script;
    lua_State* L = script.GetState();
    luaL_loadstring(L, kLuaLoop);
    const int chunk = lua_gettop(L);
    auto timeOneRun = [&](bool hooked) {
        if (hooked)
            InstallScriptWatchdog(L);
        else
            lua_sethook(L, nullptr, 0, 0);
        const double start = ThreadCpuSeconds();
        lua_pushvalue(L, chunk);
        TLuaCallScope scope(L);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return ThreadCpuSeconds() - start;
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool hookFirst = ratios.size() % 2 == 0;
        const double first = timeOneRun(hookFirst);
        const double second = timeOneRun(!hookFirst);
        ratios.push_back(hookFirst ? first / second : second / first);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
    state.counters["pairs"] = double(ratios.size());
}
BENCHMARK(BM_LuaLoopWatchdogHookCostInPairs)->Iterations(200)->Unit(benchmark::kMillisecond);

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
