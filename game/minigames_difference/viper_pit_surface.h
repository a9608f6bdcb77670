#pragma once

#include "game/minigames_difference/mechanism_surface.h"
#include "game/minigames_difference/viper_pit_item_persistent_state.h"
#include "game/minigames_difference/viper_pit_scene.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/vec.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

struct lua_State;

namespace zandor_interactive {

class ExtendedSoundInstance;
class KeyedAnimation;
class Sequencer;
class VisualItemSet;

// The viper pit: pipe parts carried from the inventory are laid on five
// spouts of the picture. Water enters at the first spout and each pipe leads
// it, by its size, to another numbered point; the pit shows the water where
// it comes out, drops a ball when it first reaches point 4 (letting it on to
// point 5) and a second when it then reaches point 9, after which the upper
// spouts run and the puzzle completes. Parts lying on the spouts are kept
// per scene visit in store 6.
class ViperPitSurface : public MechanismPartsSurface<ViperPitItemPersistentState, 6, ViperPitScene>
{
public:
    static constexpr int kKind = SurfaceKind::kViperPit;
    static constexpr const char* kFactoryKey = "viper_pit_surface";
    static constexpr const char* kTypeName = "mechanical_puzzle_surface";
    static constexpr uint32_t kSpoutPauseMs = 1200;
    static constexpr int kBallDelayMs = 1500;
    static constexpr int kBallDropMs = 4000;
    static constexpr int kSucceedMs = 6000;
    // Logical states besides the shared ones.
    static constexpr int kPlacementTaken = 2;
    static constexpr int kPlacementFree = 5;
    static constexpr int kPlacementRefused = 6;
    static constexpr int kWaterOff = 1;
    static constexpr int kWaterOn = 3;
    static constexpr int kItemRepicked = 1003;

    enum class ItemState
    {
        NotOnBoard = 0,
        Loose = 1,
        Placed = 2,
        PlacedDefinitely = 3,
    };
    enum class PipeSize
    {
        None = 0,
        Small = 1,
        Middle = 2,
        Large = 3,
    };

    struct Placement
    {
        QL50::str name;
        QL50::str item;
        VisualItemSet* set = nullptr;
        QL50::str condition;
        bool occupied = false;
        bool enabled = false;
        int32_t small_pipe = 0;
        int32_t middle_pipe = 0;
        int32_t large_pipe = 0;
        PipeSize pipe_size = PipeSize::None;
        VisualItemSet* raising_water_particle = nullptr;
        VisualItemSet* water_circles_particle = nullptr;
        bool water_active = false;
        QL50::str looped_sound_item;

        // The point a pipe of the given size lying here leads the water to.
        int32_t PointThrough(PipeSize size) const;
    };

    using PlacementEntry = PlacementOf<Placement>;

    struct ViperPitItem
    {
        QL50::str name;
        VisualItemSet* basic_set = nullptr;
        std::map<QL50::str, VisualItemSet*> special_sets;
        VisualItemSet* current_set = nullptr;
        QL50::str inventory_item;
        QL50::TVec2 pivot;
        QL50::TVec2 snap;
        QL50::TVec2 drop_position;
        std::vector<PlacementEntry> placable_on;
        std::vector<PlacementEntry> correct_placement;
        QL50::str correct_placement_callback;
        QL50::str incorrect_placement_callback;
        QL50::str unplace_callback;
        Placement* current_placement = nullptr;
        std::shared_ptr<KeyedAnimation> hover_animation;
        std::shared_ptr<ExtendedSoundInstance> loop_sound;
        ItemState initial_state = ItemState::NotOnBoard;
        ItemState state = ItemState::NotOnBoard;
        int32_t pick_action = 0;
        int32_t placement_action = 0;
        bool item_on_placement_mouseover_anim = false;
        bool item_mouseover_anim = false;
        bool snap_definitely_when_correctly_placed = true;
        bool allow_only_correct_placement = true;
        PipeSize size = PipeSize::Large;

        bool IsCorrectOn(const Placement* placement) const;
    };

    // The Lua names, in their registration order.
    static const char* const kLuaNames[10];

    explicit ViperPitSurface(const QL50::str& root);
    ~ViperPitSurface() override;

    // The Lua names for the whole game; each reaches the bound pit, or warns
    // and does nothing.
    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();
    static ViperPitSurface* GetBound();
    static ViperPitSurface* BoundFor(const char* name);

    // A part's size by the words of its name.
    static PipeSize SizeFromName(const QL50::str& name);

