#pragma once

#include "game/surfaces/scene_surfaces.h"
#include "game/surfaces/zoomin_surface.h"

namespace zandor_interactive {

// An adventure scene shown as a close-up: the guide entries of the scene it
// was opened from (type 3) end before it activates.
class ZoominAdvGameplaySurface : public AdventureGameplaySurface
{
public:
    static constexpr int kFinishedGuideType = 3;

    explicit ZoominAdvGameplaySurface(const QL50::str& root);
    ~ZoominAdvGameplaySurface() override;

    void Activate() override;
};

// A close-up with nothing of its own in it: it hides the HUD while it
// activates, and the next playing surface to activate shows it again.
class EmptyZoominSurface : public ZoominSurface
{
public:
    explicit EmptyZoominSurface(const QL50::str& root);
    ~EmptyZoominSurface() override;

    // Fatal "Can not locate surface by type" without the game window's HUD.
    void OnActivating() override;
};

// The survey screen shown as the game ends: it hides the HUD, and a release
// that none of its items takes quits the game.
class SurveySurface : public GameplaySurface
{
public:
    explicit SurveySurface(const QL50::str& root);
    ~SurveySurface() override;

    // Fatal "Can not locate surface by type" without the game window's HUD.
    void OnActivating() override;
    // As the quit confirmation does: the early-quit flag, the game cursor
    // off the screen, then the session's exit event.
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
};

} // namespace zandor_interactive
