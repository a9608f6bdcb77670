#pragma once

#include "core/platform/vec.h"

#include <memory>

namespace zandor_interactive {

class InventoryEntry;
class LogicalItem;
class VisualItemSet;

// What the hidden-object kinds ask of the HUD and of the game window's cursor
// when an object is found, collected or carried. The standing implementation
// hands the calls to the HUD of the current sequence's window (SceneHud) and
// to that window (SceneWindow); the kinds' tests record them instead.
class SceneHudCalls
{
public:
    virtual ~SceneHudCalls() = default;

    // The HUD's pick animation of the kind (1 coin, 5 journal page, 101 to
    // 108 scene jewels) starting at the set.
    virtual void StartPick(int kind, VisualItemSet* set) { (void)kind, (void)set; }
    // A found object's flight from the set to its list entry.
    virtual void StartItemPick(VisualItemSet* set) { (void)set; }
    // A shard's flight from the set to the shard counter, which is refreshed.
    virtual void StartShardFlight(VisualItemSet* set) { (void)set; }
    virtual void RefreshScore() {}
    // The found fragment the next flight into the inventory shows.
    virtual void SetItemFlyingToInventory(LogicalItem* item) { (void)item; }
    virtual void FlyItemToInventory(LogicalItem* item) { (void)item; }
    // The entry hangs on the cursor (null takes it off; flyBack lets an entry
    // still in the inventory fly back to the bar).
    virtual void AttachToCursor(const std::shared_ptr<InventoryEntry>& entry, bool flyBack)
    {
        (void)entry, (void)flyBack;
    }
    virtual void SetCursorAttachmentOffset(const QL50::TVec2& offset) { (void)offset; }
};

SceneHudCalls& GetSceneHudCalls();
// Null puts back the implementation that shows nothing.
void SetSceneHudCalls(std::unique_ptr<SceneHudCalls> calls);

} // namespace zandor_interactive
