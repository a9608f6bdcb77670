#pragma once

#include "game/core/game_window_interface.h"

namespace zandor_interactive {

// The game window service, answered from the open window; with none it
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
    bool ShowMessageBox(const QL50::str& caption, const QL50::str& text) override;
    // The HUD's time counter follows the stored mode.
    void SetHudTimerMode(int mode) override;

    // The surfaces' half (game_dialogs.cpp).
    void SetSecondaryCursor(const QL50::str& name) override;
    void RemoveCursorFromOverlays() override;
    // The game window's, while one is open.
    std::shared_ptr<HudInterface> GetHud(bool allowMissing) override;
    std::shared_ptr<BasicSurface> GetMainSurface() override;
    std::shared_ptr<InventoryEntry> GetHeldItem() override;
    void FinishGuideEntries(int type) override;
    void OnBalloonClosed(std::shared_ptr<Balloon> balloon) override;
    bool ShowExitQuestion(std::function<void()> confirm) override;
};

} // namespace zandor_interactive
