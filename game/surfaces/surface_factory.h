#pragma once

#include "game/surfaces/surface_definition.h"

#include "core/platform/str.h"

#include <functional>
#include <map>
#include <memory>

namespace QL50 {
class TLuaTable;
class TScript;
} // namespace QL50

namespace zandor_interactive {

class BasicSurface;

// Makes a surface of one type from its root folder.
using SurfaceCreator = std::function<std::shared_ptr<BasicSurface>(const QL50::str& root)>;

// The surface types are a registry: each library that has surfaces registers
// a creator per type name. Registering a name twice is fatal, naming it.
void RegisterSurfaceType(const QL50::str& typeName, SurfaceCreator creator);
bool IsSurfaceTypeRegistered(const QL50::str& typeName);
// Forgets the one type, for tests that put a stand-in in its place.
void UnregisterSurfaceType(const QL50::str& typeName);
// Empties the registry, for tests.
void ClearSurfaceTypes();

// Builds every surface of the game by name. The names and their folders come
// from "scripts/surfaces.lua", read once when the factory is made; each
// folder's "surface_info.lua" describes the surface: its type, container slot,
// rectangle, transitions and linked surfaces. Both files run in a fresh
// script state of their own, away from the game's globals. Bad content ends
// the game through the fatal path.
class SurfaceFactory
{
public:
    SurfaceFactory();
    SurfaceFactory(const SurfaceFactory&) = delete;
    SurfaceFactory& operator=(const SurfaceFactory&) = delete;

    // Reads the name list: a later entry of a name replaces an earlier one.
    void LoadDefinitions();
    const std::map<QL50::str, SurfaceDefinition>& GetDefinitions() const { return m_definitions; }
    bool HasSurface(const QL50::str& name) const;
    // The root followed directly by "surface_info.lua"; an unlisted name is
    // fatal.
    QL50::str GetDescriptionPath(const QL50::str& name) const;
    // The description path up to its last slash; fatal without one.
    QL50::str GetSurfaceDirectory(const QL50::str& name) const;

    // A new surface from the description of the listed name; each call runs
    // the description afresh, so two surfaces of one name are independent.
    std::shared_ptr<BasicSurface> LoadSurface(const QL50::str& name);
    // The container slot the listed name's description gives, read without
    // building the surface; the description's faults are fatal as for
    // LoadSurface.
    int ReadContainerType(const QL50::str& name);
    // The type and root folder of the listed name's creation table, read
    // the same way.
    QL50::str ReadSurfaceType(const QL50::str& name, QL50::str* root);
    // The surface of a description table: its creation table under "Load",
    // then its slot, paused flag, starting visibility and name.
    std::shared_ptr<BasicSurface> CreateFromDescription(const QL50::str& name, QL50::TLuaTable& info);
    // The surface of a creation table, with its linked surfaces.
    std::shared_ptr<BasicSurface> CreateFromLoadTable(QL50::TLuaTable& load);
    // A new surface of a registered type; an unknown type is fatal.
    std::shared_ptr<BasicSurface> CreateSurface(const QL50::str& typeName, const QL50::str& root);

    // Loads the surfaces a window's "surface_list" names, in order, and hands
    // each to `add` (SurfaceContainer::LoadSurfaceList, which windows call). A non-empty substitute is loaded
    // first and turns developer mode on; it takes the place of the listed
    // surface of its slot. Answers the slot to activate first ("ActiveSurface").
    int LoadSurfaceList(QL50::TLuaTable& list, const QL50::str& substitute,
                        const std::function<void(const std::shared_ptr<BasicSurface>&)>& add);

private:
    // Runs the description of the listed name in the script and answers its
    // SurfaceInfo table, which needs the script alive.
    std::unique_ptr<QL50::TLuaTable> RunDescription(const QL50::str& name, QL50::TScript& script);

    std::map<QL50::str, SurfaceDefinition> m_definitions;
};

// The session's one factory, made in its set-up step; the factory's names
// answer the game core's surface catalogue while it lives.
void CreateSurfaceFactory();
void DestroySurfaceFactory();
SurfaceFactory* GetSurfaceFactory();

} // namespace zandor_interactive
