#pragma once

#include "core/platform/str.h"

#include <functional>
#include <memory>
#include <vector>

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

    // Keeps clicks from the scene (the pause before an episode's end).
    virtual void SetInputLocked(bool) {}
    // The name of the surface on top of the window's container.
    virtual QL50::str GetTopSurfaceName() const { return QL50::str(); }
    // Hands the timer mode to the HUD, when there is one.
    virtual void SetHudTimerMode(int) {}
    // Shows the finished chapter's tally and calls back once it has closed;
    // without a window to show it in, calls back at once.
    virtual void ShowChapterTally(std::function<void()> closed) { closed(); }
    // Shows the text on the HUD's status line; false while no HUD is shown.
    virtual bool ShowHudNotice(const QL50::str&) { return false; }
};

// The names of the surfaces the game can show, for the flow's checks; the
// surfaces library installs the factory's.
class SurfaceCatalogue
{
public:
    virtual ~SurfaceCatalogue() = default;
    virtual std::vector<QL50::str> GetSurfaceNames() const { return {}; }
};

SurfaceCatalogue& GetSurfaceCatalogue();
void SetSurfaceCatalogue(std::unique_ptr<SurfaceCatalogue> catalogue);

GameWindowInterface& GetGameWindowInterface();
// Installs the real one; null puts the one without a game window back.
void SetGameWindowInterface(std::unique_ptr<GameWindowInterface> window);

} // namespace zandor_interactive
