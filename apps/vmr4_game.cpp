/*
 * Puts the game's libraries in place through one function, which the program's main runs after the
 * engine's services are installed and before it hands the game's callbacks to RunApplication.
 */
#include "apps/vmr4_game.h"

#include "game/animation/animation_installer.h"
#include "game/controls/controls_installer.h"
#include "game/core/core_installer.h"
#include "game/dialogs/dialogs_installer.h"
#include "game/effects/effects_installer.h"
#include "game/hud/hud_installer.h"
#include "game/inventory/inventory_installer.h"
#include "game/jewel_board/jewel_board_installer.h"
#include "game/minigames_board/minigames_board_installer.h"
#include "game/minigames_difference/minigames_difference_installer.h"
#include "game/minigames_placement/minigames_placement_installer.h"
#include "game/scene_logic/scene_logic_installer.h"
#include "game/surfaces/surfaces_installer.h"

namespace zandor_interactive {

void InstallGame()
{
    // The calls run just as written and nothing here sorts them, so a new library's call goes
    // below those of the libraries it builds on.
    InstallGameCore();
    InstallGameAnimation();
    InstallGameSurfaces();
    InstallGameEffects();
    InstallGameControls();
    InstallGameInventory();
    InstallGameSceneLogic();
    InstallGameHud();
    InstallGameDialogs();
    InstallGameJewelBoard();
    InstallGameMinigamesPlacement();
    InstallGameMinigamesBoard();
    InstallGameMinigamesDifference();
}

} // namespace zandor_interactive
