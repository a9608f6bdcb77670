// The named surface kinds are the numbers the surface classes of this
// library answer.
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/act_hub_surface.h"
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/flash_surface.h"
#include "game/surfaces/gameplay_surface.h"
#include "game/surfaces/ho_pick_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image_overlay_surface.h"
#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/scene_surfaces.h"
#include "game/surfaces/zoomin_surface.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

// The checks run at compile time: a class whose kind drifts from its named number breaks the
// build, and the test body has nothing left to do at run time.
TEST(SurfaceKinds, NamesAreTheClassesKinds)
{
    // This library's classes; those of the libraries above keep theirs.
    static_assert(GameplaySurface::kKind == SurfaceKind::kGameplay);
    static_assert(ZoominSurface::kKind == SurfaceKind::kZoomin);
    static_assert(ImageOverlaySurface::kKind == SurfaceKind::kImageOverlay);
    static_assert(BorderSurface::kKind == SurfaceKind::kBorder);
    static_assert(DialogueSurface::kKind == SurfaceKind::kDialogue);
    // The numbers have gaps (9 follows 7 here), so a kind can't be worked out from its place in
    // the list and each pair is compared by itself.
    static_assert(HoPickSurface::kKind == SurfaceKind::kHoPick);
    // The constant has a different name here, so a search for kKind alone misses this class.
    static_assert(HudInterface::kHudSurfaceKind == SurfaceKind::kHud);
    static_assert(FlashSurface::kKind == SurfaceKind::kFlash);
    static_assert(ParalaxSurface::kKind == SurfaceKind::kParalax);
    static_assert(MiniGameSurface::kKind == SurfaceKind::kMiniGame);
    // One class carries two kinds, 21 as its own and 20 for the jewel board, and both must match.
    static_assert(MiniGameSurface::kJewelBoardKind == SurfaceKind::kJewelBoard);
    static_assert(HiddenObjectGameplaySurface::kKind == SurfaceKind::kHiddenObjectGameplay);
    static_assert(ActHubSurface::kKind == SurfaceKind::kActHub);
    static_assert(AdventureGameplaySurface::kKind == SurfaceKind::kAdventureGameplay);
}

} // namespace
} // namespace zandor_interactive
