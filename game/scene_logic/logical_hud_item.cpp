/*
 * Keeps the hidden object list and the inventory in step with the objects found. A found object
 * makes its collecting line recount; the line updates the area's list and, once all its objects
 * are done, tells the area and the inventory item it belongs to. The inventory item then moves
 * from collecting to carried, held and done, and each step changes its entry, the character's
 * container or the cursor. The block's heldItem is shared by all inventory items and names the one
 * on the cursor, so whoever takes or leaves the cursor must keep it right.
 */
#include "game/scene_logic/logical_hud_item.h"

#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_misplaced_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud_calls.h"

#include "game/core/character.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/session.h"
#include "game/inventory/character_inventories.h"
#include "game/inventory/inventory_entry.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;

LogicalHudItem::~LogicalHudItem()
{
    // Gives up only this item's share; an entry that is still shared elsewhere lives on.
    m_entry.reset();
}

void LogicalHudItem::Complete(bool quiet)
{
    // Must come before SetState, or the saved state would be the done state and not the one the
    // item was in.
    m_savedState = m_state;
    SetState(kStateHudDone, !quiet);
}

void LogicalHudItem::RestoreSavedState()
{
    m_state = m_savedState;
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

unsigned LogicalHudItem::GetRemainingCount() const
{
    // With five children of which two are completed, three remain.
    return unsigned(m_children.size()) - CountCompletedChildren();
}

// Works as RestoreSavedState does but takes the state from the caller and leaves the saved state
// alone. Neither goes through SetState, so nobody is notified.
void LogicalHudItem::ResetTo(uint32_t state)
{
    m_state = state;
    RunStateCallback(state);
    RefreshVisuals(true);
}

// ---------------------------------------------------------------------------

void LogicalHudCollectingItem::LoadDefinition(QL50::TLuaTable& definition)
{
    m_showInHoContainer = definition.GetBool("show_in_ho_container", false);
}

void LogicalHudCollectingItem::OnLoaded()
{
    EnsurePlaceholderState(kStateHudDone);
}

bool LogicalHudCollectingItem::SetState(int state, bool notify)
{
    if (!LogicalItem::SetState(state, notify))
        return false;
    if (notify)
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            FireParametric<LogicalItem*>(sequence->itemStateChanged, this);
    // A finished line calls its area and its inventory item directly; it sends no general notice
    // to its parents or children.
    if (m_state == kStateHudDone) {
        if (auto* area = dynamic_cast<LogicalAreaItem*>(FindParentOfKind(kStateScene))) {
            area->MarkHoListEntryFound(m_name);
            // The found object told the area before this line counted it, so
            // the area looks again: the last line done may leave it empty.
            if (notify)
                area->CheckUpdate();
        }
        if (LogicalItem* inventory = FindParentOfKind(kStateInventory)) {
            // CheckUpdate comes first because it is what gives the inventory item its entry,
            // either as carried or as partly collected, before the flight starts.
            inventory->CheckUpdate();
            GetSceneHudCalls().FlyItemToInventory(inventory);
        }
    }
    RefreshVisuals(false);
    return true;
}

bool LogicalHudCollectingItem::CheckUpdate()
{
    // Once done, the line ignores further notices from its objects, so its completion is not
    // announced twice.
    if (m_state == kStateHudDone)
        return false;
    const unsigned remaining = GetRemainingCount();
    bool result = false;
    if (auto* area = dynamic_cast<LogicalAreaItem*>(FindParentOfKind(kStateScene))) {
        // True while at least one object lies ready to be found. With two objects left that are
        // both still locked, the entry shows two remaining but none available.
        bool available = false;
        for (const LogicalItem* child : m_children)
            available = available || child->GetState() == kStateMisplaced;
        result = area->UpdateHoListEntry(m_name, remaining, available);
    }
    // SetState reaches the inventory item by itself, so the loop below is needed only while
    // objects remain.
    if (remaining == 0) {
        SetState(kStateHudDone, true);
        return true;
    }
    // Loops over a copy, so a parent's update may alter m_parents without breaking the loop.
    // Parents that are not HUD items are passed by.
    for (LogicalItem* parent : std::vector<LogicalItem*>(m_parents))
        if (parent->IsHudItem())
            parent->CheckUpdate();
    return result;
}

void LogicalHudCollectingItem::SetObjectsPickable(bool pickable)
{
    for (LogicalItem* child : m_children)
        if (auto* object = dynamic_cast<LogicalMisplacedItem*>(child))
            object->SetPickable(pickable);
}

void LogicalHudCollectingItem::ShowObjects(bool show)
{
    // While the block is being set up the objects change silently, so showing them does not set
    // off the reactions of a real find.
    const bool notify = !OwnerInitialising();
    for (LogicalItem* child : m_children) {
        auto* object = dynamic_cast<LogicalMisplacedItem*>(child);
        if (object == nullptr)
            continue;
        // Smooth changes are off for the switch, so objects appear or vanish at once, and go back
        // on only for objects that had them.
        const bool smooth = object->HasSmoothChanges();
        object->SetSmoothChanges(false);
        if (!show)
            object->SetState(kStateLocked, notify);
        else if (object->CanUnlock())
            object->SetState(kStateMisplaced, notify);
        if (smooth)
            object->SetSmoothChanges(true);
    }
}

// ---------------------------------------------------------------------------

void LogicalInvenoryItem::LoadDefinition(QL50::TLuaTable& definition)
{
    m_showCounter = definition.GetBool("show_counter", true);
    m_shownInInventory = definition.GetBool("shown_in_inventory", true);
    m_iconShift = QL50::TVec2(float(definition.GetNumber("iconshiftx", 0.0)),
                              float(definition.GetNumber("iconshifty", 0.0)));
}

void LogicalInvenoryItem::OnLoaded()
{
    EnsurePlaceholderState(kStateHudDone);
    EnsurePlaceholderState(kStateInventoryCarried);
    EnsurePlaceholderState(kStateInventoryHeld);
}

void LogicalInvenoryItem::AfterLoad()
{
    LogicalItem::AfterLoad();
    if (m_owner != nullptr)
        m_owner->inventoryItems.push_back(this);
}

void LogicalInvenoryItem::CreateEntry()
{
    if (!m_shownInInventory)
        return;
    // Always makes a new entry, so callers check for an existing one first; replacing it would
    // part the item from the entry its container holds.
    m_entry = std::make_shared<InventoryEntry>(m_name);
    m_entry->SetDisplayState(InventoryEntry::kShown);
    if (m_showCounter)
        m_entry->SetRequiredCount(CountAllPieces());
}

void LogicalInvenoryItem::UpdateEntryCounter()
{
    if (!m_entry || !m_showCounter)
        return;
    // The required count is worked out again each time and not only when the entry is made, as the
    // children may have changed since.
    m_entry->SetRequiredCount(CountAllPieces());
    m_entry->SetCollectedCount(CountCollectedPieces());
}

void LogicalInvenoryItem::CreateOrUpdateEntry()
{
    if (!m_shownInInventory)
        return;
    if (!m_entry)
        CreateEntry();
    UpdateEntryCounter();
}

// A collecting line adds each of its finished objects, any other child adds one when completed.
// Two lines of three and two objects, with three and one of them found, give 4.
unsigned LogicalInvenoryItem::CountCollectedPieces() const
{
    unsigned count = 0;
    for (const LogicalItem* child : m_children) {
        if (child->IsOfKind(kStateHudCollecting))
            count += child->CountCompletedChildren();
        else if (child->IsCompleted(0))
            ++count;
    }
    return count;
}

// Adds up the objects under the children, so lines of three and two objects give 5. Only when that
// sum is 0 are the children themselves the pieces, and then those of the misplaced kind are
// counted.
unsigned LogicalInvenoryItem::CountAllPieces() const
{
    unsigned count = 0;
    for (const LogicalItem* child : m_children)
        count += unsigned(child->GetChildren().size());
    if (count != 0)
        return count;
    for (const LogicalItem* child : m_children)
        if (child->IsOfKind(kStateMisplaced))
            ++count;
    return count;
}

// Finds the container of the character who owns the item. Without a recorded owner the current
// character becomes the owner and is recorded, so a later change of character does not move the
// item. Returns null when there is no valid character, which callers must allow for.
InventoryContainer* LogicalInvenoryItem::GetInventoryContainer()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    int character = sequence != nullptr ? sequence->GetItemCharacter(m_name) : Character::None;
    if (character == Character::None) {
        // A save whose owners were lost is replayed with the current
        // character rather than stopping the game.
        if (OwnerInitialising())
            LogWarning("LO",
                       QL50::Format("Inventory item %s has no saved owner; it goes to the current character",
                                    m_name));
        character = GetCurrentEpisodeCharacter();
        // Checked before the cast and the recording, so no invalid owner is ever stored by this
        // method.
        if (character < 0 || character >= Character::kCount)
            return nullptr;
        if (sequence != nullptr)
            sequence->SetItemCharacter(m_name, Character::Type(character));
    }
    return FindInventoryContainer(character);
}

