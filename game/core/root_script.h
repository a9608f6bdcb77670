#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// Runs a configuration script in the game's script while a Lua function
// (no arguments) answers the root of what is being configured, and takes
// the table the script leaves in a result global. Surfaces and dialogue
// contents read their descriptions so.
//
// The result global is cleared before and after the run, so one script never
// hands over the table of the one before. The function is bound to this run
// only: it is removed however the run ends, and a copy a script keeps answers
// nil once the run is over.
class RootScriptRun
{
public:
    RootScriptRun(const char* rootFunction, const QL50::str& root, const char* resultGlobal);
    ~RootScriptRun();
    RootScriptRun(const RootScriptRun&) = delete;
    RootScriptRun& operator=(const RootScriptRun&) = delete;

    // False when the script does not run; the table is null when the script
    // left no table in the result global. Fatal without a game script.
    bool Run(const QL50::str& path, std::unique_ptr<QL50::TLuaTable>& table);

private:
    const char* m_function;
    const char* m_result;
    int m_run;
};

} // namespace zandor_interactive
