#pragma once

#include "game/scene_logic/logical_scene_item.h"

#include "core/platform/vec.h"

#include <map>

namespace zandor_interactive {

// A spot in a scene that waits (5) for an inventory item among its children:
// a click while that item hangs on the cursor places it (2). A click with a
// wrong item is left in the block for its click routing to answer.
class LogicalPlacementItem : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;

    bool IsOfKind(int kind) const override { return kind == kStateAwaitingItem; }
    // The waiting record shows the placed record's sets unless it has its own.
    void OnLoaded() override;
    bool IsCompleted(int) const override { return m_state == kStatePlaced; }
    void Complete(bool quiet) override;
    bool CheckUpdate() override { return m_state == kStateLocked && TryUnlock(); }
    void ResetToKindState() override { m_state = kStateAwaitingItem; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override { return m_state == kStateLocked || m_state == kStateAwaitingItem; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool MouseEnter(VisualItemSet* set) override;
    bool TryUnlock() override { return UnlockTo(kStateAwaitingItem); }
    bool AcceptsPlacement() const override { return m_state == kStateAwaitingItem; }

    // False while an inventory item among the children is not collected yet.
    bool IsItemAvailable() const;

protected:
    // The inventory item on the cursor, when it is one of the children.
    bool HoldsOwnItem() const;
    // Publishes the click on the sequence's item-clicked event.
    void PublishClick();
    void RecordWrongPlacement();
    void ClearWrongPlacement();
};

// A placement spot where the item may also be put down in a wrong place and
// taken back: each wrong place is an element state (900 to 999) with its own
// record, centred at its "repickable_elements" point; only the set named
// "correctplace", with "placable", completes the spot.
class LogicalRepickableItem : public LogicalPlacementItem
{
public:
    using LogicalPlacementItem::LogicalPlacementItem;

    // A definition without "repickable_elements" has no element points.
    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateRepickable; }
    void AfterLoad() override;
    bool SetState(int state, bool notify) override;
    bool IsPending() const override
    {
        return m_state == kStateLocked || m_state == kStateAwaitingItem || m_state == kStateRepickable;
    }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool MouseEnter(VisualItemSet* set) override;

    const std::map<int, QL50::TVec2>& GetElements() const { return m_elements; }
    bool IsPlacable() const { return m_placable; }
    void SetPlacable(bool placable) { m_placable = placable; }

private:
    static bool IsElementState(uint32_t state) { return state >= 900 && state <= 999; }
    void PlaceWrongly(VisualItemSet* set);
    bool IsShownByAnotherItem(VisualItemSet* set) const;

    QL50::str m_correctPlace;
    QL50::TVec2 m_placedPosition{-1000.0f, -1000.0f};
    std::map<int, QL50::TVec2> m_elements;
    bool m_placable = false;
};

} // namespace zandor_interactive
