#include "game/minigames_placement/minigames_placement_installer.h"

#include "game/minigames_placement/arrow_puzzle_surface.h"
#include "game/minigames_placement/puzzle_surface.h"

#include "game/surfaces/surface_factory.h"

namespace zandor_interactive {

void InstallGameMinigamesPlacement()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterSurfaceType("puzzle_surface", [](const QL50::str& root) { return std::make_shared<PuzzleSurface>(root); });
    RegisterSurfaceType("arrow_puzzle_surface",
                        [](const QL50::str& root) { return std::make_shared<ArrowPuzzleSurface>(root); });
}

} // namespace zandor_interactive
