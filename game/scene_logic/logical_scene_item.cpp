/*
 * Provides the state machine shared by clickable scene items. SetState changes the state, looped
 * sound and cursor registration and publishes the change; derived classes then move their click
 * flags and call FinishStateChange, which notifies relatives, redraws and runs the state's
 * callback. After loading, Lock holds an item back while children are pending, and UnlockTo
 * releases it. Clicks and mouse moves count only when the current state's record lists the set, so
 * each state decides which sets react.
 */
#include "game/scene_logic/logical_scene_item.h"

#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/script_helper.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;

void LogicalSceneItem::LoadDefinition(QL50::TLuaTable& definition)
{
    m_interesting = definition.GetBool("interesting", false);
    m_tutorial = definition.GetBool("tutorial", false);
    m_glimps = definition.GetBool("glimps", true);
}

void LogicalSceneItem::SetInteresting(bool flag)
{
    // The helper is told only when the flag goes from on to off, so the old value must be read
    // before it is overwritten.
    if (m_interesting && !flag)
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            if (ScriptHelper* helper = sequence->GetScriptHelper())
                helper->StopInterestingPlace(GetName());
    m_interesting = flag;
}

void LogicalSceneItem::OnLoaded()
{
    EnsurePlaceholderState(kStateLocked);
    EnsurePlaceholderState(kStateFound);
}

