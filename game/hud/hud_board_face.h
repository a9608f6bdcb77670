#pragma once

#include <functional>
#include <memory>

namespace zandor_interactive {

class BasicSurface;

// What the HUD asks of the jewel board, which lives in a library above the
// HUD. The board's library installs the real one; until then no surface is
// the board and every call does nothing.
class HudBoardFace
{
public:
    virtual ~HudBoardFace() = default;

    // Whether the surface is a jewel board (surface kind 20) this face serves.
    virtual bool IsBoard(const std::shared_ptr<BasicSurface>& surface) const
    {
        (void)surface;
        return false;
    }
    // The time bonus: the board's time grows by ms when it still runs.
    virtual void AddTime(const std::shared_ptr<BasicSurface>& board, unsigned ms) { (void)board, (void)ms; }
    // The shape bonus picked up again: the board's next shape.
    virtual void AdvanceBonusShape(const std::shared_ptr<BasicSurface>& board) { (void)board; }
    // The board's bonus cursor sets go.
    virtual void HideBonusOverlays(const std::shared_ptr<BasicSurface>& board) { (void)board; }
    // The first-use tip of the one-cell bonus; the board knows its scene.
    virtual void ShowRiverTip(const std::shared_ptr<BasicSurface>& board) { (void)board; }
    // The board's own exit question. confirm runs at most once, after an
    // abandoned game has let go of the board's input.
    virtual void ShowExitPrompt(const std::shared_ptr<BasicSurface>& board, std::function<void()> confirm)
    {
        (void)board, (void)confirm;
    }
};

// The installed face, or the null one; never null.
HudBoardFace& GetHudBoardFace();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetHudBoardFace(HudBoardFace* face);

} // namespace zandor_interactive
