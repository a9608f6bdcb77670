#pragma once

#include "game/scene_logic/logical_item.h"

#include "core/platform/vec.h"

#include <memory>

namespace zandor_interactive {

class InventoryContainer;
class InventoryEntry;

// The items that live on the HUD side of a scene: collections whose children
// are hidden objects. They never lock, are never clicked in the picture and
// show nothing in the scene.
class LogicalHudItem : public LogicalItem
{
public:
    using LogicalItem::LogicalItem;
    ~LogicalHudItem() override;

    bool WantsCheckUpdate() const override { return true; }
    void Tick() override {}
    void Lock(bool) override {}
    bool IsPending() const override { return false; }
    bool IsHudItem() const override { return true; }
    bool ReceivesMouseOver() const override { return false; }
    bool ReceivesClicks() const override { return false; }
    bool Click(VisualItemSet*, bool) override { return false; }
    bool MouseEnter(VisualItemSet*) override { return true; }
    bool MouseLeave(VisualItemSet*) override { return true; }
    void RefreshVisuals(bool) override {}
    bool IsCompleted(int) const override { return m_state == kStateHudDone; }
    void Complete(bool quiet) override;
    // Back to the saved state without telling anyone.
    void RestoreSavedState() override;

    // The children not completed yet.
    unsigned GetRemainingCount() const;
    bool IsEntry(const std::shared_ptr<InventoryEntry>& entry) const { return entry && entry == m_entry; }
    bool IsHiddenFromHoList() const { return !m_showInHoContainer; }
    std::shared_ptr<InventoryEntry> GetEntry() const { return m_entry; }
    virtual bool OnEntryClicked(const std::shared_ptr<InventoryEntry>&) { return false; }

protected:
    // The kind state, its callback, no notification.
    void ResetTo(uint32_t state);
    std::shared_ptr<InventoryEntry> m_entry;
    bool m_showInHoContainer = false;
};

// One line of the hidden-object list: complete when every fragment is found.
class LogicalHudCollectingItem : public LogicalHudItem
{
public:
    using LogicalHudItem::LogicalHudItem;

    // "show_in_ho_container", false by default.
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateHudCollecting; }
    void OnLoaded() override;
    bool CheckUpdate() override;
    void ResetToKindState() override { ResetTo(kStateHudCollecting); }
    // Its children are started by the areas holding them.
    void AfterLoad() override {}
    bool SetState(int state, bool notify) override;

    void SetObjectsPickable(bool pickable);
    // Unlocks (when it may) or locks every hidden object of the line.
    void ShowObjects(bool show);
};

// An inventory object assembled from fragments: in the inventory once every
// fragment is found, picked onto the cursor from the bar and put back, used
// up when every placement target waiting for it is done.
class LogicalInvenoryItem : public LogicalHudItem
{
public:
    using LogicalHudItem::LogicalHudItem;

    // "show_counter", "shown_in_inventory" (both true by default),
    // "iconshiftx" and "iconshifty".
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateInventory || kind == kStateHudCollecting; }
    void OnLoaded() override;
    bool CheckUpdate() override;
    void ResetToKindState() override { ResetTo(kStateInventory); }
    // Starts the fragments and joins the block's inventory items.
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool OnEntryClicked(const std::shared_ptr<InventoryEntry>& entry) override;

    void SetInventoryBlocked(bool blocked) { m_inventoryBlocked = blocked; }
    bool IsShownInInventory() const { return m_shownInInventory; }
    unsigned CountCollectedPieces() const;
    unsigned CountAllPieces() const;
    // Shows the collected and total counts on the entry.
    void UpdateEntryCounter();

private:
    void CreateEntry();
    void CreateOrUpdateEntry();
    // The container of the character owning the item. Without an owner the
    // item goes to the current episode's character, who owns it from then
    // on; a replayed save that lost the owner does the same, with a warning.
    InventoryContainer* GetInventoryContainer();
    // Off the cursor when the item is the block's held item.
    void ReleaseFromCursor();
    // Into the bar while fragments are still missing.
    void ShowPartlyCollected();

    bool m_inventoryBlocked = false;
    bool m_showCounter = true;
    bool m_shownInInventory = true;
    QL50::TVec2 m_iconShift;
};

} // namespace zandor_interactive
