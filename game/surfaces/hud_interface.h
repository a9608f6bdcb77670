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
};

// The surface as a HUD: empty ("none") for an empty pointer, a surface of
// another kind, or one of the kind that does not implement the interface.
std::shared_ptr<HudInterface> AsHud(const std::shared_ptr<BasicSurface>& surface);

} // namespace zandor_interactive
