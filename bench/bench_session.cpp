// The game's session set-up and tear-down on the sample content: every
// manager and store made, loaded from and saved to a profile's files, and
// deleted again. The baseline, measured in the same run, only runs the same
// Lua files with plain dofile in a fresh state and opens and closes the
// preferences database: the ratio is what the game adds to reading its
// content.
#include "apps/vmr4_game.h"

#include "game/core/lua_functions.h"
#include "game/core/session.h"

#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"
#include "core/script/script.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace QL50;

namespace {

// The Lua files the set-up reads.
const char* const kContentScripts[] = {"scripts/flow.lua", "scripts/persistents.lua",
                                       "fonts/scripts/font.lua", "scripts/common_sounds.lua"};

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

void BM_SessionSetUpAndTearDown(benchmark::State& state)
{
    Folder();
    for (auto _ : state) {
        zandor_interactive::CreateSession();
        zandor_interactive::TearDownSession();
        zandor_interactive::DestroySession();
    }
}

void BM_DofileAndPreferencesBaseline(benchmark::State& state)
{
    SampleFolder& folder = Folder();
    // The content's scripts run one another by paths relative to the assets
    // folder ("scripts/kit.lua"), as the game's file index finds them: plain
    // dofile only finds them from there.
    const std::filesystem::path assets = folder.root + "/assets";
    std::filesystem::current_path(assets);
    bool failed = false;
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        for (const char* script : kContentScripts) {
            if (!failed && luaL_dofile(L, script) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                failed = true;
            }
            lua_settop(L, 0);
        }
        lua_close(L);
        {
            TPrefsDB prefs(true);
            benchmark::DoNotOptimize(prefs.GetUserCount());
        }
        if (failed)
            break;
    }
    std::filesystem::current_path(folder.root);
}

} // namespace

BENCHMARK(BM_DofileAndPreferencesBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionSetUpAndTearDown)->Unit(benchmark::kMicrosecond);
