/*
 * Answers questions and commands about the open game window by looking the window up again on each
 * call, so this code keeps no pointer to it. Where a window is needed and none is open, the
 * surface questions here answer false or an empty name, and the input lock and HUD timer are left
 * alone. The remaining calls go on to free functions of the namespace.
 */
#include "game/dialogs/game_window_link.h"
#include "game/dialogs/main_menu_surface.h"

#include "game/dialogs/game_window.h"
#include "game/hud/hud_surface.h"

#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/flash_surface.h"
#include "game/surfaces/mini_game_surface.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Null also stands for "no window open", so callers test one pointer and need no window check of
// their own.
std::shared_ptr<BasicSurface> TopSurface()
{
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? window->GetSurfaceContainer().GetTopSurface() : nullptr;
}

} // namespace

bool GameWindowLink::HasGameWindow() const
{
    return GameWindow::GetInstance() != nullptr;
}

bool GameWindowLink::IsFlashMainSurface() const
{
    return IsMainSurfaceFlash();
}

bool GameWindowLink::IsMainMenuMainSurface() const
{
    GameWindow* window = GameWindow::GetInstance();
    const std::shared_ptr<BasicSurface> main =
        window != nullptr ? window->GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kMain, true)
                          : nullptr;
    return main && main->IsOfKind(MainMenuSurface::kKind);
}

void GameWindowLink::StopFlashMovie()
{
    // The namespace is spelled out because the member of the same name would hide the free
    // function. Casting a null pointer gives null, so a missing window and a main surface that is
    // no movie both end here.
    if (const auto movie = std::dynamic_pointer_cast<FlashSurface>(zandor_interactive::GetMainSurface()))
        movie->StopMovie();
}

bool GameWindowLink::IsDialogueOnTop() const
{
    // Without the qualifier this would call the member itself and never return.
    return zandor_interactive::IsDialogueOnTop();
}

bool GameWindowLink::IsTopSurfaceOfKind(int kind) const
{
    const std::shared_ptr<BasicSurface> top = TopSurface();
    return top && top->IsOfKind(kind);
}

void GameWindowLink::SkipTopSurface()
{
    if (auto* game = dynamic_cast<MiniGameSurface*>(TopSurface().get()))
        game->Skip();
}

bool GameWindowLink::InventoryDrawerHasEntry(const void* entry) const
{
    GameWindow* window = GameWindow::GetInstance();
    const SceneHud* hud = window != nullptr ? FindSceneHud(window->GetSurfaceContainer(), true) : nullptr;
    return hud != nullptr && hud->HasInventoryDrawer(entry);
}

void GameWindowLink::SetHudTimerMode(int mode)
{
    GameWindow* window = GameWindow::GetInstance();
    SceneHud* hud = window != nullptr ? FindSceneHud(window->GetSurfaceContainer(), true) : nullptr;
    // One test covers three cases: no window, no HUD, and a HUD of another type, since casting
    // null yields null.
    if (auto* counters = dynamic_cast<HudSurface*>(hud))
        counters->OnTimerModeChanged(unsigned(mode));
}

void GameWindowLink::SetInputLocked(bool locked)
{
    if (GameWindow* window = GameWindow::GetInstance())
        window->SetInputLocked(locked);
}

void GameWindowLink::ShowChapterTally(std::function<void()> closed)
{
    ShowEpisodeTally(std::move(closed));
}

bool GameWindowLink::ShowMessageBox(const str& caption, const str& text)
{
    return ShowMessageBoxOnCurrentWindow(caption, text);
}

str GameWindowLink::GetTopSurfaceName() const
{
    const std::shared_ptr<BasicSurface> top = TopSurface();
    return top ? top->GetName() : str();
}

} // namespace zandor_interactive