void LogicalInvenoryItem::ReleaseFromCursor()
{
    // Only the item that is really held may clear the cursor; otherwise finishing one item would
    // drop another.
    if (m_owner == nullptr || m_owner->heldItem != this)
        return;
    m_owner->heldItem = nullptr;
    GetSceneHudCalls().AttachToCursor(nullptr, true);
}

void LogicalInvenoryItem::ShowPartlyCollected()
{
    if (!m_shownInInventory)
        return;
    // Makes sure that m_entry exists, which the lines below rely on; the test above has ruled out
    // items that get no entry.
    CreateOrUpdateEntry();
    if (InventoryContainer* container = GetInventoryContainer())
        container->AddEntry(m_entry);
    m_entry->SetDisplayState(InventoryEntry::kShown);
    GetSceneHudCalls().FlyItemToInventory(this);
}

bool LogicalInvenoryItem::SetState(int state, bool notify)
{
    if (!LogicalItem::SetState(state, notify))
        return false;
    if (notify)
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            FireParametric<LogicalItem*>(sequence->itemStateChanged, this);
    // Looked up for every accepted change, whatever the state, since the lookup may also record
    // the item's owner.
    InventoryContainer* container = GetInventoryContainer();
    if (m_state == kStateHudDone) {
        if (m_entry && container != nullptr)
            container->RemoveEntry(m_entry);
        ReleaseFromCursor();
    } else if (m_state == kStateInventoryCarried) {
        if (!m_inventoryBlocked && m_shownInInventory) {
            CreateOrUpdateEntry();
            // The container is asked by name, so an item put back from the cursor does not get a
            // second entry.
            if (container != nullptr && !container->HasEntry(m_name))
                container->AddEntry(m_entry);
            // An item that was already in the inventory just shows again. Coming from any other
            // state, such as still collecting, it flies in.
            if (m_previousState == kStateHudDone || m_previousState == kStateInventoryHeld ||
                m_previousState == kStateInventoryCarried)
                m_entry->SetDisplayState(InventoryEntry::kShown);
            else
                GetSceneHudCalls().FlyItemToInventory(this);
        }
    } else if (m_state == kStateInventoryHeld) {
        // Nothing is ever restored onto the cursor.
        if (OwnerInitialising()) {
            // The nested call does all the work for the carried state, callback and visuals
            // included, so this one returns without repeating it.
            SetState(kStateInventoryCarried, false);
            return true;
        }
        if (m_shownInInventory && m_owner != nullptr) {
            LogicalItem* held = m_owner->heldItem;
            if (held != nullptr && held != this) {
                // Cleared before the other item changes state, so that nothing its notices call
                // still takes it for the held one.
                m_owner->heldItem = nullptr;
                held->SetState(kStateInventoryCarried, true);
            }
            m_owner->heldItem = this;
            CreateOrUpdateEntry();
            m_entry->SetDisplayState(InventoryEntry::kShaded);
            GetSceneHudCalls().AttachToCursor(m_entry, false);
            GetSceneHudCalls().SetCursorAttachmentOffset(m_iconShift);
        }
    }
    // Relatives hear of the change only now, when entry, container and cursor already match the
    // new state.
    if (notify) {
        NotifyParents();
        NotifyChildren();
    }
    RunStateCallback(m_state);
    RefreshVisuals(false);
    return true;
}

