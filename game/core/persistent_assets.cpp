/*
 * Runs a Lua script and turns the rows of its manager map into item managers, kept by name in one
 * global object. Each row's items and directory go to an installed creator, and the manager it
 * returns is filed under the row's name. The creator has to be installed before
 * CreatePersistentAssets, because rows are read only during construction and a skipped one is not
 * tried again.
 */
#include "game/core/persistent_assets.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/service_slot.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kScript = "scripts/persistents.lua";

PersistentAssets* g_persistentAssets = nullptr;

ServiceSlot<PersistentItemManagerCreator> g_creator;

} // namespace

void SetPersistentItemManagerCreator(PersistentItemManagerCreator creator)
{
    g_creator.Install(std::move(creator));
}

PersistentAssets::PersistentAssets()
{
    TScript* script = GetGameScript();
    if (script == nullptr || !script->RunScript(kScript))
        FatalError("Can not execute persistent script");
    std::unique_ptr<TLuaTable> assets = script->GetGlobalTable("PersistentAssets");
    if (!assets)
        FatalError(Format("Table 'PersistentAssets' is missing from %s", str(kScript)));
    std::unique_ptr<TLuaTable> map = assets->GetTable("ManagerMap");
    if (!map)
        FatalError(Format("Table 'PersistentAssets.ManagerMap' is missing from %s", str(kScript)));

    const unsigned count = map->GetLength();
    // Lua arrays count from 1, so three rows have the indexes 1, 2 and 3, and the last index is
    // count itself.
    for (unsigned index = 1; index <= count; ++index) {
        std::unique_ptr<TLuaTable> entry = map->GetTableAt(index);
        if (!entry) {
            LogWarning("PERSISTENT", Format("ManagerMap entry %d is no table; skipped", int(index)));
            continue;
        }
        const str name = entry->GetString("name", str());
        const str directory = entry->GetString("directory", str());
        if (!g_creator.IsInstalled()) {
            LogWarning("PERSISTENT",
                       Format("No item managers can be made yet; ManagerMap entry '%s' skipped", name));
            continue;
        }
        std::unique_ptr<TLuaTable> items = entry->GetTable("items");
        // A null result leaves an earlier manager of the same name in place.
        if (std::shared_ptr<VisualItemManager> manager = g_creator.Get()(items.get(), directory))
            m_managers[name] = std::move(manager);
        else
            LogWarning("PERSISTENT", Format("ManagerMap entry '%s' gave no item manager; skipped", name));
    }
}

PersistentAssets::~PersistentAssets() = default;

VisualItemManager* PersistentAssets::Find(const str& name) const
{
    // The map is filled only in the constructor, so a pointer given out here stays good until the
    // assets are destroyed.
    const auto found = m_managers.find(name);
    return found != m_managers.end() ? found->second.get() : nullptr;
}

PersistentAssets* GetPersistentAssets()
{
    return g_persistentAssets;
}

void CreatePersistentAssets()
{
    // The global is null while the new object is built, so a constructor that throws leaves null
    // rather than a stale pointer.
    DestroyPersistentAssets();
    g_persistentAssets = new PersistentAssets();
}

void DestroyPersistentAssets()
{
    delete g_persistentAssets;
    g_persistentAssets = nullptr;
}

} // namespace zandor_interactive
