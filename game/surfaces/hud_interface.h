#pragma once

#include <memory>

namespace zandor_interactive {

class BasicSurface;
class VisualItemSet;

// What the surface container needs of the HUD surface, which lives in a
// library above this one. The HUD's class derives from its surface base and
// from this interface, and answers IsOfKind for kHudSurfaceKind; a surface of
// that kind that is not a HudInterface counts as no HUD.
//
// While a HUD stands in a container slot, the container subscribes
// OnItemHook0 (owner: this interface) to its ItemHook0Event, so the HUD hears
// every press on a set of every active visual-item surface of its window,
// its own included; when the HUD leaves its slot, the container unsubscribes
// that very owner and member again.
class HudInterface
{
public:
    static constexpr int kHudSurfaceKind = 10;

    virtual ~HudInterface() = default;

    // A press on the set of the surface.
    virtual void OnItemHook0(std::shared_ptr<BasicSurface> surface, VisualItemSet* set) = 0;

    // What the playing surfaces ask of the HUD; a HUD that has no such part
    // leaves the call alone.

    // Shows the HUD as a playing surface that asks for nothing more leaves it.
    virtual void ResetToBaseState() {}
    // Forgets the set the hint star was last aimed at; the star is left alone.
    virtual void ClearHintTarget() {}
    // Shows the game-state store's jewel count on the score counter.
    virtual void UpdateScoreCounter() {}
    virtual void SetResetButtonVisible(bool /*visible*/) {}
    virtual void SetSkipButtonVisible(bool /*visible*/) {}
    // The "skip", "reset" and "back" buttons lose their highlight.
    virtual void ResetMinigameButtons() {}
    // The second jewel value text ("hud_txt_jewel_value2"), which shows the
    // count before a reward is added.
    virtual void SetSecondJewelValue(unsigned /*jewels*/) {}
};

// The surface as a HUD: empty ("none") for an empty pointer, a surface of
// another kind, or one of the kind that does not implement the interface.
std::shared_ptr<HudInterface> AsHud(const std::shared_ptr<BasicSurface>& surface);

} // namespace zandor_interactive
