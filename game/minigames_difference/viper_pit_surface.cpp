/*
 * Runs the viper pit, a puzzle of pipe parts laid on spouts that lead water from point to point
 * until two balls have been set off. A click places a held part or picks one up; that changes the
 * pipe size on a placement, from which GetCurrentActiveSpout walks the line to where the water
 * comes out, and SetPoint switches pictures, particles and sounds to that point. At the ball
 * points SetPoint queues Lua calls that come back through ResumeWater and MechanismSucceeded.
 * Placements have to be read before items, and m_ballStage decides how far the walk goes.
 */
#include "game/minigames_difference/viper_pit_surface.h"

#include "game/minigames_difference/condition_evaluator.h"
#include "game/minigames_difference/placement_entry_reader.h"
#include "game/minigames_difference/surface_lua_caller.h"
#include "game/minigames_difference/viper_pit_names.h"
#include "game/minigames_difference/viper_pit_scene.h"

#include "game/minigames_common/placement_kit.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/core/surface_lua_name.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <algorithm>
#include <set>

namespace zandor_interactive {

using namespace QL50;
using namespace viper_pit_names;

namespace {

constexpr float kActionSoundVolume = 0.5f;
// Parts and spots are hit by their pictures even while these are disabled or not selectable;
// otherwise a hidden spot could not take a drop.
constexpr uint8_t kPartHitFlags = VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;
constexpr uint32_t kPartDrawLayer = 1;
const TColor kLooseTint(0.6f, 0.6f, 1.0f, 1.0f);
const TColor kPlacedTint(1.0f, 1.0f, 1.0f, 1.0f);
const char* const kCompleteParticles = "particles/message_complete.lua";
constexpr float kCompleteX = 512.0f;
constexpr float kCompleteY = 307.0f;
constexpr int kCompleteParticlesMs = 2000;

// Holds the pit that answers the Lua names at the moment; GetBound reads its owner, and the
// constructor hands it to the base class.
SurfaceLuaName g_luaNames;

void Warn(const str& text)
{
    LogWarning("VIPER PIT", text);
}

// Tests the first picture of the set alone. A null or empty set counts as a miss, so callers need
// no check of their own.
bool PartHit(const VisualItemSet* set, const TPoint& point)
{
    const VisualItem* item = set != nullptr ? set->GetItem(0) : nullptr;
    return item != nullptr && item->HitTest(point, kPartHitFlags);
}

// "RepickableResumeWater" takes an optional point: without one the water
// comes out where the pipes lead it now.
int ResumeWaterCall(lua_State* L)
{
    // BoundFor has already warned when it gives null. The 0 returned here and below is the number
    // of Lua results.
    ViperPitSurface* pit = ViperPitSurface::BoundFor("RepickableResumeWater");
    if (pit == nullptr)
        return 0;
    // An explicit nil counts like a missing argument, so a script can pass on an unset point.
    if (lua_isnoneornil(L, 1))
        pit->ResumeWaterAtActiveSpout();
    else
        pit->ResumeWater(lua_dispatch::Read<int32_t>(L, 1));
    return 0;
}

} // namespace

// The order is fixed: PublishLuaFunctions picks the names by index and repeats that index as the
// last template argument of Call. A new name in the middle would shift the ones after it.
const char* const ViperPitSurface::kLuaNames[10] = {
    "RepickableMechanismSucceeded",
    "RepickableCondition",
    "RepickableSetBusy",
    "RepickableIsBusy",
    "RepickableGetCurrentPlacement",
    "RepickableProcessInitialCallback",
    "SetSpoutEnabled",
    "SetPoint",
    "GetCurrentActiveSpout",
    "RepickableResumeWater",
};

namespace {
using V = ViperPitSurface;
template <class R, class... A> using Caller = SurfaceLuaCaller<V, R, A...>;
} // namespace

// The types given to Caller are the method's result and then its arguments, and have to match the
// method named in Call. The last name has its own function because its argument is optional.
void ViperPitSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kLuaNames[0], &Caller<void>::Call<&V::MechanismSucceeded, 0>);
    RegisterLuaFunction(kLuaNames[1], &Caller<int32_t, bool>::Call<&V::Condition, 1>);
    RegisterLuaFunction(kLuaNames[2], &Caller<void, bool>::Call<&V::SetBusy, 2>);
    RegisterLuaFunction(kLuaNames[3], &Caller<bool>::Call<&V::IsBusy, 3>);
    RegisterLuaFunction(kLuaNames[4], &Caller<str>::Call<&V::GetCurrentPlacement, 4>);
    RegisterLuaFunction(kLuaNames[5], &Caller<void>::Call<&V::ProcessInitialCallback, 5>);
    RegisterLuaFunction(kLuaNames[6], &Caller<void, str, bool>::Call<&V::SetSpoutEnabled, 6>);
    RegisterLuaFunction(kLuaNames[7], &Caller<void, int32_t>::Call<&V::SetPoint, 7>);
    RegisterLuaFunction(kLuaNames[8], &Caller<uint32_t>::Call<&V::GetCurrentActiveSpout, 8>);
    RegisterLuaFunction(kLuaNames[9], &ResumeWaterCall);
}

// Goes through the same table as the publishing, so a name added there is withdrawn as well.
void ViperPitSurface::WithdrawLuaFunctions()
{
    for (const char* name : kLuaNames)
        UnregisterLuaFunction(name);
}

ViperPitSurface* ViperPitSurface::GetBound()
{
    // The cast holds as long as nothing but a viper pit becomes the owner of g_luaNames.
    return static_cast<ViperPitSurface*>(g_luaNames.GetOwner());
}

ViperPitSurface* ViperPitSurface::BoundFor(const char* name)
{
    ViperPitSurface* pit = GetBound();
    if (pit == nullptr)
        Warn(Format("%s: no viper pit is shown", str(name)));
    return pit;
}

