#include "game/surfaces/basic_surface.h"

#include "game/core/fatal_error.h"
#include "game/core/root_script.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kRootFunction = "GetSurfaceRoot";
const char* const kResultGlobal = "surface";

} // namespace

std::unique_ptr<TLuaTable> LoadConfigScript(BasicSurface& surface, const str& scriptName)
{
    return LoadConfigScript(surface.GetRoot(), scriptName);
}

std::unique_ptr<TLuaTable> LoadConfigScript(const str& root, const str& scriptName)
{
    if (root.IsEmpty())
        FatalError("Please define surface root");
    // Every class script runs in the one shared state: a script that leaves
    // no table must not hand over the table of the surface loaded before.
    const str path = Format("scripts/surfaces/%s.lua", scriptName);
    return RunRootScript(kRootFunction, root, kResultGlobal, path,
                         Format("Can not initialize surface with %s", path));
}

} // namespace zandor_interactive
