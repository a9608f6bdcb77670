#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// What a mechanism puzzle asks of the scene it sits in: the states and hint
// marks of the scene's logical items by name, guides, the inventory item on
// the cursor and delayed Lua. The game's own goes through the current scene
// logic; without one, reads answer 0 or nothing and writes do nothing.
class MechanismScene
{
public:
    virtual ~MechanismScene() = default;

    virtual int GetState(const QL50::str& item) const;
    virtual void SetState(const QL50::str& item, int state);
    virtual void SetInteresting(const QL50::str& item, bool interesting);
    virtual void ShowGuide(const QL50::str& name);
    // The name of the inventory item on the cursor; "" when none is held.
    virtual QL50::str GetHeldItemName() const;
    // The held item back in the inventory: state 1004, off the cursor.
    virtual void ReturnHeldItem();
    virtual void SwitchCursorToDefault();
    // One Lua call, run on the scene's motions after the delay.
    virtual void QueueDelayedLuaCall(const QL50::str& code, int delayMs);
    // Whether a scene is being played (the cheat that hands out parts).
    virtual bool IsScenePlayed() const;
    // A skipped part's inventory item counts as used: the item goes to 1000,
    // its first collecting HUD child in 1001 to 1000, and that child's
    // misplaced items in 1 to 3. Nothing when the block lacks the item.
    virtual void MarkUsedBySkip(const QL50::str& inventoryItem);
};

} // namespace zandor_interactive