// Gives the water point that a pipe of this size leads to from this spout. 0 is kNoWater: it comes
// back for no pipe, and also for a size whose entry the placement's table leaves out.
int32_t ViperPitSurface::Placement::PointThrough(PipeSize size) const
{
    switch (size) {
    case PipeSize::Small:
        return small_pipe;
    case PipeSize::Middle:
        return middle_pipe;
    case PipeSize::Large:
        return large_pipe;
    case PipeSize::None:
        break;
    }
    return 0;
}

// Compares addresses, not names: the entries point into m_placements, so its elements must not
// move once the items are read.
bool ViperPitSurface::ViperPitItem::IsCorrectOn(const Placement* placement) const
{
    return std::any_of(correct_placement.begin(), correct_placement.end(),
                       [&](const PlacementEntry& entry) { return entry.placement == placement; });
}

ViperPitSurface::ViperPitSurface(const str& root)
    : MechanismPartsSurface(root, kKind, "Viper pit", g_luaNames, this)
{
    SetTypeName(kTypeName);
}

// The handlers carry a raw pointer to this surface and must not outlive it. A marker is still null
// when BuildVisuals has not reached its look-up, and then there is nothing to take back.
ViperPitSurface::~ViperPitSurface()
{
    if (m_movingMarker != nullptr)
        Unsubscribe(new SimpleHandler<ViperPitSurface>(this, &ViperPitSurface::OnMovingPartsLayerDraw),
                    m_movingMarker->GetItem(0)->RenderEvent);
    if (m_placedMarker != nullptr)
        Unsubscribe(new SimpleHandler<ViperPitSurface>(this, &ViperPitSurface::OnPlacedPartsLayerDraw),
                    m_placedMarker->GetItem(0)->RenderEvent);
}

// ---- configuration ----

ViperPitSurface::PipeSize ViperPitSurface::SizeFromName(const str& name)
{
    // The first match wins, in the order small, middle. A name with neither word counts as large,
    // so a misspelt size gives a large pipe and no error; the search minds upper and lower case.
    const std::string text = name.c_str();
    if (text.find("small") != std::string::npos)
        return PipeSize::Small;
    if (text.find("middle") != std::string::npos)
        return PipeSize::Middle;
    return PipeSize::Large;
}

// A visit without a table is fatal. Items come after placements because their entries are resolved
// against m_placements, and the spouts are checked last, once the placements are known.
void ViperPitSurface::ReadLevel()
{
    TLuaTable* visit = GetVisitConfiguration();
    if (visit == nullptr)
        FatalError(Format("Viper pit %s has no table for visit %d", GetName(), CurrentVisit()));
    ReadPlacements(*visit);
    ReadItems(*visit);
    ReadCodes(*visit);
    CheckSpouts();
}

void ViperPitSurface::CheckSpouts()
{
    // The water walks these by name; a missing one ends the game now rather
    // than at a later mouse move.
    for (const Spout& spout : kSpouts)
        FindPlacement(spout.placement);
}

namespace {

// The entry's required text, fatal with the message when absent or empty.
str Required(TLuaTable& entry, const char* key, const char* message)
{
    // An absent key reads as the empty default, so absent and empty end in the same message.
    const str value = entry.GetString(key, str());
    if (value.IsEmpty())
        FatalError(message);
    return value;
}

} // namespace

void ViperPitSurface::ReadPlacements(TLuaTable& visit)
{
    ReadRecords(visit, "placements", m_placements, [this](Placement& p, TLuaTable& entry) {
        p.item = Required(entry, "item", "Can't read 'item' attribute in table");
        p.set = HiddenSet(Required(entry, "set", "Can't read 'set' attribute in table"));
        p.condition = entry.GetString("condition", str());
        // A pipe size left out of the table leads to point 0, where no water shows.
        p.small_pipe = PlacementEntryReader::ToInt32(entry.GetNumber("small_pipe", 0.0));
        p.middle_pipe = PlacementEntryReader::ToInt32(entry.GetNumber("middle_pipe", 0.0));
        p.large_pipe = PlacementEntryReader::ToInt32(entry.GetNumber("large_pipe", 0.0));
        // These two sets are optional: the pointers may stay null, and SetParticleSetsActive and
        // HideStillPictures test for it.
        p.raising_water_particle =
            GetItemManager()->GetSet(entry.GetString("raising_water_particle", str()), true);
        p.water_circles_particle =
            GetItemManager()->GetSet(entry.GetString("water_circles_particle", str()), true);
        p.looped_sound_item = entry.GetString("looped_sound_item", str());
    });
}

// Reads the sets a part shows on particular placements in place of its basic set. The list is
// optional, but an entry lacking either name is fatal. When a placement is listed twice, the later
// set replaces the earlier one.
void ViperPitSurface::ReadSpecialSets(TLuaTable& item, ViperPitItem& record)
{
    std::unique_ptr<TLuaTable> list = item.GetTable("special_sets");
    if (!list)
        return;
    const size_t count = list->GetLength();
    // Lua lists count from 1, so the last index is count itself.
    for (size_t i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> entry = list->GetTableAt(double(i));
        if (!entry)
            FatalError("Attribute 'placement' not defined");
        const str placement = Required(*entry, "placement", "Attribute 'placement' not defined");
        const str set = Required(*entry, "set", "Attribute 'set' not defined");
        record.special_sets[placement] = HiddenSet(set);
        // The hover over that spot looks it up by name: it must be there.
        FindPlacement(placement);
    }
}

