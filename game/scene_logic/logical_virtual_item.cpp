/*
 * Items that stand for story progress, whose state changes reach relatives, a script callback and
 * the current sequence's listeners. Loading collects the names of mandatory items, and OnLoaded
 * asks for placeholder states so that the kind state and the done state can be entered. SetState
 * is the full path for a change, while restoring and resetting write the state directly and skip
 * the notices to parents, children and listeners. The OR variant polls its children in CheckUpdate
 * and finishes through its own SetState.
 */
#include "game/scene_logic/logical_virtual_item.h"

#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;

namespace {

void FireStateChanged(LogicalItem* item)
{
    // The listeners hang on the sequence, so with no current one the event is dropped.
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        FireParametric<LogicalItem*>(sequence->itemStateChanged, item);
}

} // namespace

void LogicalVirtualItem::LoadDefinition(QL50::TLuaTable& definition)
{
    std::unique_ptr<QL50::TLuaTable> states = definition.GetTable("states");
    if (!states)
        return;
    const unsigned length = states->GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> entry = states->GetTableAt(i);
        if (!entry)
            FatalError("Empty entry within table found");
        const int state = int(TableNumberToUnsigned(entry->GetNumber("state", 0.0)));
        std::unique_ptr<QL50::TLuaTable> mandatory = entry->GetTable("mandatory_items");
        if (!mandatory)
            continue;
        const unsigned count = mandatory->GetLength();
        for (unsigned j = 1; j <= count; ++j) {
            const str name = mandatory->GetStringAt(j, str());
            // A name goes both to its state's list and to the flat list, duplicates included: one
            // required in two states stands twice in the flat list. An entry without a "state"
            // files its names under 0.
            m_mandatoryItems[state].push_back(name);
            m_allMandatoryItems.push_back(name);
        }
    }
}

void LogicalVirtualItem::OnLoaded()
{
    EnsurePlaceholderState(kStateVirtual);
    EnsurePlaceholderState(kStateVirtualDone);
}

void LogicalVirtualItem::Complete(bool)
{
    SetState(kStateVirtualDone, true);
}

void LogicalVirtualItem::RestoreSavedState()
{
    // Written past SetState, so relatives and listeners hear nothing, yet the script callback of
    // the restored state still runs.
    m_state = m_savedState;
    RunStateCallback(m_state);
}

void LogicalVirtualItem::ResetToKindState()
{
    ResetTo(kStateVirtual);
}

void LogicalVirtualItem::ResetTo(uint32_t state)
{
    m_state = state;
    // Both fields change together, so a later RestoreSavedState returns to the reset state and not
    // to earlier progress.
    m_savedState = state;
    RefreshVisuals(true);
}

void LogicalVirtualItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
}

bool LogicalVirtualItem::SetState(int state, bool notify)
{
    if (!LogicalItem::SetState(state, notify))
        return false;
    if (notify) {
        NotifyParents();
        NotifyChildren();
    }
    // A visit counter set again to its visit does not repeat its callback.
    const bool repeatedVisit = m_name.Find("timekeeper") >= 0 && m_state == m_previousState;
    if (!repeatedVisit)
        RunStateCallback(m_state);
    RefreshVisuals(false);
    if (notify)
        FireStateChanged(this);
    return true;
}

void LogicalChapterItem::OnLoaded()
{
    EnsurePlaceholderState(kStateChapter);
    EnsurePlaceholderState(kStateVirtualDone);
}

void LogicalOrItem::LoadDefinition(QL50::TLuaTable& definition)
{
    m_customStateCheck = TableNumberToUnsigned(definition.GetNumber("custom_state_check", 0.0));
    if (m_customStateCheck == 0)
        FatalError(QL50::Format("Custom OR item %s, does not have custom check State defined", m_name));
}

bool LogicalOrItem::CheckUpdate()
{
    const PuzzleLogicalSequence* sequence = GetCurrentSequence();
    const PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    if (block != nullptr && block->initialising)
        return false;
    // A child may stay in the sought state, so without this check each later poll would complete
    // the item again and repeat its callback and event.
    if (m_state == kStateVirtualDone)
        return false;
    for (const LogicalItem* child : m_children) {
        if (child->GetState() == m_customStateCheck) {
            Complete(true);
            return true;
        }
    }
    return false;
}

bool LogicalOrItem::SetState(int state, bool notify)
{
    if (!LogicalItem::SetState(state, notify))
        return false;
    // Only parents are told here, not the children, and the callback runs on a repeated state too,
    // whatever the item's name.
    if (notify)
        NotifyParents();
    RunStateCallback(m_state);
    RefreshVisuals(false);
    if (notify)
        FireStateChanged(this);
    return true;
}

} // namespace zandor_interactive
