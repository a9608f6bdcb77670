/*
 * Carries a puzzle's scene spot from locked through clickable to completed, leaving locking, hit
 * tests and redraw to LogicalSceneItem and supplying only the states to start in, unlock to and
 * complete in.
 */
#include "game/scene_logic/logical_minigame_item.h"

#include "core/script/lua_table.h"

namespace zandor_interactive {

void LogicalMinigameItem::LoadDefinition(QL50::TLuaTable& definition)
{
    m_skipable = definition.GetBool("skipable", true);
}

void LogicalMinigameItem::OnLoaded()
{
    LogicalSceneItem::OnLoaded();
    EnsurePlaceholderState(kStateVirtual);
    EnsurePlaceholderState(kStateVirtualDone);
}

void LogicalMinigameItem::Complete(bool quiet)
{
    CompleteTo(kStateVirtualDone, quiet);
}

void LogicalMinigameItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    StartInKindState(kStateMinigame, false);
}

bool LogicalMinigameItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    // Clicks are registered only on a notified entry from another state; completion leaves them
    // alone, so CompleteTo's saved state survives.
    if (m_state == kStateMinigame && notify && m_previousState != kStateMinigame)
        MoveInputFlags(kStateMinigame, false);
    FinishStateChange(notify);
    return true;
}

bool LogicalMinigameItem::TryUnlock()
{
    return UnlockTo(kStateMinigame);
}

} // namespace zandor_interactive