    bool ItemAnimationFlag() const override { return false; }
    void ReadLevel() override;
    void BuildVisuals() override;
    void Restart() override;
    void Activate() override;
    void Skip() override;
    bool OnSolved(bool skipped) override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;

    // Placing and picking parts.
    bool TryUseHeldItem(const QL50::str& held, const QL50::TPoint& point);
    bool TryPlaceItem(ViperPitItem& item);
    bool CanDropOn(const ViperPitItem& item, const PlacementEntry& entry) const;
    void SnapToPlacement(ViperPitItem& item, Placement& placement);
    void PlaceItem(ViperPitItem& item, bool correct);
    void SetItemState(ViperPitItem& item, ItemState state);
    bool TryRepickPart(VisualItemSet* set, const QL50::TPoint& point);
    void UpdatePlacements();
    void RestoreItems();

    // The water.
    uint32_t GetCurrentActiveSpout();
    Placement* PlacementForPoint(int32_t point);
    void SetPoint(int32_t point);
    void SetSpoutEnabled(QL50::str suffix, bool on);
    // The end of a ball's drop: not busy, then the water at the point given,
    // or where it comes out now.
    void ResumeWater(int32_t point);
    void ResumeWaterAtActiveSpout();
    void MechanismSucceeded();
    int32_t Condition(bool value) { return value ? 1 : 0; }
    void ProcessInitialCallback() { RunCode(m_initialCode); }

    Placement& FindPlacement(const QL50::str& name);
    ViperPitItem& FindItemBySet(const VisualItemSet* set);
    ViperPitItem* FindItem(const QL50::str& name);

    const std::vector<Placement>& GetPlacements() const { return m_placements; }
    const std::vector<ViperPitItem>& GetItems() const { return m_items; }
    const std::list<VisualItemSet*>& GetMovingLayer() const { return m_layerMoving; }
    const std::list<VisualItemSet*>& GetPlacedLayer() const { return m_layerPlaced; }
    const std::list<VisualItemSet*>& GetFixedLayer() const { return m_layerFixed; }
    const ViperPitItem* GetHoveredItem() const { return m_hoveredItem; }
    const QL50::str& GetHoverAnimName() const { return m_hoverAnimName; }
    int32_t GetBallStage() const { return m_ballStage; }
    int32_t GetPendingPoint() const { return m_pendingPoint; }

private:
    void ReadPlacements(QL50::TLuaTable& visit);
    void ReadItems(QL50::TLuaTable& visit);
    void ReadSpecialSets(QL50::TLuaTable& item, ViperPitItem& record);
    void CheckSpouts();
    void ApplyState(ViperPitItem& item, ItemState state);
    std::list<VisualItemSet*>* LayerOf(ItemState state);
    void UpdateEnabled(Placement& placement);
    void UpdateHover(const QL50::TPoint& point);
    void UpdatePlacementHover(const QL50::TPoint& point);
    void HidePlacementHover();
    void StopHover();
    void PlayItemActionSound(const QL50::str& item, const char* action);
    void SetWaterActive(Placement& placement, bool on);
    void SetWaterPointActive(int32_t point, int32_t shown);
    void HideStillPictures();
    void SetParticleSetsActive(VisualItemSet* water, VisualItemSet* circles, bool on);
    void SetLogicalItemActive(const QL50::str& item, bool on);
    void EnableRequiredSet(const char* name, bool enabled);
    void RestartSpoutPause();
    // The spouts' pause has ended.
    void OnSequencerFinished(std::shared_ptr<Sequencer> sequencer) override;
    void OnMovingPartsLayerDraw();
    void OnPlacedPartsLayerDraw();
    void DrawLayer(const std::list<VisualItemSet*>& layer);
    bool HeldItemPart(ViperPitItem*& part);

    std::list<VisualItemSet*> m_layerMoving;
    std::list<VisualItemSet*> m_layerPlaced;
    std::list<VisualItemSet*> m_layerFixed;
    ViperPitItem* m_hoveredItem = nullptr;
    QL50::str m_hoverAnimName;
    std::vector<Placement> m_placements;
    std::vector<ViperPitItem> m_items;
    int32_t m_pendingPoint = 0;
    int32_t m_ballStage = 0;
    // The puzzle completes once; a run the player skipped pays nothing.
    bool m_completed = false;
    bool m_skipped = false;
    VisualItemSet* m_movingMarker = nullptr;
    VisualItemSet* m_placedMarker = nullptr;
};

} // namespace zandor_interactive
