#pragma once

#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/logical_item_states.h"

#include "core/platform/str.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class BasicSurface;
class BinaryStream;
class ExtendedSoundInstance;
class PuzzleLogicalBlock;
class VisualItemSet;

// Every object of a hidden-object scene that has a state: a small state
// machine read from its Lua definition, with one record per state
// (LogicalItemComponent), Lua callbacks per state and the items it waits
// for. The kinds derive from it (most through LogicalSceneItem) and build
// their state changes on SetState here, which reports every change to the
// current logical sequence.
class LogicalItem
{
public:
    explicit LogicalItem(PuzzleLogicalBlock* owner);
    virtual ~LogicalItem();

    LogicalItem(const LogicalItem&) = delete;
    LogicalItem& operator=(const LogicalItem&) = delete;

    // Each kind reads its own keys here.
    virtual void LoadDefinition(QL50::TLuaTable& definition);
    // The save form of one item: its name and state.
    virtual void Transfer(BinaryStream& stream);
    virtual bool IsOfKind(int kind) const { return kind == 0; }
    // Every state of the definition is read; LoadDefinition comes next.
    virtual void OnLoaded() {}
    virtual bool IsCompleted(int unused) const = 0;
    virtual void Complete(bool quiet) = 0;
    virtual void RestoreSavedState() = 0;
    // Every record, in ascending state order.
    virtual void BindSurface(const QL50::str& screenName, bool attach, std::shared_ptr<BasicSurface> surface);
    virtual bool WantsCheckUpdate() const = 0;
    virtual bool CheckUpdate() = 0;
    // To the lowest recorded state above the current one, when there is one.
    virtual void AdvanceState();
    virtual void Tick() {}
    virtual void ResetToKindState() {}
    virtual void Lock(bool inventoryRule) = 0;
    virtual bool IsLockedOutsideChapter() const;
    virtual void AfterLoad();
    virtual bool IsInteresting() const { return false; }
    virtual void SetInteresting(bool) {}
    virtual void SetTutorial(bool) {}
    virtual bool IsTutorial() const { return false; }
    virtual bool IsGlimps() const { return false; }
    virtual void SetGlimps(bool) {}
    virtual void SetSmoothChanges(bool smooth) { m_smoothChanges = smooth; }
    virtual bool HasSmoothChanges() const { return m_smoothChanges; }
    // The common part of every state change: false, doing nothing more, for
    // state 0, which unbinds every record and stops the looped sound.
    virtual bool SetState(int state, bool notify);
    virtual bool IsPending() const { return false; }
    virtual bool IsHudItem() const { return false; }
    virtual bool ReceivesMouseOver() const { return false; }
    virtual bool ReceivesClicks() const { return false; }
    // True when clicks, entries and leaves only ever act on a set that one of
    // the item's state records lists, so routing may pass the item by for
    // any other set.
    virtual bool HearsOnlyListedSets() const { return false; }
    virtual bool Click(VisualItemSet* set, bool forwarded);
    virtual bool MouseEnter(VisualItemSet* set);
    virtual bool MouseLeave(VisualItemSet* set);
    virtual void RefreshVisuals(bool instant) { (void)instant; }
    virtual bool HasHudParent() const;
    // A jewel-board shard among the hidden objects; only misplaced items are.
    virtual bool IsShard() const { return false; }

    // Reads the item table: name, children, smooth changes, the states;
    // then OnLoaded and LoadDefinition.
    void LoadCommon(QL50::TLuaTable& definition);
    void ReadStates(QL50::TLuaTable& states);
    void ReadState(QL50::TLuaTable& entry);

    LogicalItemComponent* FindState(uint32_t state) const;
    // Stores the record unless the state has one; false (the record is
    // freed) when it had.
    bool AddState(uint32_t state, std::unique_ptr<LogicalItemComponent> record);
    // Gives the state a record holding one placeholder entry when it has
    // none.
    void EnsurePlaceholderState(uint32_t state);

    void AddChild(LogicalItem* item);
    void AddParent(LogicalItem* item);
    bool HasChild(const LogicalItem* item) const;
    // The first parent of the kind, or null.
    LogicalItem* FindParentOfKind(int kind) const;
    void NotifyParents();
    void NotifyChildren();
    unsigned CountCompletedChildren() const;
    bool AllChildrenDefined() const;
    // Logs the code with the item's name and state, then runs it in the
    // game's script.
    void RunCallback(const QL50::str& code);
    void RunStateCallback(uint32_t state);
    // Every record switches its stored input flags on for the screen.
    void ApplyRecordFlags(const QL50::str& screenName);

    const QL50::str& GetName() const { return m_name; }
    uint32_t GetState() const { return m_state; }
    uint32_t GetPreviousState() const { return m_previousState; }
    uint32_t GetInitialState() const { return m_initialState; }
    void SetInitialState(uint32_t state) { m_initialState = state; }
    uint32_t GetSavedState() const { return m_savedState; }
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started) { m_started = started; }
    PuzzleLogicalBlock* GetOwner() const { return m_owner; }
    void SetOwner(PuzzleLogicalBlock* owner) { m_owner = owner; }
    const std::vector<QL50::str>& GetChildNames() const { return m_childNames; }
    const std::vector<LogicalItem*>& GetChildren() const { return m_children; }
    const std::vector<LogicalItem*>& GetParents() const { return m_parents; }
    const std::map<uint32_t, std::unique_ptr<LogicalItemComponent>>& GetStates() const { return m_states; }
    // The texts of a state; "" when none.
    QL50::str GetClickCallback(uint32_t state) const;
    QL50::str GetStateCallback(uint32_t state) const;
    QL50::str GetMouseEnterCallback(uint32_t state) const;
    QL50::str GetMouseLeaveCallback(uint32_t state) const;

    uint32_t scriptInts[3] = {0, 0, 0};
    double scriptFloats[3] = {0.0, 0.0, 0.0};

protected:
    // Stops the looped sound and takes it off the sound areas.
    void DropLoopedSound();
    // True while the owner block sets itself up.
    bool OwnerInitialising() const;

    std::vector<QL50::str> m_childNames;
    uint32_t m_state = 0;
    uint32_t m_initialState = 0;
    std::vector<LogicalItem*> m_children;
    std::vector<LogicalItem*> m_parents;
    QL50::str m_name;
    PuzzleLogicalBlock* m_owner;
    std::map<uint32_t, std::unique_ptr<LogicalItemComponent>> m_states;
    uint32_t m_previousState = 0;
    uint32_t m_savedState = 0;
    std::map<uint32_t, QL50::str> m_onSetStateCallbacks;
    std::shared_ptr<ExtendedSoundInstance> m_loopedSound;
    // The database name the looped sound was started under.
    QL50::str m_loopedSoundName;
    std::map<uint32_t, QL50::str> m_clickCallbacks;
    std::map<uint32_t, QL50::str> m_mouseEnterCallbacks;
    std::map<uint32_t, QL50::str> m_mouseLeaveCallbacks;
    bool m_started = false;
    bool m_smoothChanges = true;

private:
    // The surfaces that state 0 let go of, by screen, to be bound again when
    // the item leaves it while they are still loaded.
    std::vector<std::pair<QL50::str, std::weak_ptr<BasicSurface>>> m_releasedSurfaces;
};

// Whether the item name holds the part (case-sensitive); the kinds recognise
// special items by such parts of their names.
bool NameContains(const QL50::str& name, const char* part);

} // namespace zandor_interactive
