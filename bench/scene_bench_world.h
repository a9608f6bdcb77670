#pragma once

// What the scene-logic benchmarks share: a user folder of their own for the
// stores, the global scene script served from memory, and a Lua state that
// stands in as the game's script. Member order matters: the script goes
// after everything made from it.
#include "game/core/lua_functions.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/platform/str.h"
#include "core/script/script.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class SceneBenchWorld
{
public:
    static constexpr const char* kScriptName = "scripts/global_lo_script.lua";

    explicit SceneBenchWorld(std::string script) : m_script(std::move(script))
    {
        char pattern[] = "/tmp/zi_bench_scene_XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/user");
        QL50::SetFileRoots((folder + "/user").c_str(), "", "");
        QL50::RegisterMemoryFile(kScriptName, m_script.data(), unsigned(m_script.size()));
        zandor_interactive::SetGameScriptForTests(&lua);
    }
    ~SceneBenchWorld()
    {
        zandor_interactive::SetGameScriptForTests(nullptr);
        QL50::RegisterMemoryFile(kScriptName, nullptr, 0);
        QL50::SetFileRoots("", "", "");
        QL50::ClearFileIndex();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    SceneBenchWorld(const SceneBenchWorld&) = delete;
    SceneBenchWorld& operator=(const SceneBenchWorld&) = delete;

    std::string folder;
    QL50::TScript lua;

private:
    std::string m_script;
};

} // namespace bench
