#pragma once

// What the HUD surface's tests reach of its inside: the flags of the last
// mouse event, the control waiting to be shown, the status line's timer and
// the pure helpers the HUD's parts keep to themselves.
#include "game/hud/hud_control_slot.h"
#include "game/hud/hud_pick_flights.h"
#include "game/hud/hud_status_line.h"
#include "game/hud/hud_surface.h"

namespace zandor_interactive::test {

class HudSurfacePeer
{
public:
    static bool MoveTaken(const HudSurface& hud) { return hud.moveTaken; }
    static bool PressTaken(const HudSurface& hud) { return hud.pressTaken; }
    static bool ReleaseTaken(const HudSurface& hud) { return hud.releaseTaken; }
    static std::shared_ptr<IControl> PendingControl(const HudSurface& hud)
    {
        return hud.m_controls->GetPendingControl();
    }
    static const std::shared_ptr<Sequencer>& StatusMessageTimer(const HudSurface& hud)
    {
        return hud.m_statusLine->GetTimer();
    }
    static std::shared_ptr<IControl> CreateHoContainer(HudSurface& hud)
    {
        return hud.m_controls->CreateHoContainer();
    }
    static unsigned StatusMessageDuration(const QL50::str& text)
    {
        return HudStatusLine::StatusMessageDuration(text);
    }
    static std::optional<QL50::TVec2> InventoryFlightTarget(const InventoryContainerHudDrawer* bar,
                                                            const std::shared_ptr<InventoryEntry>& entry)
    {
        return HudPickFlights::InventoryFlightTarget(bar, entry);
    }
};

} // namespace zandor_interactive::test
