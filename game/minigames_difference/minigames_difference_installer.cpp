/*
 * Fills the surface factory with creators for the difference and similarity mini-games and for the
 * two mechanism puzzles, keyed by type name. The mechanism puzzles also hand over a pair of
 * functions that publish and withdraw their Lua globals.
 */
#include "game/minigames_difference/minigames_difference_installer.h"

#include "game/minigames_difference/differences_surface.h"
#include "game/minigames_difference/grid_difference_surface.h"
#include "game/minigames_difference/mechanical_puzzle_surface.h"
#include "game/minigames_difference/similarity_surface.h"
#include "game/minigames_difference/viper_pit_surface.h"

#include "game/core/lua_functions.h"
#include "game/surfaces/surface_factory.h"

#include <memory>

namespace zandor_interactive {

using namespace QL50;

void InstallGameMinigamesDifference()
{
    // Once per registry: a registry emptied for a test is filled again.
    if (IsSurfaceTypeRegistered("differences_surface"))
        return;
    // This key is also the marker the guard above looks for. If it were no longer registered here,
    // a repeated call would go through the whole list again and add the Lua pairs a second time.
    RegisterSurfaceType("differences_surface",
                        [](const str& root) { return std::make_shared<DifferencesSurface>(root); });
    RegisterSurfaceType("grid_difference_surface",
                        [](const str& root) { return std::make_shared<GridDifferenceSurface>(root); });
    RegisterSurfaceType("premium_grid_difference_surface",
                        [](const str& root) { return std::make_shared<PremiumGridDifferenceSurface>(root); });
    RegisterSurfaceType("similarity_surface",
                        [](const str& root) { return std::make_shared<SimilaritySurface>(root); });

    // The key comes from the class itself, so renaming the type there needs no change here.
    RegisterSurfaceType(MechanicalPuzzleSurface::kTypeName,
                        [](const str& root) { return std::make_shared<MechanicalPuzzleSurface>(root); });
    // Both functions are only passed on; neither is called at this point.
    AddInstalledLuaGlobals(&MechanicalPuzzleSurface::PublishLuaFunctions,
                           &MechanicalPuzzleSurface::WithdrawLuaFunctions);

    RegisterSurfaceType(ViperPitSurface::kFactoryKey,
                        [](const str& root) { return std::make_shared<ViperPitSurface>(root); });
    AddInstalledLuaGlobals(&ViperPitSurface::PublishLuaFunctions, &ViperPitSurface::WithdrawLuaFunctions);
}

} // namespace zandor_interactive
