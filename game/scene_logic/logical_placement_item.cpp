/*
 * Handles spots that take an inventory item from the cursor, comparing the block's held item with
 * the spot's own children. A match places the item and clears the recorded wrong placement; a
 * wrong item is recorded in the block, and an empty cursor is published as a click on the
 * sequence. The repickable variant adds element states for wrong places, chosen by which record
 * lists the clicked set, and lets the item be taken back from them. Both variants return false for
 * clicks they do not consume, and SetState keeps input registration and the saved state in step
 * with the current state.
 */
#include "game/scene_logic/logical_placement_item.h"

#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/fatal_error.h"
#include "game/surfaces/visual_item_set.h"

#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;

void LogicalPlacementItem::OnLoaded()
{
    LogicalSceneItem::OnLoaded();
    // Clicks are tested against the current state's record, so the waiting record needs the placed
    // record's sets for the spot to be hit while it waits.
    if (FindState(kStateAwaitingItem) == nullptr) {
        auto record = std::make_unique<LogicalItemComponent>(this);
        if (const LogicalItemComponent* placed = FindState(kStatePlaced))
            record->CopySetsFrom(*placed);
        AddState(kStateAwaitingItem, std::move(record));
    }
    EnsurePlaceholderState(kStatePlaced);
}

void LogicalPlacementItem::Complete(bool quiet)
{
    // Only a quiet completion can be undone by RestoreSavedState: completing quietly from 5 keeps
    // 5 here, while a notified change to 2 makes SetState overwrite it with 2.
    m_savedState = m_state;
    SetState(kStatePlaced, !quiet);
}

void LogicalPlacementItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    Lock(false);
    LogicalItemComponent* record = FindState(m_state);
    // A locked spot registers clicks as well, so a callback for its locked state can run; general
    // mouse-over and the interesting mark are added only when it is not locked.
    SetInputFlags(record, true, false);
    if (m_state != kStateLocked) {
        SetInputFlags(record, true, true);
        SetInteresting(true);
    }
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

bool LogicalPlacementItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    if (notify && m_state != m_previousState) {
        if (m_state == kStatePlaced) {
            SetInputFlags(FindState(m_previousState), false);
            m_savedState = m_state;
            SetInputFlags(FindState(kStatePlaced), true);
            SetInteresting(false);
        } else if (m_state == kStateAwaitingItem) {
            SetInputFlags(FindState(kStateAwaitingItem), true);
            m_savedState = m_state;
            // Only clicks are dropped here; mouse-over of a previous record with its own cursor
            // was already switched off by LogicalSceneItem::SetState.
            SetInputFlags(FindState(m_previousState), false, false);
            SetInteresting(true);
        }
    }
    FinishStateChange(notify);
    return true;
}

bool LogicalPlacementItem::HoldsOwnItem() const
{
    return m_owner != nullptr && m_owner->heldItem != nullptr && HasChild(m_owner->heldItem);
}

void LogicalPlacementItem::PublishClick()
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        FireParametric<LogicalItem*>(sequence->itemClicked, this);
}

// Needs an owner, which Click has checked by then. The spot is stored as the item and the held
// inventory item as the target.
void LogicalPlacementItem::RecordWrongPlacement()
{
    m_owner->wrongPlacementItem = this;
    m_owner->wrongPlacementTarget = m_owner->heldItem;
}

void LogicalPlacementItem::ClearWrongPlacement()
{
    m_owner->wrongPlacementItem = nullptr;
    m_owner->wrongPlacementTarget = nullptr;
}

bool LogicalPlacementItem::Click(VisualItemSet* set, bool forwarded)
{
    if (!LogicalSceneItem::Click(set, forwarded))
        return false;
    // The click callback has already run and may have changed the state. A spot that is not
    // waiting has nothing to place, but the click counts as handled.
    if (m_state != kStateAwaitingItem)
        return true;
    if (m_owner == nullptr || m_owner->heldItem == nullptr) {
        // A forwarded click gets the same answer as a direct one but publishes and records
        // nothing.
        if (!forwarded)
            PublishClick();
        return false;
    }
    if (!HoldsOwnItem()) {
        if (!forwarded)
            RecordWrongPlacement();
        return false;
    }
    SetState(kStatePlaced, true);
    PlayItemSound(m_name, "_Placedon", true);
    // Forgets an earlier wrong attempt, so the block does not answer it after the right item has
    // been placed.
    ClearWrongPlacement();
    // SetState has already notified both sides, but while a wrong attempt could still be recorded;
    // this round follows its clearing.
    NotifyParents();
    NotifyChildren();
    return true;
}

