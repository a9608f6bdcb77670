/*
 * Takes a clickable object from locked through its clickable states to found. The base class
 * applies each state change or click first, and only if it accepts does this code move the input
 * flags, play the sound or tell the sequence.
 */
#include "game/scene_logic/logical_clickable_item.h"

#include "game/scene_logic/puzzle_logical_sequence.h"

namespace zandor_interactive {

namespace {

bool IsClickableRange(uint32_t state)
{
    return state >= kStateClickable && state <= kStateClickableLast;
}

} // namespace

void LogicalClickableItem::Complete(bool quiet)
{
    CompleteTo(kStateClickable, quiet);
}

void LogicalClickableItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    StartInKindState(kStateClickable, true);
}

bool LogicalClickableItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    if (IsClickableRange(m_state) && notify && m_previousState != m_state)
        MoveInputFlags(m_state, true);
    // The found state lies outside the clickable range, so the branch above does not clear the old
    // state's flags. This one does, even for a change made without notify.
    if (m_state == kStateFound && m_previousState != kStateFound) {
        SetInputFlags(FindState(m_previousState), false);
        m_savedState = kStateFound;
    }
    FinishStateChange(notify);
    return true;
}

bool LogicalClickableItem::Click(VisualItemSet* set, bool forwarded)
{
    if (!LogicalSceneItem::Click(set, forwarded))
        return false;
    if (m_state == kStateClickable)
        PlayItemSound(m_name, "_Clickable", false);
    // A forwarded click still plays the sound but is not reported to the sequence.
    if (!forwarded)
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            FireParametric<QL50::str>(sequence->clickableClicked, QL50::str(m_name));
    return true;
}

bool LogicalClickableItem::TryUnlock()
{
    return UnlockTo(kStateClickable);
}

} // namespace zandor_interactive