void ViperPitSurface::ReadItems(TLuaTable& visit)
{
    ReadRecords(visit, "items", m_items, [this](ViperPitItem& item, TLuaTable& entry) {
        // The pipe size is not read from the table; it comes from the part's name.
        item.size = SizeFromName(item.name);
        item.basic_set = HiddenSet(Required(entry, "basic_set", "Can't read 'basic_set' attribute in table"));
        ReadSpecialSets(entry, item);
        item.inventory_item = entry.GetString("inventory_item", str());
        item.pivot = TVec2(float(entry.GetNumber("pivot_x", 0.0)), float(entry.GetNumber("pivot_y", 0.0)));
        // The snap point falls back on the pivot one axis at a time: with pivot_x 12 and no
        // snap_x, snap.x is 12.
        item.snap = TVec2(float(entry.GetNumber("snap_x", item.pivot.x)),
                          float(entry.GetNumber("snap_y", item.pivot.y)));
        item.correct_placement_callback = entry.GetString("correct_placement_callback", str());
        item.incorrect_placement_callback = entry.GetString("incorrect_placement_callback", str());
        item.unplace_callback = entry.GetString("unplace_callback", str());
        const int32_t state = PlacementEntryReader::ToInt32(entry.GetNumber("item_state", 0.0));
        // Only 0 to 3 are cast to a state; a value such as -1 or 4 becomes NotOnBoard.
        // initial_state is kept apart from state because Restart goes back to it.
        item.initial_state = state >= 0 && state <= 3 ? ItemState(state) : ItemState::NotOnBoard;
        item.state = item.initial_state;
        item.pick_action = PlacementEntryReader::ToInt32(entry.GetNumber("pick_action", 0.0));
        item.placement_action = PlacementEntryReader::ToInt32(entry.GetNumber("placement_action", 0.0));
        item.item_on_placement_mouseover_anim = entry.GetBool("item_on_placement_mouseover_anim", false);
        item.item_mouseover_anim = entry.GetBool("item_mouseover_anim", false);
        item.snap_definitely_when_correctly_placed =
            entry.GetBool("snap_definitely_when_correctly_placed", true);
        item.allow_only_correct_placement = entry.GetBool("allow_only_correct_placement", true);
        // Both lists refer to placements already read. The order within them matters: TryPlaceItem
        // takes the first spot that fits, and Skip and SetItemState use the first correct one.
        ReadEntries(entry, "placable_on", m_placements, item.placable_on);
        ReadEntries(entry, "correct_placement", m_placements, item.correct_placement);
    });
}

ViperPitSurface::Placement& ViperPitSurface::FindPlacement(const str& name)
{
    return FindRequired(m_placements, name, "Placement");
}

// Matches the set a part shows now, which changes with its placement. Pass a set that is not null:
// after Restart the parts have a null current_set, and the first of them would match. No match at
// all is fatal.
ViperPitSurface::ViperPitItem& ViperPitSurface::FindItemBySet(const VisualItemSet* set)
{
    for (ViperPitItem& item : m_items)
        if (item.current_set == set)
            return item;
    FatalError(Format("Item %s not found", set != nullptr ? set->GetName() : str()));
}

ViperPitSurface::ViperPitItem* ViperPitSurface::FindItem(const str& name)
{
    return FindNamed(m_items, name);
}

// ---- life cycle ----

void ViperPitSurface::BuildVisuals()
{
    // The configuration comes first, as the later steps read placements and items. The still
    // pictures are hidden before Restart, because Restart turns the water on and hiding afterwards
    // would switch off a picture it had just shown.
    LoadConfigurationAndStore();
    StartSequencer(kSpoutPauseMs);
    HideStillPictures();
    Restart();
    m_movingMarker = GetItemManager()->GetSetContaining(kMovingLayer, false);
    m_placedMarker = GetItemManager()->GetSetContaining(kPlacedLayer, false);
    // The parts are drawn from the render event of the marker's first picture, so a marker set
    // without one cannot be used.
    for (VisualItemSet* marker : {m_movingMarker, m_placedMarker})
        if (marker->GetItem(0) == nullptr)
            FatalError(Format("Viper pit %s: set %s has no visual item", GetName(), marker->GetName()));
    Subscribe(new SimpleHandler<ViperPitSurface>(this, &ViperPitSurface::OnMovingPartsLayerDraw),
              m_movingMarker->GetItem(0)->RenderEvent);
    m_movingMarker->SetEnabled(false);
    Subscribe(new SimpleHandler<ViperPitSurface>(this, &ViperPitSurface::OnPlacedPartsLayerDraw),
              m_placedMarker->GetItem(0)->RenderEvent);
    m_placedMarker->SetEnabled(false);
}

// The pictures that show only once the water or a ball comes there start
// hidden when they are plain pictures: a particle set shows nothing until
// it generates, but a picture would stand in the pit from the start.
void ViperPitSurface::HideStillPictures()
{
    std::vector<str> names;
    for (const WaterPoint& water : {kWaterB, kWaterC, kWaterD, kWaterF}) {
        names.emplace_back(water.water);
        names.emplace_back(water.circles);
    }
    for (const char* name : kUpperWater)
        names.emplace_back(name);
    for (const char* name : {kFirstSplash, kSecondSplash, kSecondBallSet})
        names.emplace_back(name);
    for (const Placement& placement : m_placements)
        for (const VisualItemSet* set : {placement.raising_water_particle, placement.water_circles_particle})
            if (set != nullptr)
                names.push_back(set->GetName());
    // The sets are looked up again by name, and a missing one is passed over here. A name listed
    // twice is harmless, since disabling a set a second time changes nothing.
    for (const str& name : names) {
        VisualItemSet* set = GetItemManager()->GetSet(name, true);
        const VisualItem* first = set != nullptr ? set->GetItem(0) : nullptr;
        if (first != nullptr && first->GetParticleSystem() == nullptr)
            set->SetEnabled(false);
    }
}