bool LogicalPlacementItem::MouseEnter(VisualItemSet* set)
{
    // The base returns true only when the record names no cursor of its own, so "use" is just the
    // fallback for a spot that can still take an item.
    if (LogicalSceneItem::MouseEnter(set) && m_state != kStatePlaced && m_state != kStateFound &&
        m_state != kStateLocked)
        if (const LogicalItemComponent* record = FindState(m_state))
            SwitchCursor("use", record->tooltip);
    return false;
}

bool LogicalPlacementItem::IsItemAvailable() const
{
    // Without children the result is true.
    for (const LogicalItem* child : m_children)
        if (child->GetState() == kStateInventory)
            return false;
    return true;
}

// ---------------------------------------------------------------------------

void LogicalRepickableItem::LoadDefinition(QL50::TLuaTable& definition)
{
    SetInteresting(definition.GetBool("interesting", false));
    SetTutorial(definition.GetBool("tutorial", false));
    SetGlimps(definition.GetBool("glimps", true));
    if (std::unique_ptr<QL50::TLuaTable> elements = definition.GetTable("repickable_elements")) {
        const unsigned length = elements->GetLength();
        // Lua arrays count from 1, so the length itself is the last index. Gaps in the table are
        // skipped.
        for (unsigned i = 1; i <= length; ++i) {
            std::unique_ptr<QL50::TLuaTable> element = elements->GetTableAt(i);
            if (!element)
                continue;
            const int state = int(TableNumberToUnsigned(element->GetNumber("state", 0.0)));
            // When two elements name the same state, the first point is kept. An element without a
            // state lands under 0, which SetState does not look up, as it searches only for 900 to
            // 999.
            m_elements.emplace(state, QL50::TVec2(float(element->GetNumber("shiftx", 0.0)),
                                                  float(element->GetNumber("shifty", 0.0))));
        }
    }
    m_correctPlace = definition.GetString("correctplace", str());
    m_placable = definition.GetBool("placable", false);
}

void LogicalRepickableItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    Lock(false);
    if (m_state != kStateLocked)
        SetInputFlags(FindState(kStateAwaitingItem), true);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

bool LogicalRepickableItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    if (m_state != m_previousState && notify) {
        if (m_state == kStatePlaced) {
            SetInputFlags(FindState(m_previousState), false);
            m_savedState = m_state;
            if (LogicalItemComponent* record = FindState(kStatePlaced))
                record->MoveSetsTo(m_placedPosition);
        } else if (m_state == kStateAwaitingItem) {
            SetInputFlags(FindState(kStateAwaitingItem), true);
            m_savedState = m_state;
            if (LogicalItemComponent* record = FindState(m_previousState))
                record->MoveSetsTo(m_placedPosition);
        } else if (IsElementState(m_state)) {
            SetInputFlags(FindState(kStateAwaitingItem), false);
            LogicalItemComponent* record = FindState(m_state);
            SetInputFlags(record, true);
            m_savedState = m_state;
            // With a point for 901 at (320, 240), the record's sets move there. Without one they
            // move to the centre of the record's first dummy set, and if that or a usable set is
            // missing they stay where they are.
            const auto element = m_elements.find(int(m_state));
            if (record != nullptr && element != m_elements.end()) {
                record->MoveSetsTo(element->second);
            } else if (record != nullptr && record->FirstDummySet() != nullptr &&
                       record->FindFirstSetEntry(true) != nullptr) {
                record->MoveSetsTo(record->FirstDummySet()->GetCenter());
            }
        }
    }
    FinishStateChange(notify);
    return true;
}

