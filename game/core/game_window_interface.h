#pragma once

#include "core/platform/str.h"

#include <functional>
#include <memory>
#include <vector>

// The game window as one service for every library below the dialogs,
// which lives in the dialogs library: what the core needs to know of it and
// what the surfaces need of its container, guides and the cursor. The dialogs
// library installs the real one; until then there is no game window, and the
// null one answers empty and does nothing.
namespace zandor_interactive {

class Balloon;
class BasicSurface;
class HudInterface;
class InventoryEntry;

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
    // Shows a message box the player closes, over whatever the window
    // shows; false without a window to show it in.
    virtual bool ShowMessageBox(const QL50::str& caption, const QL50::str& text)
    {
        (void)caption;
        (void)text;
        return false;
    }

    // The cursor drawn beside the game cursor; an empty name removes it.
    virtual void SetSecondaryCursor(const QL50::str& name) { (void)name; }
    // The game is being quit: the cursor stops drawing and taking the mouse
    // (the session's tear-down deletes it later).
    virtual void RemoveCursorFromOverlays() {}

    // The game window's HUD (its container's HUD slot). Empty without a game
    // window; a game window without a HUD is fatal "Can not locate surface by
    // type" unless allowMissing, which answers empty.
    virtual std::shared_ptr<HudInterface> GetHud(bool allowMissing)
    {
        (void)allowMissing;
        return nullptr;
    }
    // The game window's main surface; empty without a game window or one.
    virtual std::shared_ptr<BasicSurface> GetMainSurface() { return nullptr; }
    // The inventory entry the player carries; empty with nothing in hand.
    virtual std::shared_ptr<InventoryEntry> GetHeldItem() { return nullptr; }
    // Finishes the active guide entries of the type (0: every type) of the
    // game window's guide manager.
    virtual void FinishGuideEntries(int type) { (void)type; }

    // The exit question in the current window's dialogue, without its Close
    // button; "Yes" runs confirm. False when there is no window to ask in.
    virtual bool ShowExitQuestion(std::function<void()> confirm)
    {
        (void)confirm;
        return false;
    }

    // The player clicked the balloon away: the game window's guide manager
    // finishes the guide entries that show it.
    virtual void OnBalloonClosed(std::shared_ptr<Balloon> balloon) { (void)balloon; }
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
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetSurfaceCatalogue(SurfaceCatalogue* catalogue);

// The installed game window, or the null one; never null.
GameWindowInterface& GetGameWindowInterface();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetGameWindowInterface(GameWindowInterface* window);

} // namespace zandor_interactive
