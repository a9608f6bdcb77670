#pragma once

#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/scene_hud.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zandor_interactive {

// One screen of a hidden-object episode: a scene, a zoom-in, a mini-game's or
// the jewel board's screen, named as its surface. Its children are the items
// shown there. It decides when the screen has nothing left to do and runs
// the scene script's callbacks for half empty, empty and all objects found,
// per version of the scene (its "_v2" switch).
class VisualItemSet;

class LogicalAreaItem : public LogicalItem
{
public:
    explicit LogicalAreaItem(PuzzleLogicalBlock* owner);
    ~LogicalAreaItem() override;

    void LoadDefinition(QL50::TLuaTable& definition) override;
    bool IsOfKind(int kind) const override { return kind == kStateScene; }
    bool IsCompleted(int) const override { return true; }
    void Complete(bool) override {}
    void RestoreSavedState() override {}
    void BindSurface(const QL50::str& screenName, bool attach,
                     std::shared_ptr<BasicSurface> surface) override;
    bool WantsCheckUpdate() const override { return true; }
    bool CheckUpdate() override;
    void Tick() override;
    // The largest recorded state from 3500 to 3600; unchanged without one.
    void ResetToKindState() override;
    void Lock(bool) override {}
    void AfterLoad() override;
    bool IsPending() const override { return false; }
    bool ReceivesMouseOver() const override { return true; }
    bool ReceivesClicks() const override { return true; }
    bool Click(VisualItemSet* set, bool forwarded) override;
    bool MouseEnter(VisualItemSet* set) override;
    bool MouseLeave(VisualItemSet* set) override;
    // The positions among the children of those a set's click, entry or leave
    // can reach, in the children's order: the children whose records list the
    // set and those that hear every set.
    const std::vector<size_t>& ChildrenHearing(const VisualItemSet* set);
    // Re-applies the children's flags and re-evaluates the area once its own
    // screen is bound.
    virtual void UpdateArea();
    virtual bool IsKnownEmpty() const { return m_knownEmpty; }

    bool IsEmpty();
    unsigned CountRemaining();
    bool HasPendingPlacement() const;
    bool HasShardLeft() const;
    // Lets the shards of the area be found once nothing else is left.
    void ReleaseShards();
    // The hidden-object list of the area: a scene with an object list holds
    // the HUD's list control, filled, while its screen is bound.
    virtual void ShowHoList(bool attach);
    // The area's stored list was dropped for a new visit: the list control
    // it holds shows the old names, so it lets it go and the next showing
    // fills a new control.
    void RenewHoList();
    // The list control held, empty when none.
    const std::shared_ptr<SceneHud::HoList>& GetHeldHoList() const { return m_hoList; }
    void FillHoList(std::vector<QL50::str> names);
    // The names on the area's object list, built and stored when there is
    // none yet.
    virtual std::vector<QL50::str> GetHoListNames() const;
    // A list line's progress: what is left of it and whether an object of it
    // can be found now. True when the list changed.
    virtual bool UpdateHoListEntry(const QL50::str& name, unsigned remaining, bool available);
    virtual void MarkHoListEntryFound(const QL50::str& name);
    unsigned GetEntriesShown() const { return m_entriesShown; }
    // Deals the area's list lines into one group per visit of its timekeeper.
    void BuildItemGroups();
    // The names a new list of the area shows: the visit's group, culled at
    // random to the list's size, and the visit's mandatory names.
    void BuildHoList(std::vector<QL50::str>& out) const;
    // Builds and stores a list when the store has none for the area.
    void EnsureHoList() const;
    // The stored list; false, leaving out alone, when there is none.
    bool GetHoList(std::vector<QL50::str>& out) const;
    // What a hint points at: the set answered, the chosen item remembered as
    // the sequence's hint item. With collect, only a listed object, which is
    // found as if clicked.
    VisualItemSet* FindHintTarget(bool collect);
    // The interesting places for the tutorial's particles: each item with
    // the set it shows.
    void FindInterestingTargets(int mode,
                                std::vector<std::pair<const LogicalItem*, VisualItemSet*>>& out) const;
    // Shows at most 7 scene jewels and 3 coins of the area, chosen at random,
    // and locks the rest.
    void DistributeJewelsAndCoins();
    const std::vector<std::vector<LogicalItem*>>& GetItemGroups() const { return m_itemGroups; }
    // Where the lists' and rewards' random choices take their seeds; null
    // puts back the platform's generator.
    static void SetSeedSource(uint32_t (*source)());

