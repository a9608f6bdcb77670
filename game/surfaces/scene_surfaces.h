#pragma once

#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/surface_kinds.h"

namespace zandor_interactive {

// The two kinds of scene: an adventure scene, where the player explores,
// uses inventory items and opens close-ups, and a hidden-object scene with a
// list of items to find. Both are parallax surfaces on which a press on
// nothing answers with the empty-click sound, and both set the HUD up for
// scene play after the playing surface's own activation has put it back to
// its base state: the counters, the coin icons and the hint button show.
class AdventureGameplaySurface : public ParalaxSurface
{
public:
    static constexpr int kKind = SurfaceKind::kAdventureGameplay;

    explicit AdventureGameplaySurface(const QL50::str& root);
    ~AdventureGameplaySurface() override;

    bool IsOfKind(int kind) const override;
    void Activate() override;
    bool IsHiddenObjectScene() const override { return true; }
};

// Its list of items to find (the HUD control of the scene logic's active
// area item) goes into the HUD when it activates and again after its first
// drawing; without an active area item the HUD keeps its control.
class HiddenObjectGameplaySurface : public ParalaxSurface
{
public:
    static constexpr int kKind = SurfaceKind::kHiddenObjectGameplay;

    explicit HiddenObjectGameplaySurface(const QL50::str& root);
    ~HiddenObjectGameplaySurface() override;

    bool IsOfKind(int kind) const override;
    void OnStart() override;
    void Activate() override;
    bool IsHiddenObjectScene() const override { return true; }
};

// The HUD as scenes set it up, in this order: the adventure and
// scene-interaction flags, the jewel counter, the score counter with its
// animation, the shard counter's animation, the coin and hint-background
// sets, the coins and the hint button.
void SetUpHudForScene(HudInterface& hud);

} // namespace zandor_interactive
