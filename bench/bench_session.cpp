// The game's session set-up and tear-down on the sample content: every
// manager and store made, loaded from and saved to a profile's files, and
// deleted again. The baseline is a plain program's work on the same files:
// it runs the Lua files the set-up reads with plain dofile in a fresh state,
// opens and closes the preferences database, and reads each store file of
// the profile and writes it back through a temporary file. The sides take
// turns batch by batch, timed in the process's CPU time with the wall time
// beside it: "ratio", the session's over the plain program's, is what the
// game adds to reading and writing its files; "wall_ratio" is the same in
// wall time.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: 2.32 to 2.38 in CPU time
// (wall 2.33 to 2.48).
#include "apps/vmr4_game.h"

#include "game/core/lua_functions.h"
#include "game/core/session.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"
#include "core/script/script.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;

namespace {

// The Lua files the set-up reads, each session.
const char* const kContentScripts[] = {
    "scripts/flow.lua",     "scripts/persistents.lua", "fonts/scripts/font.lua", "scripts/common_sounds.lua",
    "scripts/surfaces.lua", "scripts/journal.lua",     "scripts/cursor.lua",     "icons/icons.lua"};

// A program folder with the sample content as its assets and a user folder
// of its own.
struct SampleFolder
{
    std::string root;
    std::filesystem::path previous;
    std::unique_ptr<TScript> script;

    SampleFolder()
    {
        // In memory where the machine has it: the disk's rename latency would
        // measure the file system, not the game.
        char inMemory[] = "/dev/shm/zi_bench_session_XXXXXX";
        char onDisk[] = "/tmp/zi_bench_session_XXXXXX";
        const char* made = mkdtemp(inMemory);
        root = made != nullptr ? made : mkdtemp(onDisk);
        std::filesystem::create_directories(root + "/user");
        std::filesystem::create_directory_symlink(VMR4_CONTENT_DIR, root + "/assets");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        ClearFileIndex();
        SetFileRoots((root + "/user").c_str(), "", "");
        SetSetting("programdir", (root + "/").c_str());
        SetSetting(SettingKey::kEncryptionKey, "plindrosWEXT");
        SetLogPath((root + "/log").c_str());
        BuildFileIndex();
        script = std::make_unique<TScript>();
        zandor_interactive::SetGameScriptForTests(script.get());
        zandor_interactive::InstallGame();
    }
    ~SampleFolder()
    {
        zandor_interactive::SetGameScriptForTests(nullptr);
        script.reset();
        SetLogPath(nullptr);
        SetFileRoots("", "", "");
        ClearFileIndex();
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

SampleFolder& Folder()
{
    static SampleFolder folder;
    return folder;
}

void SessionSetUpAndTearDown()
{
    zandor_interactive::CreateSession();
    zandor_interactive::TearDownSession();
    zandor_interactive::DestroySession();
}

// What a plain program does with the same files: runs the Lua files in a
// fresh state, opens the preferences database, and reads each store file of
// the profile and writes it back through a temporary file renamed over it.
// False, with the problem, when a script fails.
bool PlainSession(const std::vector<std::string>& stores, std::string& problem)
{
    // The content's scripts run one another by paths relative to the assets
    // folder ("scripts/kit.lua"), as the game's file index finds them: the
    // caller makes it the current folder.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    bool ran = true;
    for (const char* script : kContentScripts) {
        if (ran && luaL_dofile(L, script) != 0) {
            problem = std::string(script) + ": " + lua_tostring(L, -1);
            ran = false;
        }
        lua_settop(L, 0);
    }
    lua_close(L);
    {
        TPrefsDB prefs(true);
        benchmark::DoNotOptimize(prefs.GetUserCount());
    }
    for (const std::string& store : stores) {
        std::ifstream in(store, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(store + ".tmp", std::ios::binary) << bytes;
        std::rename((store + ".tmp").c_str(), store.c_str());
    }
    return ran;
}

constexpr int kSessionsPerBatch = 5;
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{30};

void BM_SessionAgainstPlainFiles(benchmark::State& state)
{
    SampleFolder& folder = Folder();
    // A first session writes the profile's store files.
    SessionSetUpAndTearDown();
    std::vector<std::string> stores;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root + "/user")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("default_", 0) == 0 && entry.path().extension() == ".dat")
            stores.push_back(entry.path().string());
    }
    const std::filesystem::path assets = folder.root + "/assets";
    std::string problem;
    bool failed = false;
    const auto batch = [&](bool plain) {
        return [&, plain](::bench::BatchClock& clock) {
            clock.Time([&] {
                for (int i = 0; i < kSessionsPerBatch; ++i) {
                    if (!plain) {
                        SessionSetUpAndTearDown();
                        continue;
                    }
                    std::filesystem::current_path(assets);
                    failed = !PlainSession(stores, problem) || failed;
                    std::filesystem::current_path(folder.root);
                }
            });
            if (failed)
                clock.Fail();
        };
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleavedTimed(batch(false), batch(true), kRounds, kTimeLimit,
                                              &::bench::ProcessCpuNow);
    if (failed) {
        state.SkipWithError(problem.c_str());
        return;
    }
    result.Report(state);
    state.counters["store_files"] = double(stores.size());
    state.counters["session_us"] = result.Quantile(result.side, 0.5) / kSessionsPerBatch * 1e6;
    state.counters["plain_us"] = result.Quantile(result.baseline, 0.5) / kSessionsPerBatch * 1e6;
}

} // namespace

BENCHMARK(BM_SessionAgainstPlainFiles)->Unit(benchmark::kSecond)->Iterations(1);
