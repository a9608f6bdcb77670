#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// Runs the configuration script at the path in the game's script while a
// Lua function (no arguments) of the given name answers the root of what is
// being configured, and takes the table the script leaves in the result
// global (null when it leaves none). Surfaces and dialogue contents read
// their descriptions so. A script that does not run is fatal with the
// failure message (null instead when a quit signal cut it short); so is a
// missing game script.
//
// The result global is cleared before and after the run, so one script never
// hands over the table of the one before. The function is bound to this run
// only: it is removed however the run ends, and a copy a script keeps answers
// nil once the run is over.
std::unique_ptr<QL50::TLuaTable> RunRootScript(const char* rootFunction, const QL50::str& root,
                                               const char* resultGlobal, const QL50::str& path,
                                               const QL50::str& failureMessage);

} // namespace zandor_interactive