    LogicalItem* GetEntranceGate() const;
    bool HasOpenExitOfKind(int kind) const;
    bool HasOpenExitTo(const LogicalAreaItem& other) const;
    void ShowListsOfReachableAreas(std::vector<LogicalAreaItem*>& reached);
    bool TakesTheScreen() const;
    void SetSceneParameter(const QL50::str& text) { m_sceneParameter = text; }

    void AddExit(LogicalItem* gate) { m_exits.push_back(gate); }
    void AddEntrance(LogicalItem* gate) { m_entrances.push_back(gate); }
    // The gameplay surface runs these when the player enters the screen and
    // when it is first drawn.
    const QL50::str& GetEnterCallback() const { return m_onEnter; }
    const QL50::str& GetFirstRenderCallback() const { return m_onFirstRender; }
    const QL50::str& GetSceneParameter() const { return m_sceneParameter; }
    bool IsHoArea() const { return m_isHoArea; }
    bool IsLocation() const { return m_location; }
    bool IsAttached() const { return m_attached; }
    LogicalItem* GetTimekeeper() const { return m_timekeeper; }
    LogicalItem* GetVersionSwitch() const { return m_versionSwitch; }
    const std::vector<LogicalItem*>& GetEndingItems() const { return m_endingItems; }
    const std::vector<LogicalItem*>& GetExits() const { return m_exits; }
    const std::vector<LogicalItem*>& GetEntrances() const { return m_entrances; }

private:
    // Visits the children a set reaches, in order; when a visit changes what
    // the records list, the rest of the children are all visited.
    template <typename Visit> void VisitChildrenHearing(const VisualItemSet* set, Visit visit);
    void RebuildSetIndex();

    std::unordered_map<const VisualItemSet*, std::vector<size_t>> m_setIndex;
    std::vector<size_t> m_hearingAll;
    uint64_t m_setIndexVersion = 0;
    bool m_setIndexBuilt = false;
    // Runs the armed callback once and disarms it.
    void Consume(QL50::str& armed);
    void Rearm();
    LogicalItem* Find(const QL50::str& name) const;

    bool m_location = false;
    bool m_attached = false;
    bool m_updatePending = false;
    std::vector<LogicalItem*> m_exits;
    QL50::str m_onEnter;
    QL50::str m_onHalfEmpty;
    QL50::str m_onHalfEmptyDefinition;
    QL50::str m_onEmpty;
    QL50::str m_onEmptyV1;
    QL50::str m_onEmptyV1Definition;
    QL50::str m_onEmptyV2;
    QL50::str m_onEmptyV2Definition;
    QL50::str m_onAllHoV2;
    QL50::str m_onAllHoV1;
    QL50::str m_onAllHoV1Definition;
    QL50::str m_onAllHoV2Definition;
    QL50::str m_onFirstRender;
    LogicalItem* m_timekeeper = nullptr;
    bool m_knownEmpty = false;
    QL50::str m_sceneParameter;
    bool m_isHoArea = false;
    std::vector<LogicalItem*> m_entrances;
    LogicalItem* m_versionSwitch = nullptr;
    std::vector<LogicalItem*> m_endingItems;
    std::unique_ptr<QL50::TLuaTable> m_endingItemsTable;
    std::vector<std::vector<LogicalItem*>> m_itemGroups;
    std::shared_ptr<SceneHud::HoList> m_hoList;
    bool m_hoListRenewed = false;
    unsigned m_entriesShown = 0;
};

} // namespace zandor_interactive