// Brings the pit back to its start and then lays the saved parts again. The ball stage and the
// pipe sizes have to be cleared before SetPoint, because the walk to the active spout reads both.
// m_completed is left alone, so a restarted pit does not complete a second time.
void ViperPitSurface::Restart()
{
    m_stage = MechanismStage::Idle;
    m_ballStage = 0;
    m_pendingPoint = 0;
    m_skipped = false;
    for (ViperPitItem& item : m_items)
        if (item.loop_sound) {
            item.loop_sound->Stop();
            item.loop_sound.reset();
        }
    ResetAnimations();
    m_layerMoving.clear();
    m_layerPlaced.clear();
    m_layerFixed.clear();
    m_hoveredItem = nullptr;
    // Every part back to its first state with nothing under it, so that the
    // saved parts are laid again from nothing and the water follows them.
    for (Placement& p : m_placements) {
        p.occupied = false;
        p.pipe_size = PipeSize::None;
    }
    for (ViperPitItem& item : m_items) {
        // Assigned directly and not through SetItemState, which would run the unplace callbacks
        // and move the water for parts that are merely being reset.
        item.state = item.initial_state;
        item.current_placement = nullptr;
        item.current_set = nullptr;
    }
    // With all pipes cleared the walk ends at once at kEntry, so the water starts at point 1.
    // Without placements SetPoint would fail to find its spouts.
    if (!m_placements.empty())
        SetPoint(int32_t(GetCurrentActiveSpout()));
    // The begin code runs before the saved parts are laid, so the correct placement callbacks run
    // by RestoreItems come after it. The placements are updated last, when it is known which are
    // occupied.
    RunCode(m_beginCode);
    RestoreItems();
    UpdatePlacements();
}

void ViperPitSurface::Activate()
{
    MiniGameSurface::Activate();
    // From here on the Lua names reach this surface, the one that is now shown.
    BindLuaNames();
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow("JBShardCounterVisibility");
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetJewelCounterVisible(true);
        hud->UpdateHudCoinsCounter(true, false, true);
        hud->UpdateHintButton(true);
        // No skip: the player leaves an unfinished pit by Back.
        hud->SetResetButtonVisible(false);
        hud->SetSkipButtonVisible(false);
        hud->SetSceneInteractionFlag(true);
    }
}

// Lays the parts that have a correct placement on the first one and leaves the pit in the Running
// stage. A second call returns at once, because the stage is no longer Idle. m_skipped is kept for
// MechanismSucceeded, which passes it on to Complete.
void ViperPitSurface::Skip()
{
    if (m_stage != MechanismStage::Idle)
        return;
    MiniGameSurface::Skip();
    m_skipped = true;
    ResetAnimations();
    RunCode(m_skipCallback);
    // The fixed layer is not cleared: parts already placed definitely stay in it, and SetItemState
    // files the others there.
    m_layerMoving.clear();
    m_layerPlaced.clear();
    // A part's inventory item is marked as used even when the part has no correct placement and is
    // therefore not laid.
    for (ViperPitItem& item : m_items) {
        if (item.inventory_item.IsNotEmpty())
            m_scene->MarkUsedBySkip(item.inventory_item);
        if (item.correct_placement.empty())
            continue;
        Placement& target = *item.correct_placement.front().placement;
        SnapToPlacement(item, target);
        // The record is written as for a part placed by hand, so that RestoreItems lays it again
        // on a later visit; SaveIfDirty follows after the loop.
        ViperPitItemPersistentState& saved = SavedState(item.name);
        saved.state = ViperPitItemPersistentState::kPlaced;
        saved.placement = target.name;
        SetItemState(item, ItemState::PlacedDefinitely);
    }
    // The initial code runs only if the stage is still Idle after the callbacks above.
    if (m_stage == MechanismStage::Idle) {
        StopHover();
        RunCode(m_initialCode);
        m_stage = MechanismStage::Running;
    }
    GetStore().SaveIfDirty();
}

// A skipped run completes here, at most once. The flag also makes a later MechanismSucceeded
// return at once. For a run that was not skipped nothing is done here, as MechanismSucceeded
// completes it.
bool ViperPitSurface::OnSolved(bool skipped)
{
    if (skipped) {
        if (!m_completed) {
            m_completed = true;
            Complete(true);
        }
        m_stage = MechanismStage::Solved;
    }
    return true;
}

void ViperPitSurface::MechanismSucceeded()
{
    // One completion per surface; a skipped run earns no jewels.
    if (m_completed)
        return;
    // Set before any callback runs, so that a script calling RepickableMechanismSucceeded from
    // within the succeeded code does not complete the pit again.
    m_completed = true;
    if (StatisticsManager* statistics = GetStatisticsManager())
        statistics->GetCurrentActStatistics().AddItemCount(kSolvedMechanismStatistic);
    PlaySoundFromDatabase("puzzle_done", 1.0f, false, 0, 0);
    m_scene->SpawnParticles(kCompleteParticles, kCompleteX, kCompleteY, kCompleteParticlesMs,
                            kCompleteParticlesMs);
    RunCode(m_succeededCallback);
    Complete(m_skipped);
}

// ---- placing and picking ----

bool ViperPitSurface::TryUseHeldItem(const str& held, const TPoint& point)
{
    // The result tells OnMouseDown whether the held thing was a part of this pit, not whether it
    // was placed: a refused part gives true as well, and the click goes no further.
    ViperPitItem* item = FindByInventoryItem(m_items, held);
    if (item == nullptr)
        return false;
    item->drop_position = TVec2(float(point.x), float(point.y));
    if (TryPlaceItem(*item)) {
        // With placement action 2 the part does not stay: SnapToPlacement leaves the spot free,
        // and the part goes back to NotOnBoard without its inventory item being marked as used.
        if (item->placement_action == 2)
            SetItemState(*item, ItemState::NotOnBoard);
        else
            m_scene->SetState(held, kItemUsed);
        return true;
    }
    // The part found no spot or was refused, so it leaves the moving layer and goes back to the
    // inventory.
    m_layerMoving.remove(item->current_set);
    m_scene->ReturnHeldItem();
    m_scene->SetState(held, kItemInInventory);
    return true;
}

bool ViperPitSurface::CanDropOn(const ViperPitItem& item, const PlacementEntry& entry) const
{
    const TPoint point(int(item.drop_position.x), int(item.drop_position.y));
    // The spot must be hit and also be enabled, a flag that UpdateEnabled computed earlier; after
    // a change to an occupied spot or a condition, UpdatePlacements has to run before the next
    // drop.
    return PartHit(entry.placement->set, point) && entry.placement->enabled;
}

