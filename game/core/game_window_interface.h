#pragma once

#include <memory>

// What the game's core needs to know of the game window, which lives in a
// library above it. The dialogs library installs the real one; until then
// there is no game window.
namespace zandor_interactive {

class GameWindowInterface
{
public:
    virtual ~GameWindowInterface() = default;

    virtual bool HasGameWindow() const { return false; }
    // Whether the main surface shows a movie, and stopping it.
    virtual bool IsFlashMainSurface() const { return false; }
    virtual void StopFlashMovie() {}
    virtual bool IsMainMenuMainSurface() const { return false; }
    // Whether the top surface of the window is the dialogue surface.
    virtual bool IsDialogueOnTop() const { return false; }
    // Whether the window's top surface is of the surface kind, and skipping it
    // (a mini-game).
    virtual bool IsTopSurfaceOfKind(int) const { return false; }
    virtual void SkipTopSurface() {}
    // Whether the HUD's inventory bar draws the inventory entry.
    virtual bool InventoryDrawerHasEntry(const void*) const { return false; }
};

GameWindowInterface& GetGameWindowInterface();
// Installs the real one; null puts the one without a game window back.
void SetGameWindowInterface(std::unique_ptr<GameWindowInterface> window);

} // namespace zandor_interactive