void LogicalSceneItem::RestoreSavedState()
{
    // Writes the state directly, without SetState: relatives and the sequence hear nothing, and
    // input flags and the looped sound stay as they were.
    m_state = m_savedState;
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

void LogicalSceneItem::Lock(bool inventoryRule)
{
    bool waits = false;
    for (const LogicalItem* child : m_children) {
        // One pending child is enough to lock. With inventoryRule, a child of the HUD-collecting
        // kind also holds the item back while it is in the carried state.
        if (child->IsPending() || (inventoryRule && child->IsOfKind(kStateHudCollecting) &&
                                   child->GetState() == kStateInventoryCarried)) {
            waits = true;
            break;
        }
    }
    // Lock never unlocks: an item loaded as locked stays so until TryUnlock or another state
    // change.
    if (!waits)
        return;
    m_previousState = m_state;
    m_state = kStateLocked;
    SetMouseOverIfCursor(FindState(kStateLocked), true);
    UpdateLoopedSound(false);
}

void LogicalSceneItem::AfterLoad()
{
    LogicalItem::AfterLoad();
    UpdateLoopedSound(true);
    SetMouseOverIfCursor(FindState(m_state), true);
}

bool LogicalSceneItem::SetState(int state, bool notify)
{
    if (!LogicalItem::SetState(state, notify))
        return false;
    // A missing record is only logged, and the state change still goes through.
    RecordOrWarn(m_state);
    UpdateLoopedSound(false);
    // The old record goes off before the new one goes on. Redraw and relatives are left to
    // FinishStateChange, so an override has to call it after its own flag changes.
    SetMouseOverIfCursor(FindState(m_previousState), false);
    SetMouseOverIfCursor(FindState(m_state), true);
    if (notify)
        if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
            FireParametric<LogicalItem*>(sequence->itemStateChanged, this);
    return true;
}

bool LogicalSceneItem::Click(VisualItemSet* set, bool)
{
    if (!HitTest(set))
        return false;
    // The callback may change the state, so overrides must read m_state again after this call. The
    // result says only that the set was hit, not that a callback exists.
    const str code = GetClickCallback(m_state);
    if (code.IsNotEmpty())
        RunCallback(code);
    return true;
}

bool LogicalSceneItem::MouseEnter(VisualItemSet* set)
{
    if (!HitTest(set))
        return false;
    const LogicalItemComponent* record = FindState(m_state);
    // The hit test has already proved that the record exists. Its primary mouse-over comes first,
    // then its own cursor; true is returned only when it has neither, leaving the choice to the
    // override.
    if (record->primaryMouseOver.IsNotEmpty()) {
        SwitchCursorClass(record->primaryMouseOver);
        SetCursorTooltip(record->tooltip);
        return false;
    }
    SwitchCursorClass("default");
    if (record->GetMouseOverCursor().IsNotEmpty()) {
        SwitchCursor(record->GetMouseOverCursor(), record->tooltip);
        return false;
    }
    return true;
}

bool LogicalSceneItem::MouseLeave(VisualItemSet* set)
{
    if (!HitTest(set))
        return false;
    SwitchCursorClass("default");
    SwitchCursor(str(), str());
    return true;
}

void LogicalSceneItem::RefreshVisuals(bool instant)
{
    if (OwnerInitialising())
        instant = true;
    for (auto& [state, record] : m_states) {
        // Only the state just left may fade; the other records are hidden at once, the current one
        // included until it is shown below. Going from 5 to 2, record 5 may fade out, 2 and 6
        // vanish, and then 2 appears.
        if (state == m_previousState && m_previousState != m_state)
            record->Show(instant || !HasSmoothChanges(), false);
        else if (state != m_previousState)
            record->Show(true, false);
    }
    LogicalItemComponent* current = FindState(m_state);
    if (current == nullptr)
        return;
    current->Show(instant || !HasSmoothChanges(), true);
    if (m_state != kStateLocked)
        current->MakeSelectable();
}

void LogicalSceneItem::UpdateLoopedSound(bool muted)
{
    if (m_state == m_previousState)
        return;
    const LogicalItemComponent* record = FindState(m_state);
    const str name = record != nullptr ? record->loopedSound : str();
    if (name.IsEmpty()) {
        // A loop is kept when the item comes from the undefined state 0; otherwise a state without
        // a sound ends it.
        if (m_loopedSound && m_previousState != 0)
            DropLoopedSound();
        return;
    }
    // A muted loop still starts, at volume 0, so that a later change can raise the level without
    // restarting it.
    const float volume = muted || OwnerInitialising() ? 0.0f : record->soundVolume;
    if (m_loopedSound && m_loopedSoundName == name) {
        // The same sound plays on without a restart, at the new level.
        if (m_loopedSound->volume != volume) {
            m_loopedSound->volume = volume;
            m_loopedSound->Update();
        }
        return;
    }
    // The new loop is requested before the old one is dropped, and the old one ends even when the
    // new name is unknown.
    std::shared_ptr<ExtendedSoundInstance> playing = PlaySoundFromDatabase(name, volume, true, 0, 100);
    DropLoopedSound();
    // A sound the database does not know leaves the item without a loop.
    if (!playing)
        return;
    m_loopedSound = playing;
    m_loopedSoundName = name;
    SoundAreaTable::Instance().RememberSound(name, playing);
}

void LogicalSceneItem::PlayItemSound(const str& itemName, const str& suffix, bool fallback)
{
    ExtendedSoundManager* sounds = GetExtendedSoundManager();
    if (OwnerInitialising() || sounds == nullptr)
        return;
    // For an item "lamp" and the suffix "_Misplaced" this tries "lamp_Misplaced" and then, if
    // fallback is set, "default_Misplaced". When neither exists, nothing plays.
    const str own = itemName + suffix;
    if (sounds->HasSound(own)) {
        sounds->PlaySoundFromDatabase(own, 1.0f, false, 0, 0);
        return;
    }
    const str fallbackName = str("default") + suffix;
    if (fallback && sounds->HasSound(fallbackName))
        sounds->PlaySoundFromDatabase(fallbackName, 1.0f, false, 0, 0);
}

bool LogicalSceneItem::HitTest(VisualItemSet* set) const
{
    const LogicalItemComponent* record = FindState(m_state);
    return set != nullptr && record != nullptr && record->ListsSet(set);
}

void LogicalSceneItem::SetInputFlags(LogicalItemComponent* record, bool on, bool withMouseOver)
{
    if (record == nullptr)
        return;
    record->SetClickRegistered(on);
    // Without withMouseOver the earlier mouse-over registration stays as it is rather than being
    // switched off.
    if (withMouseOver)
        record->SetMouseOverRegistered(on);
}

void LogicalSceneItem::SetMouseOverIfCursor(LogicalItemComponent* record, bool on)
{
    if (record != nullptr && record->GetMouseOverCursor().IsNotEmpty())
        record->SetMouseOverRegistered(on);
}

void LogicalSceneItem::CompleteTo(uint32_t state, bool quiet)
{
    // Must come before SetState, which replaces m_state.
    m_savedState = m_state;
    SetState(int(state), !quiet);
}

void LogicalSceneItem::StartInKindState(uint32_t kindState, bool withMouseOver)
{
    Lock(false);
    if (m_state != kStateLocked)
        SetInputFlags(FindState(kindState), true, withMouseOver);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

void LogicalSceneItem::MoveInputFlags(uint32_t to, bool withMouseOver)
{
    // Relies on m_previousState, so it may run only after the state has changed.
    SetInputFlags(FindState(m_previousState), false, withMouseOver);
    m_savedState = m_state;
    SetInputFlags(FindState(to), true, withMouseOver);
}

void LogicalSceneItem::FinishStateChange(bool notify)
{
    if (notify) {
        NotifyParents();
        NotifyChildren();
    }
    RefreshVisuals(false);
    // The callback comes last, so script code finds relatives notified and the new state already
    // drawn.
    RunStateCallback(m_state);
}

// Does not check that the item is locked: without pending children it changes any state. Callers
// must test for kStateLocked first, as LogicalPlacementItem::CheckUpdate does, or a placed spot
// would go back to waiting.
bool LogicalSceneItem::UnlockTo(uint32_t state)
{
    for (const LogicalItem* child : m_children)
        if (child->IsPending())
            return false;
    SetState(int(state), true);
    return true;
}

LogicalItemComponent* LogicalSceneItem::RecordOrWarn(uint32_t state) const
{
    LogicalItemComponent* record = FindState(state);
    if (record == nullptr)
        LogWarning("LO",
                   QL50::Format("Item %s has no record for state %u; it shows nothing there", m_name, state));
    return record;
}

} // namespace zandor_interactive
