#pragma once

#include "game/core/game_window_interface.h"

namespace zandor_interactive {

// Core's view of the game window, answered from the open one; with none it
// answers as the null interface does.
class GameWindowLink : public GameWindowInterface
{
public:
    bool HasGameWindow() const override;
    bool IsFlashMainSurface() const override;
    bool IsMainMenuMainSurface() const override;
    // Ends the movie that the main surface plays; any other main surface is
    // left alone.
    void StopFlashMovie() override;
    bool IsDialogueOnTop() const override;
    bool IsTopSurfaceOfKind(int kind) const override;
    // The HUD skip question's Yes: the top surface's own skip, when it is a
    // mini-game.
    void SkipTopSurface() override;
    // Asks the HUD of the window's container; no HUD has no drawer.
    bool InventoryDrawerHasEntry(const void* entry) const override;
    void SetInputLocked(bool locked) override;
    QL50::str GetTopSurfaceName() const override;
    void ShowChapterTally(std::function<void()> closed) override;
    bool ShowHudNotice(const QL50::str& text) override;
    // The HUD's time counter follows the stored mode.
    void SetHudTimerMode(int mode) override;
};

} // namespace zandor_interactive
