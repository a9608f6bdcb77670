#pragma once

#include "game/minigames_difference/item_persistent_state.h"
#include "game/minigames_difference/mechanism_dial.h"
#include "game/minigames_difference/mechanism_scene.h"
#include "game/minigames_difference/mechanism_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class ExtendedSoundInstance;
class KeyedAnimation;
class Sequencer;
class VisualItemSet;

// A mechanism the player assembles: parts carried from the inventory are
// dropped on targets of the picture, judged, shown and kept per scene visit
// in store 5; the content's scripts then run the mechanism through the
// puzzle's Lua functions, with the parts' sounds. Targets open by Lua
// conditions. The castle scene adds a turning dial that opens two secrets.
class MechanicalPuzzleSurface : public MechanismPartsSurface<ItemPersistentState, 5, MechanismScene>
{
public:
    static constexpr int kKind = SurfaceKind::kMechanicalPuzzle;
    static constexpr const char* kTypeName = "mechanical_puzzle_surface";
    static constexpr uint32_t kTurnMs = 5000;
    static constexpr uint32_t kTurnKeyMs = 8000;
    static constexpr int kFailedEffectMs = 2000;
    // The logical states this puzzle sets besides the shared ones.
    static constexpr int kTargetUnavailable = 2;
    static constexpr int kTargetAvailable = 5;
    static constexpr int kTargetRefused = 6;
    static constexpr int kItemUsedUnplaced = 1003;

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

    using PlacementEntry = PlacementOf<Placement>;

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
    void ReadLevel() override;
    void BuildVisuals() override;
    void Restart() override;
    void Activate() override;
    void Deactivate() override;
    void Skip() override;
    bool OnSolved(bool skipped) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;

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
    bool IsFinished();
    bool RotationInProgress();

    Placement& FindPlacement(const QL50::str& name);
    MechanicalItem* FindItem(const QL50::str& name);

    const std::vector<Placement>& GetPlacements() const { return m_placements; }
    const std::vector<MechanicalItem>& GetItems() const { return m_items; }
    const MechanismDial& GetDial() const { return m_dial; }

private:
    void ReadPlacements(QL50::TLuaTable& visit);
    void ReadItems(QL50::TLuaTable& visit);
    // The set named by the entry's "set", which must exist and hold an item;
    // it is hidden.
    VisualItemSet* ReadSet(QL50::TLuaTable& entry);
    void PlayItemActionSounds(MechanicalItem& item);
    void StopItemLoopSound(MechanicalItem& item);
    void PauseLoopSounds(bool paused);
    void MoveCentreTo(MechanicalItem& item, const QL50::TVec2& centre);
    bool PressOnDialControl(const QL50::TPoint& point) const;
    // The dial's turn has ended.
    void OnSequencerFinished(std::shared_ptr<Sequencer> sequencer) override;

    std::vector<Placement> m_placements;
    std::vector<MechanicalItem> m_items;
    MechanismDial m_dial;
    std::shared_ptr<KeyedAnimation> m_dialAnimation;
    bool m_succeededOnce = false;
};

} // namespace zandor_interactive
