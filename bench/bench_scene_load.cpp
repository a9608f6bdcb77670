// A profile load of the scene logic: the logical sequence reading a global
// scene script of 3,000 items in 60 areas and starting on it with a state
// log of 20,000 entries in store 1, against plainly running the same script
// and walking every key of the table it returns through the Lua C API. The
// ratio of the two is the cost of building, linking, starting the items and
// replaying the log on top of reading the script at all.
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "core/platform/str.h"

#include "bench/scene_bench_world.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

using namespace zandor_interactive;

constexpr int kAreas = 60;
constexpr int kItemsPerArea = 49;
constexpr int kLogEntries = 20000;

std::string MakeScript()
{
    std::string script = "return {{LogicalItems = {\n";
    script += "{item = 'ui_menu', states = {{state = 3500}}},\n";
    for (int area = 0; area < kAreas - 1; ++area) {
        std::string children;
        for (int item = 0; item < kItemsPerArea; ++item)
            children += "'item_" + std::to_string(area) + "_" + std::to_string(item) + "',";
        script += "{item = 'ho_area_" + std::to_string(area) + "', items = {" + children +
                  "}, lua_callback_on_empty = 'x = 1', states = {{state = 3500}}},\n";
        for (int item = 0; item < kItemsPerArea; ++item)
            script +=
                "{item = 'item_" + std::to_string(area) + "_" + std::to_string(item) +
                "', states = {{state = 2000, callback = 'SetLOState(\"a\", 2001)'}, {state = 2001}}},\n";
    }
    // The last area's items fill the count to 3,000.
    for (int item = 0; item < kItemsPerArea + 1; ++item)
        script +=
            "{item = 'extra_" + std::to_string(item) + "', states = {{state = 2000}, {state = 2001}}},\n";
    script += "}}}\n";
    return script;
}

void Append(std::string& bytes, uint32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), 4);
}

void AppendText(std::string& bytes, const std::string& text)
{
    Append(bytes, uint32_t(text.size() + 1));
    bytes += text;
    bytes += '\0';
}

std::string MakeStore()
{
    std::string bytes;
    AppendText(bytes, "ui_menu");
    AppendText(bytes, "");
    Append(bytes, kLogEntries);
    for (int entry = 0; entry < kLogEntries; ++entry) {
        const int item = entry % (kItemsPerArea * (kAreas - 1));
        AppendText(bytes, "item_" + std::to_string(item / kItemsPerArea) + "_" +
                              std::to_string(item % kItemsPerArea));
        Append(bytes, (entry / 7) % 2 == 0 ? 2001 : 2000);
    }
    Append(bytes, 0);
    return bytes;
}

struct BenchWorld : bench::SceneBenchWorld
{
    BenchWorld() : SceneBenchWorld(MakeScript())
    {
        const std::string store = MakeStore();
        std::ofstream(folder + "/user/default_1.dat", std::ios::binary) << store;
    }
};

void BM_SequenceLoadAndStart(benchmark::State& state)
{
    BenchWorld world;
    for (auto _ : state) {
        PuzzleLogicalSequence sequence;
        SetCurrentSequence(&sequence);
        sequence.LoadGlobalScript();
        sequence.Start();
        benchmark::DoNotOptimize(sequence.GetStateLog().size());
        sequence.GetStore().SetSaveOnDestruction(false);
    }
}
BENCHMARK(BM_SequenceLoadAndStart)->Unit(benchmark::kMillisecond);

// Every key and value below the table at the top of the stack.
size_t Walk(lua_State* L, int depth)
{
    size_t keys = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        ++keys;
        if (lua_type(L, -2) == LUA_TSTRING)
            benchmark::DoNotOptimize(lua_tostring(L, -2));
        if (lua_istable(L, -1) && depth < 8)
            keys += Walk(L, depth + 1);
        else if (lua_type(L, -1) == LUA_TSTRING)
            benchmark::DoNotOptimize(lua_tostring(L, -1));
        else
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return keys;
}

void BM_PlainScriptAndWalk(benchmark::State& state)
{
    BenchWorld world;
    lua_State* L = world.lua.GetState();
    for (auto _ : state) {
        world.lua.DoLuaString("LoGlobalLuaTable = dofile(\"scripts/global_lo_script.lua\");");
        lua_getglobal(L, "LoGlobalLuaTable");
        benchmark::DoNotOptimize(Walk(L, 0));
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_PlainScriptAndWalk)->Unit(benchmark::kMillisecond);

} // namespace
