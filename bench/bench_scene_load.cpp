// A profile load of the scene logic: the logical sequence reading a global
// scene script of 3,000 items in 60 areas and starting on it with a state
// log of 20,000 entries in store 1, against a plain program reading the same
// files: running the same script, walking every key of the table it returns
// through the Lua C API, and reading the log into each item's last state.
// The sides take turns batch by batch, timed in the thread's CPU time with
// the wall time beside it: "ratio", the sequence's over the plain load's, is
// the cost of building, linking, starting the items and replaying the log
// on top of reading the files at all; "wall_ratio" is the same in wall time.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: 3.2 to 3.6 in CPU time
// (wall 3.3 to 3.6).
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "core/platform/str.h"

#include "bench/interleaved.h"
#include "bench/scene_bench_world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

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

void LoadAndStart()
{
    PuzzleLogicalSequence sequence;
    SetCurrentSequence(&sequence);
    sequence.LoadGlobalScript();
    sequence.Start();
    benchmark::DoNotOptimize(sequence.GetStateLog().size());
    sequence.GetStore().SetSaveOnDestruction(false);
}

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

// The store's texts and numbers as MakeStore wrote them.
struct Reader
{
    const std::string& bytes;
    size_t at = 0;

    uint32_t Number()
    {
        uint32_t value = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&value, bytes.data() + at, 4);
        at += 4;
        return value;
    }
    std::string Text()
    {
        const uint32_t size = Number();
        const size_t start = std::min(at, bytes.size());
        at += size;
        return bytes.substr(start, size == 0 ? 0 : size - 1);
    }
};

// What a plain program does with the same files: runs the script, walks its
// table, and reads the state log into the state of each item.
void PlainLoad(BenchWorld& world)
{
    lua_State* L = world.lua.GetState();
    world.lua.DoLuaString("LoGlobalLuaTable = dofile(\"scripts/global_lo_script.lua\");");
    lua_getglobal(L, "LoGlobalLuaTable");
    benchmark::DoNotOptimize(Walk(L, 0));
    lua_pop(L, 1);

    std::ifstream file(world.folder + "/user/default_1.dat", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Reader reader{bytes};
    benchmark::DoNotOptimize(reader.Text());
    benchmark::DoNotOptimize(reader.Text());
    std::unordered_map<std::string, uint32_t> states;
    for (uint32_t entry = 0, count = reader.Number(); entry < count && reader.at < bytes.size(); ++entry) {
        std::string item = reader.Text();
        states[std::move(item)] = reader.Number();
    }
    benchmark::DoNotOptimize(states.size());
}

constexpr int kLoadsPerBatch = 2;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};

void BM_SequenceLoadAgainstPlainLoad(benchmark::State& state)
{
    BenchWorld world;
    const auto batch = [](auto&& load) {
        return [load](::bench::BatchClock& clock) {
            clock.Time([&] {
                for (int i = 0; i < kLoadsPerBatch; ++i)
                    load();
            });
        };
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleavedTimed(batch(&LoadAndStart), batch([&] { PlainLoad(world); }), kRounds,
                                              kTimeLimit);
    result.Report(state);
    state.counters["sequence_ms"] = result.Quantile(result.side, 0.5) / kLoadsPerBatch * 1e3;
    state.counters["plain_ms"] = result.Quantile(result.baseline, 0.5) / kLoadsPerBatch * 1e3;
}
BENCHMARK(BM_SequenceLoadAgainstPlainLoad)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
