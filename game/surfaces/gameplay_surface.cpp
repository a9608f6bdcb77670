/*
 * Ties a playing surface to the HUD, to the script callbacks of the area that bears its name, and
 * to presses that hit nothing. The base class drives the order and each override adds its step
 * before or after it. The HUD is looked up afresh on each activation and each leaving, so no
 * pointer to it is kept.
 */
#include "game/surfaces/gameplay_surface.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"

#include "game/animation/motion_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/scene_logic_interface.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kOnEnterCallback = "lua_callback_on_enter";
const char* const kOnFirstRenderCallback = "lua_callback_on_first_render";
const char* const kEmptyClickSound = "empty_click2";
const char* const kHeldItemClickSound = "non_usable_place";
constexpr int kEmptyClickFadeInMs = 100;

} // namespace

GameplaySurface::GameplaySurface(const str& root) : VisualItemSurface(root)
{
    GetMotionManager()->SetPersistent(true);
}

GameplaySurface::~GameplaySurface() = default;

bool GameplaySurface::IsOfKind(int kind) const
{
    return kind == kKind || VisualItemSurface::IsOfKind(kind);
}

std::shared_ptr<HudInterface> GameplaySurface::RequireHud()
{
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false);
    if (!hud)
        FatalError("Can not locate surface by type");
    return hud;
}

void GameplaySurface::OnStart()
{
    GetSceneLogicInterface().RunAreaCallback(GetName(), kOnFirstRenderCallback);
}

void GameplaySurface::ResetStart()
{
    VisualItemSurface::ResetStart();
    GetSceneLogicInterface().RunAreaCallback(GetName(), kOnEnterCallback);
}

void GameplaySurface::OnActivating()
{
    std::shared_ptr<HudInterface> hud = RequireHud();
    // A HUD that is not a BasicSurface cannot be shown this way and is passed over without an
    // error.
    if (auto surface = std::dynamic_pointer_cast<BasicSurface>(hud))
        surface->SetVisible(true);
}

void GameplaySurface::Activate()
{
    VisualItemSurface::Activate();
    // The base class has run OnActivating by now, so the HUD is already shown when it is reset.
    RequireHud()->ResetToBaseState();
}

void GameplaySurface::Deactivate()
{
    VisualItemSurface::Deactivate();
    // Left, or covered by another screen: its line would stand over the next
    // one, its timer standing with this screen's clock.
    std::shared_ptr<HudInterface> hud = RequireHud();
    hud->ClearHintTarget();
    hud->ClearStatusMessage();
}

void GameplaySurface::OnMouseDown(const TPoint& point, bool& handled)
{
    // The items go first because the flag they leave decides below whether the press counts as a
    // miss.
    VisualItemSurface::OnMouseDown(point, handled);
    const TRect& rect = GetRect();
    // The right and bottom edges lie outside: for a rectangle from 100 to 300, 299 is in and 300
    // is out. A press outside leaves the flag as it came.
    const bool inside =
        point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
    if (!inside)
        return;
    if (!handled && IsHiddenObjectScene())
        PlayEmptyClickSound();
    handled = true;
}

void GameplaySurface::PlayEmptyClickSound()
{
    const char* sound = GetGameWindowInterface().GetHeldItem() ? kHeldItemClickSound : kEmptyClickSound;
    PlaySoundFromDatabase(sound, 1.0f, false, 0, kEmptyClickFadeInMs);
}

} // namespace zandor_interactive
