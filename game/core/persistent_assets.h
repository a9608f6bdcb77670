#pragma once

#include "core/platform/str.h"

#include <functional>
#include <map>
#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// Defined by the surfaces library, which makes these managers.
class VisualItemManager;

// Makes one item manager from an entry's "items" table (null when the entry
// has none) and its directory; null when it cannot.
using PersistentItemManagerCreator =
    std::function<std::shared_ptr<VisualItemManager>(QL50::TLuaTable* items, const QL50::str& directory)>;
// Installed by the surfaces library; until then "ManagerMap" entries are
// skipped with a warning.
void SetPersistentItemManagerCreator(PersistentItemManagerCreator creator);

// The sets of visual items that are loaded once at start-up from
// "scripts/persistents.lua" and shared by name for the whole run (the HUD's
// "auxilary"). The script sets PersistentAssets = {ManagerMap = {{name = ...,
// directory = ..., items = {...}}, ...}}; a later entry of a name replaces an
// earlier one. A script that does not run, or that lacks either table, is
// fatal.
class PersistentAssets
{
public:
    PersistentAssets();
    ~PersistentAssets();
    PersistentAssets(const PersistentAssets&) = delete;
    PersistentAssets& operator=(const PersistentAssets&) = delete;

    // The manager of that name, or null; looking never adds a name.
    VisualItemManager* Find(const QL50::str& name) const;
    size_t GetCount() const { return m_managers.size(); }

private:
    std::map<QL50::str, std::shared_ptr<VisualItemManager>> m_managers;
};

// The persistent assets while the session has them, else null.
PersistentAssets* GetPersistentAssets();
void CreatePersistentAssets();
void DestroyPersistentAssets();

} // namespace zandor_interactive
