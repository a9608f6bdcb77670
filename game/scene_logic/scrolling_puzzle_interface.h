#pragma once

#include <memory>

namespace zandor_interactive {

class BasicSurface;

// What the scene scripts ask of the scrolling puzzle, a mini-game of a
// library above. Its installer puts the real one in place; until then the
// null one asks nothing of anybody.
class ScrollingPuzzleInterface
{
public:
    // The surface kind of the scrolling puzzle.
    static constexpr int kSurfaceKind = 19;

    virtual ~ScrollingPuzzleInterface() = default;

    // The puzzle starts at its surface's next update.
    virtual void RequestStart() {}
    // The surface answers the puzzle's kind; the puzzle ends and is left.
    virtual void Leave(const std::shared_ptr<BasicSurface>& surface) { (void)surface; }
    // The surface answers the puzzle's kind; its "go" effect plays.
    virtual void ShowGoParticle(const std::shared_ptr<BasicSurface>& surface) { (void)surface; }
    // Whether the surface answers the puzzle's kind and its run is on: the
    // layers move and presses go to them.
    virtual bool IsHeld(const std::shared_ptr<BasicSurface>& surface) const
    {
        (void)surface;
        return false;
    }
};

// The installed interface, or the null one; never null.
ScrollingPuzzleInterface& GetScrollingPuzzleInterface();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetScrollingPuzzleInterface(ScrollingPuzzleInterface* puzzle);

} // namespace zandor_interactive