bool ViperPitSurface::TryPlaceItem(ViperPitItem& item)
{
    Placement* chosen = nullptr;
    // The first free spot in the order of the table wins when several lie under the point.
    for (const PlacementEntry& entry : item.placable_on)
        if (!entry.placement->occupied && CanDropOn(item, entry)) {
            chosen = entry.placement;
            break;
        }
    if (chosen == nullptr)
        return false;
    Placement& p = *chosen;
    SnapToPlacement(item, p);
    const bool correct = item.IsCorrectOn(&p);
    // Holds the spot's name while the placement callbacks run; it is emptied on refusal below or
    // at the end of PlaceItem.
    m_currentPlacementName = p.name;
    // A wrong spot is refused only when the part allows nothing but correct ones. Otherwise the
    // part stays there as Placed, and the incorrect placement callback does not run.
    if (!correct && item.allow_only_correct_placement) {
        RunCode(item.incorrect_placement_callback);
        m_scene->SetState(p.item, kPlacementRefused);
        m_scene->SetInteresting(p.item, false);
        p.occupied = false;
        m_currentPlacementName = str();
        return false;
    }
    // Taken before the pipe is entered: afterwards the walk would already pass through this spot,
    // and the test below could not tell that the water came out of it.
    const uint32_t previous = GetCurrentActiveSpout();
    p.pipe_size = item.size;
    if (PlacementForPoint(int32_t(previous)) == &p) {
        // The water came out of this very spout: off now, at the new end of
        // the line after the pause.
        SetPoint(kNoWater);
        // The new end is worked out now and poured later by OnSequencerFinished. For example, with
        // the water at point 1 and a new pipe there leading to 2, previous is 1, the water goes
        // off, and 2 is lit after the pause. A pipe laid away from the active spout leaves the
        // water as it is.
        m_pendingPoint = int32_t(GetCurrentActiveSpout());
        RestartSpoutPause();
    }
    ViperPitItemPersistentState& saved = SavedState(item.name);
    saved.state = ViperPitItemPersistentState::kPlaced;
    saved.placement = p.name;
    PlaceItem(item, correct);
    PlayItemActionSound(item.name, "place");
    UpdatePlacements();
    m_scene->SwitchCursorToDefault();
    return true;
}

// Chooses the set the part shows on this spot, positions it and marks the spot as taken. A part
// that is already there is left alone. The spot's set needs a first picture for action 0, and the
// part's own set needs one for action 1.
void ViperPitSurface::SnapToPlacement(ViperPitItem& item, Placement& p)
{
    if (item.current_placement == &p)
        return;
    auto special = item.special_sets.find(p.name);
    item.current_set = special != item.special_sets.end() ? special->second : item.basic_set;
    if (item.placement_action == 0) {
        const VisualItem* picture = p.set->GetItem(0);
        const Image* image = picture->GetImage();
        // The part is moved so that its pivot meets the point where the spot is drawn: a picture
        // at (300, 200) with offset (5, 0) and a pivot of (10, 20) give (295, 180).
        const TVec2 drawn =
            image != nullptr ? image->GetPosition() + image->GetOffset() : picture->GetCenter();
        item.current_set->SetPosition(drawn - item.pivot);
    } else if (item.placement_action == 1) {
        // Action 1 takes the position from the part's own picture, which is drawn in its place
        // already.
        const VisualItem* own = item.current_set->GetItem(0);
        const Image* image = own->GetImage();
        item.current_set->SetPosition(image != nullptr ? image->GetPosition() : own->GetCenter());
    } else {
        // Other actions stop before the spot is occupied, so the part has its set chosen but is
        // tied to no placement.
        return;
    }
    item.current_placement = &p;
    p.occupied = true;
    m_scene->SetState(p.item, kPlacementTaken);
}

// Gives the part its state and then runs the correct placement callback, which therefore sees the
// part already placed. RestoreItems comes here too, so that callback also runs when a saved pit is
// rebuilt and has to bear the repetition.
void ViperPitSurface::PlaceItem(ViperPitItem& item, bool correct)
{
    if (correct) {
        SetItemState(item, item.snap_definitely_when_correctly_placed ? ItemState::PlacedDefinitely
                                                                      : ItemState::Placed);
        RunCode(item.correct_placement_callback);
    } else {
        SetItemState(item, ItemState::Placed);
    }
    m_currentPlacementName = str();
}

// Gives the list that draws and picks parts of this state; null for NotOnBoard, as such parts are
// not drawn.
std::list<VisualItemSet*>* ViperPitSurface::LayerOf(ItemState state)
{
    switch (state) {
    case ItemState::Loose:
        return &m_layerMoving;
    case ItemState::Placed:
        return &m_layerPlaced;
    case ItemState::PlacedDefinitely:
        return &m_layerFixed;
    case ItemState::NotOnBoard:
        break;
    }
    return nullptr;
}

void ViperPitSurface::SetItemState(ViperPitItem& item, ItemState state)
{
    if (item.state != state) {
        // The old layer is looked up from item.state, so this has to come before ApplyState
        // overwrites it.
        if (std::list<VisualItemSet*>* old = LayerOf(item.state))
            old->remove(item.current_set);
        ApplyState(item, state);
        // A part that was Placed has just been taken off its spot by ApplyState, so it is laid
        // again on its first correct placement. For a part still tied to that spot the call
        // returns at once.
        if (state == ItemState::PlacedDefinitely && !item.correct_placement.empty())
            SnapToPlacement(item, *item.correct_placement.front().placement);
    }
    // Filed in the state's layer once, also when the state stays: a part
    // restored into the state it had still has to be drawn.
    std::list<VisualItemSet*>* layer = LayerOf(state);
    // The search keeps a set from being listed twice, which would draw it twice. A part without a
    // current set is not filed, so the layers hold no null.
    if (layer != nullptr && item.current_set != nullptr &&
        std::find(layer->begin(), layer->end(), item.current_set) == layer->end())
        layer->push_back(item.current_set);
}