// Tells whether the current record of another item in the open scene or zoom-in already lists this
// set, so a held item is not put on an occupied place. Items are told apart by name, and the owner
// must not be null.
bool LogicalRepickableItem::IsShownByAnotherItem(VisualItemSet* set) const
{
    for (const LogicalAreaItem* area : {m_owner->GetOpenScene(), m_owner->GetOpenZoomin()}) {
        if (area == nullptr)
            continue;
        for (const LogicalItem* child : area->GetChildren()) {
            if (child->GetName() == m_name)
                continue;
            const LogicalItemComponent* record = child->FindState(child->GetState());
            if (record != nullptr && record->ListsDummySet(set))
                return true;
        }
    }
    return false;
}

void LogicalRepickableItem::PlaceWrongly(VisualItemSet* set)
{
    // The clicked set selects the wrong place: if record 902 lists it as a dummy set, the item
    // goes to state 902. Any set clickable while waiting, apart from an enabled correct place,
    // must be listed by some element record, or the search ends in the fatal error.
    for (const auto& [state, record] : m_states) {
        if (!IsElementState(state) || !record->ListsDummySet(set))
            continue;
        SetState(int(state), true);
        PlayItemSound(m_name, "_Placedon_wrongly", true);
        return;
    }
    FatalError("Should switch to repickable state, and none appropriate found.");
}

bool LogicalRepickableItem::Click(VisualItemSet* set, bool forwarded)
{
    if (!LogicalSceneItem::Click(set, forwarded) || m_owner == nullptr)
        return false;
    // Both coordinates start at -1000, which means not measured yet. The first click takes the
    // centre of the placed record's first set, before any SetState below moves sets to this
    // position; later clicks keep it.
    if (m_placedPosition.x < -999.0f && m_placedPosition.y < -999.0f)
        if (const LogicalItemComponent* placed = FindState(kStatePlaced))
            if (VisualItemSet* first = placed->FindFirstSetEntry(true))
                m_placedPosition = first->GetCenter();
    LogicalItem* held = m_owner->heldItem;
    if (held != nullptr && IsShownByAnotherItem(set))
        return false;
    if (m_state == kStateAwaitingItem) {
        if (held != nullptr && HasChild(held)) {
            // The right set alone is not enough: while m_placable is false even the correct place
            // is treated as a wrong one.
            if (set != nullptr && set->GetName() == m_correctPlace && m_placable) {
                SetState(kStatePlaced, true);
                PlayItemSound(m_name, "_Placedon", true);
            } else {
                PlaceWrongly(set);
            }
            ClearWrongPlacement();
            NotifyParents();
            NotifyChildren();
            return true;
        }
        if (held != nullptr) {
            if (!forwarded)
                RecordWrongPlacement();
            return false;
        }
        if (!forwarded)
            PublishClick();
        return false;
    }
    // Taking the item back needs an empty cursor. The first inventory child becomes the carried
    // item again and the spot returns to waiting, so such a child is a precondition. The click is
    // still reported as not handled.
    if (IsElementState(m_state) && held == nullptr) {
        LogicalItem* inventory = nullptr;
        for (LogicalItem* child : m_children)
            if (inventory == nullptr && child->IsOfKind(kStateInventory))
                inventory = child;
        auto* item = dynamic_cast<LogicalInvenoryItem*>(inventory);
        if (item == nullptr)
            FatalError("should have inventory child");
        item->SetInventoryBlocked(false);
        item->SetState(kStateInventoryCarried, true);
        SetState(kStateAwaitingItem, true);
    }
    return false;
}

bool LogicalRepickableItem::MouseEnter(VisualItemSet* set)
{
    // As the base call comes first, a cursor named by the record takes precedence over "hotspot".
    if (LogicalSceneItem::MouseEnter(set) && m_state != kStatePlaced && m_state != kStateLocked) {
        SwitchCursorClass("default");
        if (const LogicalItemComponent* record = FindState(m_state))
            SwitchCursor("hotspot", record->tooltip);
    }
    return false;
}

} // namespace zandor_interactive
