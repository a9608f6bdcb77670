/*
 * Gives three small surfaces their departures from their base classes: one ends guide entries
 * ahead of the usual activation, two hide the HUD from the OnActivating() hook, and one of those
 * two also turns an unclaimed release into the end of the game.
 */
#include "game/surfaces/small_surfaces.h"

#include "game/core/game_window_interface.h"
#include "game/surfaces/hud_interface.h"

#include "game/core/script_utilities.h"
#include "game/core/session.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Gameplay surfaces show the HUD while they activate; these two hide it.
void HideHud(const std::shared_ptr<HudInterface>& hud)
{
    // Visibility is set through BasicSurface, so a HUD that is not one stays as it is.
    if (auto surface = std::dynamic_pointer_cast<BasicSurface>(hud))
        surface->SetVisible(false);
}

} // namespace

ZoominAdvGameplaySurface::ZoominAdvGameplaySurface(const str& root) : AdventureGameplaySurface(root)
{
}

ZoominAdvGameplaySurface::~ZoominAdvGameplaySurface() = default;

void ZoominAdvGameplaySurface::Activate()
{
    GetGameWindowInterface().FinishGuideEntries(kFinishedGuideType);
    AdventureGameplaySurface::Activate();
}

EmptyZoominSurface::EmptyZoominSurface(const str& root) : ZoominSurface(root)
{
}

EmptyZoominSurface::~EmptyZoominSurface() = default;

void EmptyZoominSurface::OnActivating()
{
    HideHud(RequireHud());
}

SurveySurface::SurveySurface(const str& root) : GameplaySurface(root)
{
}

SurveySurface::~SurveySurface() = default;

void SurveySurface::OnActivating()
{
    HideHud(RequireHud());
}

void SurveySurface::OnMouseUp(const TPoint& point, bool& handled)
{
    // The base class has its turn at the release first; one that was already handled on entry also
    // stops at the check below.
    GameplaySurface::OnMouseUp(point, handled);
    if (handled)
        return;
    // Raised ahead of the event so that its handlers already find the flag set.
    SetExitRequested();
    // The cursor only leaves the screen here: the session's tear-down
    // deletes it.
    GetGameWindowInterface().RemoveCursorFromOverlays();
    if (Session* session = GetSession())
        FireSimple(session->ExitEvent);
}

} // namespace zandor_interactive
