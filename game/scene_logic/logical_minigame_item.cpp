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
    m_savedState = m_state;
    SetState(kStateVirtualDone, !quiet);
}

bool LogicalMinigameItem::CheckUpdate()
{
    return m_state == kStateLocked ? TryUnlock() : false;
}

void LogicalMinigameItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    Lock(false);
    if (m_state != kStateLocked)
        if (LogicalItemComponent* record = FindState(kStateMinigame))
            record->SetClickRegistered(true);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

bool LogicalMinigameItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    if (m_state == kStateMinigame && notify && m_previousState != kStateMinigame) {
        if (LogicalItemComponent* previous = FindState(m_previousState))
            previous->SetClickRegistered(false);
        m_savedState = m_state;
        if (LogicalItemComponent* record = FindState(kStateMinigame))
            record->SetClickRegistered(true);
    }
    if (notify) {
        NotifyParents();
        NotifyChildren();
    }
    RefreshVisuals(false);
    RunStateCallback(m_state);
    return true;
}

bool LogicalMinigameItem::TryUnlock()
{
    return UnlockTo(kStateMinigame);
}

} // namespace zandor_interactive