void ViperPitSurface::ApplyState(ViperPitItem& item, ItemState state)
{
    // Worked out first, because the next line overwrites the old state.
    const bool leavingPlaced = item.state == ItemState::Placed && state != ItemState::Placed;
    item.state = state;
    if (item.current_set != nullptr && state != ItemState::NotOnBoard)
        item.current_set->SetTint(state == ItemState::Loose ? kLooseTint : kPlacedTint);
    // Only a part that leaves Placed frees its spot here; one that was Loose or PlacedDefinitely
    // keeps its link to the placement.
    if (!leavingPlaced)
        return;
    if (item.current_placement != nullptr) {
        item.current_placement->occupied = false;
        item.current_placement->pipe_size = PipeSize::None;
        item.current_placement = nullptr;
    }
    // The water follows after the pipe size is cleared, since the walk reads it. Taking the pipe
    // off the spout of point 1 brings the water back to point 1, whatever lies further on. The
    // unplace callback then finds the water already moved.
    SetPoint(int32_t(GetCurrentActiveSpout()));
    RunCode(item.unplace_callback);
}

bool ViperPitSurface::TryRepickPart(VisualItemSet* set, const TPoint& point)
{
    if (!PartHit(set, point))
        return false;
    StopHover();
    ViperPitItem& item = FindItemBySet(set);
    // Any pick action but 0 leaves the part where it is, yet the click counts as used.
    if (item.pick_action != 0) {
        UpdatePlacements();
        return true;
    }
    SetItemState(item, ItemState::NotOnBoard);
    // A part that was Placed has already lost its placement in ApplyState, and its spot is marked
    // free by UpdatePlacements below. This branch serves a part still linked to one.
    if (item.current_placement != nullptr) {
        item.current_placement->pipe_size = PipeSize::None;
        m_scene->SetState(item.current_placement->item, kPlacementFree);
    }
    m_scene->SetState(item.inventory_item, kItemInInventory);
    m_scene->SetState(item.inventory_item, kItemRepicked);
    PlayItemActionSound(item.name, "attach");
    // An empty record replaces the saved placement, so the part is not laid again on the next
    // visit.
    SavedState(item.name) = ViperPitItemPersistentState();
    UpdatePlacements();
    return true;
}

void ViperPitSurface::UpdateEnabled(Placement& p)
{
    // A spot whose condition is not met is reported as taken, just like an occupied one.
    p.enabled = !p.occupied && ConditionEvaluator::IsMet(p.condition);
    m_scene->SetState(p.item, p.enabled ? kPlacementFree : kPlacementTaken);
    m_scene->SetInteresting(p.item, false);
}

void ViperPitSurface::UpdatePlacements()
{
    for (Placement& p : m_placements)
        UpdateEnabled(p);
}

// Lays the saved parts again without sound or cursor change. Without any saved state it returns
// early and leaves the water where Restart put it.
void ViperPitSurface::RestoreItems()
{
    if (SavedStateCount() == 0)
        return;
    for (ViperPitItem& item : m_items) {
        const ViperPitItemPersistentState* saved = FindSavedState(item.name);
        if (saved == nullptr || saved->state != ViperPitItemPersistentState::kPlaced)
            continue;
        Placement* p = nullptr;
        // The search does not stop at the first match: of two placements with the same name, the
        // last would be used.
        for (Placement& each : m_placements)
            if (each.name == saved->placement)
                p = &each;
        // A saved name that the level no longer has is skipped with a warning, so that an old save
        // can still be opened.
        if (p == nullptr) {
            Warn(Format("%s: the saved placement %s of %s is gone; skipped", GetName(), saved->placement,
                        item.name));
            continue;
        }
        // The pipe size is set here because SnapToPlacement marks the spot as occupied but does
        // not enter the pipe.
        p->pipe_size = item.size;
        item.drop_position = p->set->GetCenter();
        SnapToPlacement(item, *p);
        // Only a part that lies where it belongs counts as correct again.
        PlaceItem(item, item.IsCorrectOn(p));
    }
    // Done after the loop, from the complete line of pipes. If that line leads to the first ball,
    // SetPoint drops the ball again, because Restart has set the ball stage back to 0.
    SetPoint(int32_t(GetCurrentActiveSpout()));
}

void ViperPitSurface::StopHover()
{
    if (m_hoveredItem == nullptr)
        return;
    // Pausing and seeking to 0 brings the picture back to its first frame; pausing alone would
    // freeze it in mid-movement. A part without an animation is merely forgotten.
    if (m_hoveredItem->hover_animation && m_hoveredItem->hover_animation->GetSequencer()) {
        m_hoveredItem->hover_animation->GetSequencer()->Pause();
        m_hoveredItem->hover_animation->GetSequencer()->Seek(0.0f);
    }
    m_hoveredItem = nullptr;
}

void ViperPitSurface::UpdateHover(const TPoint& point)
{
    VisualItemSet* hit = nullptr;
    // Only loose parts react to the mouse; the first one hit in list order counts.
    for (VisualItemSet* set : m_layerMoving)
        if (PartHit(set, point)) {
            hit = set;
            break;
        }
    if (hit == nullptr) {
        StopHover();
        return;
    }
    ViperPitItem& item = FindItemBySet(hit);
    // A move within the same part returns here, as restarting at each mouse move would keep the
    // animation at its beginning.
    if (&item == m_hoveredItem || !item.item_mouseover_anim)
        return;
    StopHover();
    m_hoveredItem = &item;
    if (item.hover_animation && item.hover_animation->GetSequencer())
        item.hover_animation->GetSequencer()->Restart();
}

// False when nothing is held and also when the held thing is not one of this pit's parts; part is
// null in both cases.
bool ViperPitSurface::HeldItemPart(ViperPitItem*& part)
{
    part = nullptr;
    const str held = m_scene->GetHeldItemName();
    if (held.IsEmpty())
        return false;
    for (ViperPitItem& item : m_items)
        if (item.inventory_item == held) {
            part = &item;
            return true;
        }
    return false;
}

