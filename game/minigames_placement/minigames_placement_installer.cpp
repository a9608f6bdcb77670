/*
 * Makes the placement minigames buildable by name: a surface type string is tied to a lambda that
 * creates the matching surface for a given root path. The tangram, symbol card and electrical
 * circuit classes also hand in a pair of functions that publish and withdraw their Lua globals. A
 * static flag keeps the whole list from being registered twice.
 */
#include "game/minigames_placement/minigames_placement_installer.h"

#include "game/minigames_placement/arrow_puzzle_surface.h"
#include "game/minigames_placement/electrical_circuit_surface.h"
#include "game/minigames_placement/puzzle_surface.h"
#include "game/minigames_placement/symbol_cards_surface.h"
#include "game/minigames_placement/tangram_surface.h"

#include "game/core/lua_functions.h"

#include "game/surfaces/surface_factory.h"

namespace zandor_interactive {

void InstallGameMinigamesPlacement()
{
    // Lives as long as the program and is set before the first registration, so a repeated or
    // nested call returns without adding a type or a Lua pair again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSurfaceType("puzzle_surface",
                        [](const QL50::str& root) { return std::make_shared<PuzzleSurface>(root); });
    RegisterSurfaceType("arrow_puzzle_surface",
                        [](const QL50::str& root) { return std::make_shared<ArrowPuzzleSurface>(root); });
    RegisterSurfaceType("tangram_surface",
                        [](const QL50::str& root) { return std::make_shared<TangramSurface>(root); });
    RegisterSurfaceType("dig_site_tangram_surface",
                        [](const QL50::str& root) { return std::make_shared<DigSiteTangramSurface>(root); });
    RegisterSurfaceType("dunmore_cave_tangram_surface", [](const QL50::str& root) {
        return std::make_shared<DunmoreCaveTangramSurface>(root);
    });
    RegisterSurfaceType("premium_tangram_surface",
                        [](const QL50::str& root) { return std::make_shared<PremiumTangramSurface>(root); });
    // Given by class, not by object: no surface exists yet, since the lambdas above build one only
    // when they are called.
    AddInstalledLuaGlobals(&TangramSurface::PublishLuaFunctions, &TangramSurface::WithdrawLuaFunctions);

    RegisterSurfaceType("symbol_cards_surface",
                        [](const QL50::str& root) { return std::make_shared<SymbolCardsSurface>(root); });
    AddInstalledLuaGlobals(&SymbolCardsSurface::PublishLuaFunctions,
                           &SymbolCardsSurface::WithdrawLuaFunctions);

    RegisterSurfaceType("electrical_circuit_surface", [](const QL50::str& root) {
        return std::make_shared<ElectricalCircuitSurface>(root);
    });
    AddInstalledLuaGlobals(&ElectricalCircuitSurface::PublishLuaFunctions,
                           &ElectricalCircuitSurface::WithdrawLuaFunctions);
}

} // namespace zandor_interactive
