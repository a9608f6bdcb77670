/*
 * Fills a map of cheats from a Lua table file and runs one by name on request. Loading uses a
 * temporary script state that ends with Load, so names and callbacks are kept as strings. RunCheat
 * then executes the callback text in the game's own script.
 */
#include "game/core/cheat_set.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using namespace QL50;

std::unique_ptr<CheatSet> CheatSet::Load(const str& path)
{
    auto set = std::make_unique<CheatSet>();
    TScript script;
    // Without its functions there is nothing to read the file with; the
    // failure is logged already.
    if (!script.RunScript("scripts/functions.lua"))
        return set;
    lua_State* L = script.GetState();
    // The path is handed over as a value, never pasted into Lua text.
    lua_getglobal(L, "LoadOptionalScriptTable");
    lua_pushstring(L, path.c_str());
    if (script.RunFunction(1, 1) != 0) {
        // Clears whatever the failed call left on the Lua stack.
        lua_settop(L, 0);
        return set;
    }
    lua_setglobal(L, "cheats");
    std::unique_ptr<TLuaTable> cheats = script.GetGlobalTable("cheats");
    if (!cheats)
        return set;
    lua_getglobal(L, "cheats");
    const int length = int(lua_objlen(L, -1));
    lua_pop(L, 1);
    for (int i = 1; i <= length; ++i) {
        std::unique_ptr<TLuaTable> entry = cheats->GetTableAt(i);
        // An element that yields no table is skipped, and the entries after it still load.
        if (!entry)
            continue;
        set->AddCheat(
            std::make_unique<Cheat>(entry->GetString("name", str()), entry->GetString("callback", str())));
    }
    return set;
}

void CheatSet::AddCheat(std::unique_ptr<Cheat> cheat)
{
    const str name = cheat->GetName();
    // emplace would silently drop a second cheat of the same name, so the duplicate is caught
    // first.
    if (m_cheats.count(name) != 0)
        FatalError(Format("Current cheat set already contains cheat with name '%s'", name));
    m_cheats.emplace(name, std::move(cheat));
}

const CheatSet::Cheat* CheatSet::FindCheat(const str& name) const
{
    // The map's own lookup is exact, so ignoring case takes a walk over the entries.
    for (const auto& entry : m_cheats)
        if (entry.first.Compare(name, str::kIgnoreCase) == 0)
            return entry.second.get();
    return nullptr;
}

bool CheatSet::RunCheat(const str& name) const
{
    const Cheat* cheat = FindCheat(name);
    if (cheat == nullptr)
        return false;
    if (TScript* script = GetGameScript())
        script->DoLuaString(cheat->GetCallback());
    return true;
}

} // namespace zandor_interactive
