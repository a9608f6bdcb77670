// The scene Lua function "GetLOState" on a block of 3,000 items, called from
// Lua through the scene function table, against a plain lua_CFunction that
// does the same lookup in the same block. The ratio is what the table's
// closure, the argument conversion and the helper add to one call.
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "bench/scene_bench_world.h"

#include "core/platform/str.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zandor_interactive;

constexpr int kItems = 3000;

std::string MakeScript()
{
    std::string script = "return {{LogicalItems = {\n{item = 'ui_menu', states = {{state = 3500}}},\n";
    for (int item = 1; item < kItems; ++item)
        script +=
            "{item = 'item_" + std::to_string(item) + "', states = {{state = 2000}, {state = 2001}}},\n";
    script += "}}}\n";
    return script;
}

int PlainGetState(lua_State* L)
{
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    LogicalItem* item = block != nullptr && name != nullptr ? block->FindItem(QL50::str(name)) : nullptr;
    lua_pushnumber(L, item != nullptr ? item->GetState() : 0);
    return 1;
}

struct BenchWorld : bench::SceneBenchWorld
{
    PuzzleLogicalSequence* sequence = nullptr;

    BenchWorld() : SceneBenchWorld(MakeScript())
    {
        sequence = new PuzzleLogicalSequence();
        SetCurrentSequence(sequence);
        sequence->LoadGlobalScript();
        sequence->Start();
        sequence->GetStore().SetSaveOnDestruction(false);
        lua_register(lua.GetState(), "PlainGetState", &PlainGetState);
    }
    ~BenchWorld() { delete sequence; }
};

// One call of the global with an item's name, as a script makes it.
void Call(benchmark::State& state, const char* function)
{
    BenchWorld world;
    lua_State* L = world.lua.GetState();
    int item = 0;
    for (auto _ : state) {
        item = item % (kItems - 1) + 1;
        lua_getglobal(L, function);
        lua_pushstring(L, ("item_" + std::to_string(item)).c_str());
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

void BM_SceneGetLOState(benchmark::State& state)
{
    Call(state, "GetLOState");
}
BENCHMARK(BM_SceneGetLOState);

void BM_PlainCFunctionGetState(benchmark::State& state)
{
    Call(state, "PlainGetState");
}
BENCHMARK(BM_PlainCFunctionGetState);

} // namespace
