#pragma once

#include "core/platform/str.h"

#include <functional>
#include <memory>

namespace zandor_interactive {

class Balloon;
class BasicSurface;
class HudInterface;
class InventoryEntry;

// What surfaces need of the game's windows and cursor, which live in a
// library above this one. The dialogs library installs the real one; until
// then the null one answers empty and does nothing.
class DialogsInterface
{
public:
    virtual ~DialogsInterface() = default;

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

// The installed interface, or the null one; never null.
DialogsInterface& GetDialogsInterface();
// The caller keeps ownership; null puts the null one back.
void SetDialogsInterface(DialogsInterface* dialogs);

} // namespace zandor_interactive