bool LogicalInvenoryItem::CheckUpdate()
{
    // While collecting, an item with three children does nothing at 0, shows itself partly
    // collected at 1 or 2, and is carried at 3. With no children at all 0 equals 0, so it is
    // carried at once.
    if (m_state == kStateInventory) {
        const unsigned completed = CountCompletedChildren();
        if (completed == m_children.size())
            SetState(kStateInventoryCarried, true);
        else if (completed > 0)
            ShowPartlyCollected();
        return false;
    }
    // A held item stays on the cursor while at least one parent that awaits an item is not
    // completed. When none is left it is used up and goes to done, which takes it out of the
    // container and off the cursor.
    if (m_state == kStateInventoryHeld) {
        for (const LogicalItem* parent : m_parents)
            if (parent->IsOfKind(kStateAwaitingItem) && !parent->IsCompleted(0))
                return true;
        SetState(kStateHudDone, true);
        return false;
    }
    return false;
}

// Clicking a carried entry takes it in hand, and clicking the held one puts it back. False means
// that the click was not for this item or that its state has no use for it.
bool LogicalInvenoryItem::OnEntryClicked(const std::shared_ptr<InventoryEntry>& entry)
{
    if (!IsEntry(entry) || !m_shownInInventory || m_owner == nullptr)
        return false;
    if (m_state == kStateInventoryCarried) {
        LogicalItem* held = m_owner->heldItem;
        // Only one item can be held, so the other returns to the inventory before this one is
        // taken.
        if (held != nullptr && held != this) {
            m_owner->heldItem = nullptr;
            held->SetState(kStateInventoryCarried, true);
        }
        PlaySoundFromDatabase("item_pick", 0.7f, false, 0, 0);
        SetState(kStateInventoryHeld, true);
        return true;
    }
    if (m_state == kStateInventoryHeld) {
        m_owner->heldItem = nullptr;
        SetState(kStateInventoryCarried, true);
        // SetState skips the entry while the inventory is blocked, so the shading is taken off
        // here in either case.
        m_entry->SetDisplayState(InventoryEntry::kShown);
        GetSceneHudCalls().AttachToCursor(nullptr, false);
        PlaySoundFromDatabase("item_place", 0.7f, false, 0, 0);
        return true;
    }
    return false;
}

} // namespace zandor_interactive
