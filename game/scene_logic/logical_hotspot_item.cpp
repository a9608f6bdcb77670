/*
 * Handles two kinds of scene item that scripts lead from state to state: flavour spots and dummy
 * items. Both let the scene item's SetState decide first and stop if it refuses. A flavour spot
 * then moves its input flags, saves its state and tells its relatives itself, while a dummy item
 * leaves the rest to FinishStateChange.
 */
#include "game/scene_logic/logical_hotspot_item.h"

#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"

#include "core/script/lua_table.h"

namespace zandor_interactive {

void LogicalHotspotItem::LoadDefinition(QL50::TLuaTable& definition)
{
    LogicalSceneItem::LoadDefinition(definition);
    // A flavour spot is there to be noticed.
    SetInteresting(definition.GetBool("interesting", true));
}

void LogicalHotspotItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    StartInKindState(kStateHotspot, true);
}

bool LogicalHotspotItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    if (notify) {
        // A silent change leaves flags and saved state as they were. On a notified one the old
        // state's flags always go off, but new ones go on only in the active range, so a found or
        // locked spot takes no clicks.
        if (m_previousState != m_state) {
            SetInputFlags(FindState(m_previousState), false);
            if (IsActiveState(m_state))
                SetInputFlags(FindState(m_state), true);
            m_savedState = m_state;
        }
        NotifyParents();
        NotifyChildren();
    }
    RefreshVisuals(false);
    RunStateCallback(m_state);
    return true;
}

bool LogicalHotspotItem::Click(VisualItemSet* set, bool forwarded)
{
    // The hint search's clicks pass flavour spots by.
    if (forwarded)
        return false;
    if (HitTest(set) && IsActiveState(m_state)) {
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            FireParametric<LogicalItem*>(sequence->itemClicked, this);
        // The state is read again after the event, so a handler that moves the spot also changes
        // which callback runs.
        const QL50::str code = GetClickCallback(m_state);
        if (code.IsNotEmpty())
            RunCallback(code);
    }
    return false;
}

bool LogicalHotspotItem::MouseEnter(VisualItemSet* set)
{
    // The cursor changes, yet the method returns false in every case, as Click does.
    if (LogicalSceneItem::MouseEnter(set) && m_state != kStateFound && m_state != kStateLocked) {
        SwitchCursorClass("default");
        const LogicalItemComponent* record = FindState(m_state);
        SwitchCursor("flavourspot", record != nullptr ? record->tooltip : QL50::str());
    }
    return false;
}

void LogicalDummySceneItem::ResetToKindState()
{
    // Written directly and not through SetState, so no state callback runs and no parent is told.
    m_state = kStateDummyScene;
    RefreshVisuals(false);
}

void LogicalDummySceneItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    Lock(false);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

bool LogicalDummySceneItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    FinishStateChange(notify);
    return true;
}

} // namespace zandor_interactive