// Shows the held part's special picture over a free spot under the mouse. It goes through the
// spots that have a special set, so other placements show nothing, and it hides the picture when
// the mouse is over none of them.
void ViperPitSurface::UpdatePlacementHover(const TPoint& point)
{
    ViperPitItem* item = nullptr;
    if (!HeldItemPart(item)) {
        HidePlacementHover();
        return;
    }
    bool found = false;
    for (const auto& [placement, set] : item->special_sets) {
        Placement& p = FindPlacement(placement);
        if (p.occupied || !PartHit(p.set, point))
            continue;
        found = true;
        // Compared with the name now shown, so the show animation is not started again at each
        // mouse move over the same spot.
        if (item->item_on_placement_mouseover_anim && m_hoverAnimName != set->GetName()) {
            HidePlacementHover();
            m_hoverAnimName = set->GetName();
            if (AnimationManager* animations = GetAnimationManager())
                animations->PatternHalfAnimShow(m_hoverAnimName);
        }
    }
    if (!found)
        HidePlacementHover();
}

void ViperPitSurface::HidePlacementHover()
{
    // An empty name means that no picture is shown; it is cleared below even without an animation
    // manager, which keeps the two in step.
    if (m_hoverAnimName.IsEmpty())
        return;
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimHide(m_hoverAnimName);
    m_hoverAnimName = str();
}

void ViperPitSurface::PlayItemActionSound(const str& item, const char* action)
{
    // For the part pipe_small and the action place the names are _pipe_small_place and
    // default_place.
    PlaySurfaceSound(GetName(), str("_") + item + "_" + action, str("default_") + action, kActionSoundVolume);
}

void ViperPitSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    // Once the pit is Running or Solved the hovers are no longer updated.
    if (m_stage != MechanismStage::Idle)
        return;
    UpdateHover(point);
    UpdatePlacementHover(point);
    handled = true;
}

void ViperPitSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    // m_busy drops clicks while a ball falls or while SetSpoutEnabled waits, so that the pipes do
    // not change before the water resumes.
    if (handled || m_busy)
        return;
    if (m_stage != MechanismStage::Idle) {
        VisualItemSurface::OnMouseDown(point, handled);
        return;
    }
    const str held = m_scene->GetHeldItemName();
    // A held part is tried before anything on the board, so a click that drops it cannot also pick
    // one up.
    if (held.IsNotEmpty() && TryUseHeldItem(held, point))
        return;
    VisualItemSurface::OnMouseDown(point, handled);
    // Copies: a pick changes the lists.
    for (const std::list<VisualItemSet*>& layer : {m_layerMoving, m_layerPlaced})
        for (VisualItemSet* set : layer)
            if (TryRepickPart(set, point)) {
                handled = true;
                return;
            }
    // Overrides what the base class answered: a click that hit no part counts as not handled.
    // Definitely placed parts are not in the two lists tried above, so they cannot be taken off.
    handled = false;
}

void ViperPitSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    // Parts already on the board are left out by the test, so that none is handed out a second
    // time.
    HandOutParts(key, *m_scene, m_items,
                 [](const ViperPitItem& item) { return item.state == ItemState::NotOnBoard; });
}

void ViperPitSurface::DrawLayer(const std::list<VisualItemSet*>& layer)
{
    // Drawn even when disabled, because the sets are fetched through HiddenSet and nothing here
    // enables them. The list order is the drawing order, so the part filed last lies on top.
    for (VisualItemSet* set : layer)
        if (VisualItem* item = set->GetItem(0))
            item->Draw(kPartDrawLayer, false, VisualItem::kDrawWhenDisabled);
}

void ViperPitSurface::OnMovingPartsLayerDraw()
{
    DrawLayer(m_layerMoving);
}

void ViperPitSurface::OnPlacedPartsLayerDraw()
{
    // The fixed parts come first and so lie beneath those that can still be taken off.
    DrawLayer(m_layerFixed);
    DrawLayer(m_layerPlaced);
}

// ---- the water ----

ViperPitSurface::Placement* ViperPitSurface::PlacementForPoint(int32_t point)
{
    // Only points 1, 2, 5, 6 and 7 have a spout. For any other point, such as a ball point or 0,
    // the result is null, which ends the walk in GetCurrentActiveSpout.
    for (const Spout& spout : kSpouts)
        if (spout.point == point)
            return &FindPlacement(spout.placement);
    return nullptr;
}

// Follows the pipes from kEntry to the first spout without one, or to a point that has no spout.
// With pipes leading from 1 to 2 and from 2 to 4, the result is 4 before the first ball has been
// set off; afterwards the walk goes on at 5, which is the result while that spout is empty.
uint32_t ViperPitSurface::GetCurrentActiveSpout()
{
    int32_t point = kEntry;
    std::set<int32_t> seen;
    for (;;) {
        if (point == kFirstBall) {
            // The first ball blocks the water until SetPoint has raised the ball stage.
            if (m_ballStage == 0)
                return uint32_t(point);
            point = kAfterFirstBall;
        }
        // Pipes that lead back to a spout already passed would turn forever:
        // the water stops there.
        if (!seen.insert(point).second) {
            Warn(Format("%s: the pipes lead the water back to point %d; it stops there", GetName(), point));
            return uint32_t(point);
        }
        const Placement* spout = PlacementForPoint(point);
        if (spout == nullptr || spout->pipe_size == PipeSize::None)
            return uint32_t(point);
        point = spout->PointThrough(spout->pipe_size);
    }
}

