#pragma once

#include "game/scene_logic/logical_item.h"

namespace zandor_interactive {

// The common layer of every logical item placed in a scene: the interesting,
// tutorial and glimpse flags, which record shows, locking while the items
// waited for are pending, the looped sound of the state, the cursor and
// tooltip under the pointer, the click test and callback, and the item
// sounds named after the item. The kinds take these bodies over or call
// them first from their own.
//
// A state without a record reads as an empty one (no sets, sound, cursor or
// flags); entering it logs one warning.
class LogicalSceneItem : public LogicalItem
{
public:
    using LogicalItem::LogicalItem;

    void LoadDefinition(QL50::TLuaTable& definition) override;
    // Records for the locked and the found state when missing.
    void OnLoaded() override;
    void RestoreSavedState() override;
    bool WantsCheckUpdate() const override { return true; }
    // A locked item tries to unlock; in any other state nothing changes.
    bool CheckUpdate() override { return m_state == kStateLocked && TryUnlock(); }
    void Tick() override {}
    void Lock(bool inventoryRule) override;
    void AfterLoad() override;
    bool IsInteresting() const override { return m_interesting; }
    // An item no longer interesting takes its sparkles away at once.
    void SetInteresting(bool flag) override;
    void SetTutorial(bool flag) override { m_tutorial = flag; }
    bool IsTutorial() const override { return m_tutorial; }
    bool IsGlimps() const override { return m_glimps; }
    void SetGlimps(bool flag) override { m_glimps = flag; }
    bool SetState(int state, bool notify) override;
    bool ReceivesMouseOver() const override { return true; }
    bool ReceivesClicks() const override { return true; }
    bool HearsOnlyListedSets() const override { return true; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool MouseEnter(VisualItemSet* set) override;
    bool MouseLeave(VisualItemSet* set) override;
    void RefreshVisuals(bool instant) override;

    virtual bool TryUnlock() { return false; }
    // Starts, keeps, re-levels or stops the looped sound of the current
    // record; silent while muted or while the block sets itself up.
    virtual void UpdateLoopedSound(bool muted);
    // The sound named by the item and suffix, else (with fallback) "default"
    // and the suffix, once; nothing while the block sets itself up.
    virtual void PlayItemSound(const QL50::str& itemName, const QL50::str& suffix, bool fallback);
    // Whether the set is one of the current record's sets.
    virtual bool HitTest(VisualItemSet* set) const;
    virtual bool AcceptsPlacement() const { return false; }

    std::shared_ptr<ExtendedSoundInstance> GetLoopedSound() const { return m_loopedSound; }

protected:
    // The record's click flag, and its mouse-over flag when asked.
    static void SetInputFlags(LogicalItemComponent* record, bool on, bool withMouseOver = true);
    // Sets the mouse-over flag when the record names a mouse-over cursor.
    static void SetMouseOverIfCursor(LogicalItemComponent* record, bool on);
    // Remembers the state left and moves to the state, notified unless quiet.
    void CompleteTo(uint32_t state, bool quiet);
    // What a clickable kind's AfterLoad does after the shared part: it locks
    // while a child is pending, else its kind record takes clicks (and
    // mouse-over when asked); then the state's callback and an instant
    // refresh.
    void StartInKindState(uint32_t kindState, bool withMouseOver);
    // The input flags leave the previous state's record for the record of
    // the state given (clicks, and mouse-over when asked); the current state
    // is remembered.
    void MoveInputFlags(uint32_t to, bool withMouseOver);
    // The end of a kind's state change: the relatives re-check themselves
    // when notified, the records show the state, its callback runs.
    void FinishStateChange(bool notify);
    // When no child is pending: SetState(state, true) and true.
    bool UnlockTo(uint32_t state);
    // The record of the state, warning once per entry when there is none.
    LogicalItemComponent* RecordOrWarn(uint32_t state) const;

private:
    bool m_glimps = false;
    bool m_interesting = false;
    bool m_tutorial = false;
};

} // namespace zandor_interactive
