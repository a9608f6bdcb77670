#pragma once

#include "game/minigames_difference/item_persistent_state.h"
#include "game/minigames_difference/item_state_map.h"
#include "game/minigames_difference/mechanism_dial.h"
#include "game/minigames_difference/mechanism_surface.h"
#include "game/minigames_difference/visit_store.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class ExtendedSoundInstance;
class KeyedAnimation;
class MechanismScene;
class Sequencer;
class VisualItemSet;

// A mechanism the player assembles: parts carried from the inventory are
// dropped on targets of the picture, judged, shown and kept per scene visit
// in store 5; the content's scripts then run the mechanism through the
// puzzle's Lua functions, with the parts' sounds. Targets open by Lua
// conditions. The castle scene adds a turning dial that opens two secrets.
class MechanicalPuzzleSurface : public MechanismSurface
{
public:
    static constexpr int kKind = SurfaceKind::kMechanicalPuzzle;
    static constexpr const char* kTypeName = "mechanical_puzzle_surface";
    static constexpr int kStoreNumber = 5;
    static constexpr uint32_t kTurnMs = 5000;
    static constexpr uint32_t kTurnKeyMs = 8000;
    static constexpr int kFailedEffectMs = 2000;
    static constexpr int kHandOutKey = 72; // H
    // The logical states this puzzle sets.
    static constexpr int kTargetUnavailable = 2;
    static constexpr int kTargetAvailable = 5;
    static constexpr int kTargetRefused = 6;
    static constexpr int kItemUsed = 1000;
    static constexpr int kItemUsedUnplaced = 1003;
    static constexpr int kItemInInventory = 1004;
    static constexpr int kSolvedMechanismStatistic = 7;

    struct Placement
    {
        QL50::str name;
        QL50::str item;
        VisualItemSet* set = nullptr;
        QL50::str condition;
        bool occupied = false;
        bool enabled = false;
        bool sparkling = false;
    };

    struct PlacementEntry
    {
        Placement* placement = nullptr;
        int32_t rotation = 0;
    };

    struct MechanicalItem
    {
        QL50::str name;
        VisualItemSet* set = nullptr;
        QL50::str inventory_item;
        QL50::TVec2 home_position;
        std::vector<PlacementEntry> placable_on;
        std::vector<PlacementEntry> correct_placement;
        QL50::str correct_placement_callback;
        QL50::str incorrect_placement_callback;
        bool defaultly_placed = false;
        bool in_place = false;
        Placement* current_placement = nullptr;
        bool placed = false;
        bool do_not_place = false;
        bool back_to_inventory = true;
        std::shared_ptr<ExtendedSoundInstance> loop_sound;
    };

    // The nineteen Lua names, in their registration order.
    static const char* const kLuaNames[19];

    explicit MechanicalPuzzleSurface(const QL50::str& root);
    ~MechanicalPuzzleSurface() override;

    // The Lua names for the whole game; each finds the bound puzzle, or
    // warns and does nothing.
    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();
    // The puzzle the names reach now, or null.
    static MechanicalPuzzleSurface* GetBound();
    // The bound puzzle for the Lua name, or null with a warning.
    static MechanicalPuzzleSurface* BoundFor(const char* name);

    bool ItemAnimationFlag() const override { return false; }
    void Update() override;
    void ReadConfiguration() override;
    void ReadLevel() override;
    void BuildVisuals() override;
    void Restart() override;
    void Activate() override;
    void Deactivate() override;
    void Skip() override;
    bool OnSolved(bool skipped) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;

    // The scene side; the game's own unless a test gives another.
    void SetScene(std::unique_ptr<MechanismScene> scene);
    MechanismScene& GetScene() { return *m_scene; }

    // Placing (also reached from the Lua names).
    bool TryUseHeldItem(const QL50::str& held, const QL50::TPoint& point);
    bool CanDropOn(MechanicalItem& item, const PlacementEntry& entry);
    bool TryPlaceItem(MechanicalItem& item, bool runCallbacks);
    void SnapToPlacement(MechanicalItem& item, const PlacementEntry& entry);
    void PlaceItem(MechanicalItem& item, bool runCallbacks);
    void UpdateEnabled(Placement& placement);
    void UpdatePlacements();
    void UnplaceItem(QL50::str item, QL50::str placementItem);
    void DefaultPlaceItem(QL50::str item);
    void RestoreItems();

    // The mechanism.
    void OnMechanismFailedEffectEnd();
    void StartMechanism();
    void MechanismReset();
    void MechanismFailed();
    void MechanismSucceeded();
    bool IsMechanicalItemPlaced(QL50::str item);
    void StartUsingItem(QL50::str item);
    void StopUsingItem(QL50::str item);
    void StopUsingAllItems();
    void ResetAfterFail();
    void ChangeAngle(int32_t step);
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() { return m_busy; }
    bool IsFinished();
    QL50::str GetCurrentPlacement() { return m_currentPlacementName; }
    bool RotationInProgress();

    Placement& FindPlacement(const QL50::str& name);
    MechanicalItem* FindItem(const QL50::str& name);
    ItemPersistentState& SavedState(const QL50::str& name) { return m_itemStates.SavedState(name); }
    ItemPersistentState* FindSavedState(const QL50::str& name) { return m_itemStates.FindSavedState(name); }
    const ItemStateMap<ItemPersistentState>& GetItemStates() const { return m_itemStates; }
    Storage& GetStore() { return m_store.Get(); }

    const std::vector<Placement>& GetPlacements() const { return m_placements; }
    const std::vector<MechanicalItem>& GetItems() const { return m_items; }
    const MechanismDial& GetDial() const { return m_dial; }
    const std::shared_ptr<Sequencer>& GetDialSequencer() const { return m_dialSequencer; }

private:
    void ReadPlacements(QL50::TLuaTable& visit);
    void ReadItems(QL50::TLuaTable& visit);
    void ReadEntries(QL50::TLuaTable& item, const char* key, const char* message,
                     std::vector<PlacementEntry>& entries);
    // The set named by the entry's "set", which must exist and hold an item;
    // it is hidden.
    VisualItemSet* ReadSet(QL50::TLuaTable& entry);
    // The records of the visit's list under the key, each named by its
    // required "name" and then filled from its entry.
    template <class Record, class Fill>
    void ReadRecords(QL50::TLuaTable& visit, const char* key, std::vector<Record>& records, const Fill& fill);
    void PlayItemActionSounds(MechanicalItem& item);
    void StopItemLoopSound(MechanicalItem& item);
    void PauseLoopSounds(bool paused);
    void MoveCentreTo(MechanicalItem& item, const QL50::TVec2& centre);
    bool PressOnDialControl(const QL50::TPoint& point) const;
    void OnDialRotationFinished(std::shared_ptr<Sequencer> sequencer);

    std::vector<Placement> m_placements;
    std::vector<MechanicalItem> m_items;
    VisitStore<kStoreNumber> m_store;
    ItemStateMap<ItemPersistentState> m_itemStates;
    MechanismDial m_dial;
    bool m_busy = false;
    std::shared_ptr<Sequencer> m_dialSequencer;
    std::shared_ptr<KeyedAnimation> m_dialAnimation;
    QL50::str m_currentPlacementName;
    bool m_succeededOnce = false;
    std::unique_ptr<MechanismScene> m_scene;
};

} // namespace zandor_interactive