// Makes this the one point where water shows, switching the others off. Reaching a ball point for
// the first time also starts its ball and leaves the pit busy until a queued Lua call resumes the
// water. 0 matches no point and so turns everything off.
void ViperPitSurface::SetPoint(int32_t point)
{
    for (const Spout& spout : kSpouts)
        SetWaterActive(*PlacementForPoint(spout.point), point == spout.point);
    SetWaterPointActive(kWaterB.point, point);
    SetWaterPointActive(kWaterC.point, point);
    SetWaterPointActive(kWaterD.point, point);
    // The stage lets the ball fall once. The queued call names no point: when it runs, the stage
    // is 1, so the walk passes the ball and finds the spout beyond it.
    if (point == kFirstBall && m_ballStage == 0) {
        m_busy = true;
        EnableRequiredSet(kFirstSplash, true);
        m_scene->DelayHandleAnimation(kFirstBallAnimation, "restart", kBallDelayMs);
        m_scene->QueueDelayedLuaCallOn(kResumeWater, kBallDropMs, kSurface);
        m_ballStage = 1;
        m_scene->SetState(kFirstBallItem, kWaterOn);
    }
    SetWaterPointActive(kWaterF.point, point);
    // Counts only after the first ball. Here the next point is given outright, as no spout stands
    // between the second ball and the upper spouts. The success call is queued separately, so the
    // pit completes even though no pipe changes any more.
    if (point == kSecondBall && m_ballStage == 1) {
        m_busy = true;
        EnableRequiredSet(kFirstBallSet, false);
        EnableRequiredSet(kSecondBallSet, true);
        EnableRequiredSet(kSecondSplash, true);
        m_scene->DelayHandleAnimation(kSecondBallAnimation, "restart", kBallDelayMs);
        m_scene->QueueDelayedLuaCallOn(kResumeAtUpperSpouts, kBallDropMs, kSurface);
        m_scene->QueueDelayedLuaCallOn(kSucceeded, kSucceedMs, kSurface);
        m_ballStage = 2;
    }
    if (point == kUpperSpouts) {
        for (const char* name : kUpperWater) {
            EnableRequiredSet(name, true);
            m_scene->StartParticleGeneration(name);
        }
        SetLogicalItemActive(kUpperItem, true);
    } else {
        // Runs for any other point too, so moving the water elsewhere stops the upper spouts.
        for (const char* name : kUpperWater)
            m_scene->StopParticleGeneration(name);
        SetLogicalItemActive(kUpperItem, false);
    }
}

// Does nothing for a point without a water picture of its own. Both sets may be missing;
// SetParticleSetsActive passes over a null one.
void ViperPitSurface::SetWaterPointActive(int32_t point, int32_t shown)
{
    for (const WaterPoint& water : {kWaterB, kWaterC, kWaterD, kWaterF})
        if (water.point == point) {
            SetParticleSetsActive(GetItemManager()->GetSet(water.water, true),
                                  GetItemManager()->GetSet(water.circles, true), point == shown);
            SetLogicalItemActive(water.item, point == shown);
        }
}

void ViperPitSurface::EnableRequiredSet(const char* name, bool enabled)
{
    VisualItemSet* set = GetItemManager()->GetSet(name, true);
    // Despite the name, a missing set is no fatal error: the ball and the water go on without that
    // picture.
    if (set == nullptr) {
        Warn(Format("%s: the set %s is missing; skipped", GetName(), str(name)));
        return;
    }
    set->SetEnabled(enabled);
}

void ViperPitSurface::SetWaterActive(Placement& placement, bool on)
{
    placement.water_active = on;
    SetParticleSetsActive(placement.raising_water_particle, placement.water_circles_particle, on);
    if (placement.looped_sound_item.IsNotEmpty())
        SetLogicalItemActive(placement.looped_sound_item, on);
}

void ViperPitSurface::SetParticleSetsActive(VisualItemSet* water, VisualItemSet* circles, bool on)
{
    for (VisualItemSet* set : {water, circles}) {
        if (set == nullptr)
            continue;
        if (on) {
            // Enabled first, because HideStillPictures may have disabled the set and its picture
            // would otherwise stay hidden.
            set->SetEnabled(true);
            m_scene->StartParticleGeneration(set->GetName());
        } else if (const VisualItem* first = set->GetItem(0);
                   first != nullptr && first->GetParticleSystem() != nullptr) {
            // The set stays shown so that the particles out fade.
            m_scene->StopParticleGeneration(set->GetName());
        } else {
            // A plain picture of water has nothing to fade: left shown, it
            // would still pour where the water has gone on.
            set->SetEnabled(false);
        }
    }
}

void ViperPitSurface::SetLogicalItemActive(const str& item, bool on)
{
    const int wanted = on ? kWaterOn : kWaterOff;
    // SetPoint goes over all the points at each change, so without this test items that keep their
    // state would have it set again and again.
    if (m_scene->GetState(item) != wanted)
        m_scene->SetState(item, wanted);
}

// Switches the pair of sets with this ending: B means WaterB and CirclesB. Turning on waits for
// the spout pause, and clicks are blocked until OnSequencerFinished; turning off takes effect at
// once and passes over missing sets.
void ViperPitSurface::SetSpoutEnabled(str suffix, bool on)
{
    const str water = str("Water") + suffix;
    const str circles = str("Circles") + suffix;
    if (on) {
        m_scene->DelaySetSetEnabled(water, kSurface, true, int(kSpoutPauseMs));
        m_scene->DelaySetSetEnabled(circles, kSurface, true, int(kSpoutPauseMs));
        m_busy = true;
        RestartSpoutPause();
        return;
    }
    for (const str& name : {water, circles})
        if (VisualItemSet* set = GetItemManager()->GetSet(name, true))
            set->SetEnabled(false);
}

// Starts the pause from the beginning, so a second request during it puts the water off further.
void ViperPitSurface::RestartSpoutPause()
{
    if (m_sequencer)
        m_sequencer->Restart();
}

void ViperPitSurface::OnSequencerFinished(std::shared_ptr<Sequencer>)
{
    // Cleared before SetPoint, which sets it again if the pending point starts a ball. The point
    // is the one TryPlaceItem stored, not a new walk along the pipes.
    m_busy = false;
    SetPoint(m_pendingPoint);
}

// The way back from a ball's fall, reached by the queued Lua calls. As above, the order matters:
// clearing the flag after SetPoint would undo the block set by a second ball.
void ViperPitSurface::ResumeWater(int32_t point)
{
    m_busy = false;
    SetPoint(point);
}

void ViperPitSurface::ResumeWaterAtActiveSpout()
{
    // The walk takes place when the call runs, not when it was queued, so it sees the ball stage
    // and the pipes as they are then.
    ResumeWater(int32_t(GetCurrentActiveSpout()));
}

} // namespace zandor_interactive
