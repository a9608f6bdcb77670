/*
 * Runs a puzzle in which the player lays inventory parts on placements and a scripted mechanism
 * then works with them. ReadLevel builds the placement and item records, and Restart brings them
 * to their starting state and puts saved parts back. A press with a held part goes through
 * TryUseHeldItem to TryPlaceItem, which settles target, saved state and callbacks. Scripts drive
 * the rest through the published Lua functions, which reach the puzzle that is bound at that
 * moment. The stage gates it all: parts are laid, and the mechanism started or skipped, just while
 * it is Idle.
 */
#include "game/minigames_difference/mechanical_puzzle_surface.h"

#include "game/minigames_difference/condition_evaluator.h"
#include "game/minigames_difference/mechanical_puzzle_names.h"
#include "game/minigames_difference/mechanism_scene.h"
#include "game/minigames_difference/placement_entry_reader.h"
#include "game/minigames_difference/surface_lua_caller.h"

#include "game/minigames_common/placement_kit.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/core/surface_lua_name.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;
using namespace mechanical_puzzle_names;

namespace {

constexpr float kPlaceVolume = 0.8f;
constexpr float kItemSoundVolume = 0.6f;
// The drop test must also find placements that are switched off, since CanDropOn explains to the
// player why such a target refuses the part.
constexpr uint8_t kDropHitFlags =
    VisualItem::kHitBoundsOnly | VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;
constexpr uint8_t kControllerHitFlags = VisualItem::kHitWhenDisabled | VisualItem::kHitWhenNotSelectable;

// Knows which puzzle the Lua functions act on. BoundFor and GetBound cast its owner straight to
// MechanicalPuzzleSurface, so no other type may ever be bound to it.
SurfaceLuaName g_luaNames;

const char* const kEmptyClickSound = "empty_click2";
// Lua text that is run later by name, so it must stay in step with the first entry of kLuaNames.
const char* const kFailedEffectEnd = "OnMechanismFailedEffectEnd()";
const char* const kRotationGuide = "RotationInProgress";

} // namespace

// The order is a contract: PublishLuaFunctions uses the index both to pick the name and as a
// template argument. A name put in the middle shifts those after it, and each of their
// registrations has to follow.
const char* const MechanicalPuzzleSurface::kLuaNames[19] = {
    "OnMechanismFailedEffectEnd",
    "StartMechanism",
    "MechanismReset",
    "MechanismFailed",
    "MechanismSucceeded",
    "IsMechanicalItemPlaced",
    "StartUsingItem",
    "StopUsingItem",
    "StopUsingAllItems",
    "UnplaceItem",
    "ResetAfterFail",
    "DefaultPlaceItem",
    "UpdatePlacements",
    "ChangeAngle",
    "SetBusy",
    "IsBusy",
    "IsFinished",
    "GetCurrentPlacement",
    "RotationInProgress",
};

namespace {
using M = MechanicalPuzzleSurface;
// Takes the result type first and then the argument types, which must match the method handed to
// Call.
template <class R, class... A> using Caller = SurfaceLuaCaller<M, R, A...>;
} // namespace

// Answers null, with a warning that names the Lua function, when no puzzle is bound. GetBound asks
// the same question silently.
MechanicalPuzzleSurface* MechanicalPuzzleSurface::BoundFor(const char* name)
{
    auto* puzzle = static_cast<MechanicalPuzzleSurface*>(g_luaNames.GetOwner());
    if (puzzle == nullptr)
        LogWarning("MECHANICAL PUZZLE", Format("%s: no mechanical puzzle is shown", name));
    return puzzle;
}

void MechanicalPuzzleSurface::PublishLuaFunctions()
{
    RegisterLuaFunction(kLuaNames[0], &Caller<void>::Call<&M::OnMechanismFailedEffectEnd, 0>);
    RegisterLuaFunction(kLuaNames[1], &Caller<void>::Call<&M::StartMechanism, 1>);
    RegisterLuaFunction(kLuaNames[2], &Caller<void>::Call<&M::MechanismReset, 2>);
    RegisterLuaFunction(kLuaNames[3], &Caller<void>::Call<&M::MechanismFailed, 3>);
    RegisterLuaFunction(kLuaNames[4], &Caller<void>::Call<&M::MechanismSucceeded, 4>);
    RegisterLuaFunction(kLuaNames[5], &Caller<bool, str>::Call<&M::IsMechanicalItemPlaced, 5>);
    RegisterLuaFunction(kLuaNames[6], &Caller<void, str>::Call<&M::StartUsingItem, 6>);
    RegisterLuaFunction(kLuaNames[7], &Caller<void, str>::Call<&M::StopUsingItem, 7>);
    RegisterLuaFunction(kLuaNames[8], &Caller<void>::Call<&M::StopUsingAllItems, 8>);
    RegisterLuaFunction(kLuaNames[9], &Caller<void, str, str>::Call<&M::UnplaceItem, 9>);
    RegisterLuaFunction(kLuaNames[10], &Caller<void>::Call<&M::ResetAfterFail, 10>);
    RegisterLuaFunction(kLuaNames[11], &Caller<void, str>::Call<&M::DefaultPlaceItem, 11>);
    RegisterLuaFunction(kLuaNames[12], &Caller<void>::Call<&M::UpdatePlacements, 12>);
    RegisterLuaFunction(kLuaNames[13], &Caller<void, int32_t>::Call<&M::ChangeAngle, 13>);
    RegisterLuaFunction(kLuaNames[14], &Caller<void, bool>::Call<&M::SetBusy, 14>);
    RegisterLuaFunction(kLuaNames[15], &Caller<bool>::Call<&M::IsBusy, 15>);
    RegisterLuaFunction(kLuaNames[16], &Caller<bool>::Call<&M::IsFinished, 16>);
    RegisterLuaFunction(kLuaNames[17], &Caller<str>::Call<&M::GetCurrentPlacement, 17>);
    RegisterLuaFunction(kLuaNames[18], &Caller<bool>::Call<&M::RotationInProgress, 18>);
}

void MechanicalPuzzleSurface::WithdrawLuaFunctions()
{
    for (const char* name : kLuaNames)
        UnregisterLuaFunction(name);
}

MechanicalPuzzleSurface* MechanicalPuzzleSurface::GetBound()
{
    return static_cast<MechanicalPuzzleSurface*>(g_luaNames.GetOwner());
}

MechanicalPuzzleSurface::MechanicalPuzzleSurface(const str& root)
    : MechanismPartsSurface(root, kKind, "Mechanical puzzle", g_luaNames, this)
{
    SetTypeName(kTypeName);
}

MechanicalPuzzleSurface::~MechanicalPuzzleSurface()
{
    // The item records hold the handles to their loops; once they are gone, nothing here could
    // stop a loop still playing.
    StopUsingAllItems();
}

// ---- configuration ----

void MechanicalPuzzleSurface::ReadLevel()
{
    TLuaTable* visit = GetVisitConfiguration();
    if (visit == nullptr)
        return;
    // Placements come before items because each item's placable_on and correct_placement entries
    // point into m_placements. For the same reason that container must not move its elements once
    // the items are read.
    ReadPlacements(*visit);
    ReadItems(*visit);
    ReadCodes(*visit);
    // Both StartMechanism and Skip run this code, so a level without it is refused at loading.
    if (m_initialCode.IsEmpty())
        FatalError("Initial code not defined");
}

VisualItemSet* MechanicalPuzzleSurface::ReadSet(TLuaTable& entry)
{
    const str name = entry.GetString("set", str());
    if (name.IsEmpty())
        FatalError("Can't read 'set' attribute in table");
    return HiddenSet(name);
}

void MechanicalPuzzleSurface::ReadPlacements(TLuaTable& visit)
{
    ReadRecords(visit, "placements", m_placements, [this](Placement& p, TLuaTable& entry) {
        p.item = entry.GetString("item", str());
        if (p.item.IsEmpty())
            FatalError("Can't read 'item' attribute in table");
        p.set = ReadSet(entry);
        p.condition = entry.GetString("condition", str());
        p.sparkling = entry.GetBool("sparkling", false);
    });
}

void MechanicalPuzzleSurface::ReadItems(TLuaTable& visit)
{
    ReadRecords(visit, "items", m_items, [this](MechanicalItem& item, TLuaTable& entry) {
        item.set = ReadSet(entry);
        // Taken while the part still lies where the scene put it. Dropping moves the set, and Skip
        // and in_place parts need the original spot later.
        item.home_position = item.set->GetItem(0)->GetCenter();
        item.inventory_item = entry.GetString("inventory_item", str());
        item.correct_placement_callback = entry.GetString("correct_placement_callback", str());
        item.incorrect_placement_callback = entry.GetString("incorrect_placement_callback", str());
        item.defaultly_placed = entry.GetBool("defaultly_placed", false);
        item.in_place = entry.GetBool("in_place", false);
        item.do_not_place = entry.GetBool("do_not_place", false);
        // True unless the script says otherwise: a part that is refused then goes back to the
        // inventory.
        item.back_to_inventory = entry.GetBool("back_to_inventory", true);
        ReadEntries(entry, "placable_on", m_placements, item.placable_on);
        ReadEntries(entry, "correct_placement", m_placements, item.correct_placement);
    });
}

MechanicalPuzzleSurface::Placement& MechanicalPuzzleSurface::FindPlacement(const str& name)
{
    return FindRequired(m_placements, name, "Placement");
}

MechanicalPuzzleSurface::MechanicalItem* MechanicalPuzzleSurface::FindItem(const str& name)
{
    return FindNamed(m_items, name);
}

// ---- life cycle ----

void MechanicalPuzzleSurface::BuildVisuals()
{
    LoadConfigurationAndStore();
    // Restart pauses and rewinds the sequencer and restores saved parts, so the store, the records
    // and the sequencer have to exist before it runs.
    StartSequencer(kTurnMs);
    Restart();
}

// Clears the state in memory and rebuilds it from the configuration and the saved records. The
// records themselves are not erased, so parts the player has laid come back.
void MechanicalPuzzleSurface::Restart()
{
    m_currentPlacementName = str();
    m_stage = MechanismStage::Idle;
    m_busy = false;
    m_dial.Reset();
    if (m_sequencer) {
        // Stopping a turn half way also makes RotationInProgress false again.
        m_sequencer->Pause();
        m_sequencer->Seek(0.0f);
    }
    for (MechanicalItem& item : m_items) {
        item.placed = false;
        item.current_placement = nullptr;
    }
    for (Placement& p : m_placements)
        p.occupied = false, p.enabled = false;
    StopUsingAllItems();
    ResetAnimations();
    // RestoreItems lays saved parts through TryPlaceItem, which accepts enabled placements only,
    // and the loop above has just disabled them. The second update takes in the placements that
    // are occupied by then.
    UpdatePlacements();
    RestoreItems();
    UpdatePlacements();
    // Runs last so that the script finds the restored parts in place.
    RunCode(m_beginCode);
}

void MechanicalPuzzleSurface::Activate()
{
    MiniGameSurface::Activate();
    // From here on the Lua functions act on this puzzle.
    BindLuaNames();
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    AnimationManager* animations = GetAnimationManager();
    if (hud) {
        if (GetName() == kDigSite) {
            hud->SetResetButtonVisible(false);
            GameStateStore* state = GetGameStateStore();
            // In this scene the skip button shows until the game is complete, and also when there
            // is no state store to ask.
            hud->SetSkipButtonVisible(state == nullptr || !state->IsGameComplete());
        } else {
            hud->SetJewelCounterVisible(true);
            if (animations != nullptr)
                animations->PatternHalfAnimShow("JBShardCounterVisibility");
            hud->UpdateHudCoinsCounter(true, false, true);
            hud->UpdateHintButton(true);
            // No skip: the player leaves an unsolved mechanism by Back.
            hud->SetResetButtonVisible(false);
            hud->SetSkipButtonVisible(false);
        }
        hud->SetSceneInteractionFlag(true);
    }
    PauseLoopSounds(false);
}

void MechanicalPuzzleSurface::Deactivate()
{
    GameplaySurface::Deactivate();
    // Loops are silenced rather than stopped, so Activate can make the same ones heard again.
    PauseLoopSounds(true);
}

void MechanicalPuzzleSurface::Skip()
{
    // A mechanism that runs or is solved cannot be skipped.
    if (m_stage != MechanismStage::Idle)
        return;
    MiniGameSurface::Skip();
    ResetAnimations();
    RunCode(m_skipCallback);
    for (MechanicalItem& item : m_items) {
        if (item.inventory_item.IsNotEmpty())
            m_scene->MarkUsedBySkip(item.inventory_item);
        // Parts without a correct placement count as placed too, so a script that asks about them
        // gets the same answer as for the others.
        item.placed = true;
        if (!item.do_not_place)
            item.set->SetEnabled(true);
        if (item.correct_placement.empty())
            continue;
        Placement* target = item.correct_placement.front().placement;
        // A do_not_place part is used up without being shown lying there, so nothing is saved that
        // a reload would restore.
        if (!item.do_not_place) {
            ItemPersistentState& saved = SavedState(item.name);
            saved.state = ItemPersistentState::kPlaced;
            saved.placement = target->name;
        }
        MoveCentreTo(item, item.home_position);
        item.current_placement = target;
    }
    // Asked again because the skip callback may have started the mechanism itself; the initial
    // code must not run a second time.
    if (m_stage == MechanismStage::Idle) {
        RunCode(m_initialCode);
        m_stage = MechanismStage::Running;
    }
    GetStore().SaveIfDirty();
}

bool MechanicalPuzzleSurface::OnSolved(bool skipped)
{
    // The completion pays and runs the end text once.
    if (m_stage != MechanismStage::Solved) {
        Complete(skipped);
        m_stage = MechanismStage::Solved;
    }
    return true;
}

// ---- placing ----

void MechanicalPuzzleSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled)
        return;
    // While the mechanism works, or on a dial control, the press goes to the scene's own items
    // even if a part is held.
    if (m_stage != MechanismStage::Idle || PressOnDialControl(point)) {
        VisualItemSurface::OnMouseDown(point, handled);
        return;
    }
    const str held = m_scene->GetHeldItemName();
    // A held thing that is no part of this puzzle falls through to the ordinary press below.
    if (held.IsNotEmpty() && TryUseHeldItem(held, point))
        return;
    VisualItemSurface::OnMouseDown(point, handled);
    if (!handled)
        PlaySoundFromDatabase(kEmptyClickSound, 1.0f, false, 0, 100);
}

bool MechanicalPuzzleSurface::PressOnDialControl(const TPoint& point) const
{
    // The controls belong to one scene; elsewhere a press is never taken for one.
    if (GetName() != kCastle)
        return false;
    for (const char* name : {kController1, kController2}) {
        VisualItemSet* set = GetItemManager()->GetSet(name, true);
        if (set != nullptr && set->HitTest(point, kControllerHitFlags))
            return true;
    }
    return false;
}

// Returns true when the held thing is a part of this puzzle, whether or not it could be laid;
// false leaves the press to others.
bool MechanicalPuzzleSurface::TryUseHeldItem(const str& held, const TPoint& point)
{
    MechanicalItem* item = FindByInventoryItem(m_items, held);
    if (item == nullptr)
        return false;
    // The part must be under the pointer before the attempt, because CanDropOn tests the part's
    // centre and not the mouse position.
    MoveCentreTo(*item, TVec2(float(point.x), float(point.y)));
    if (TryPlaceItem(*item, true))
        m_scene->SetState(held, item->do_not_place ? kItemUsedUnplaced : kItemUsed);
    else if (item->back_to_inventory)
        m_scene->ReturnHeldItem();
    return true;
}

// Tells whether the part's centre lies on a free, enabled placement. It is more than a question: a
// disabled target that is hit may show a guide. Occupied placements and misses stay silent.
bool MechanicalPuzzleSurface::CanDropOn(MechanicalItem& item, const PlacementEntry& entry)
{
    Placement& p = *entry.placement;
    if (p.occupied)
        return false;
    const TVec2 centre = item.set->GetItem(0)->GetCenter();
    if (!p.set->GetItem(0)->HitTest(TPoint(int(centre.x), int(centre.y)), kDropHitFlags))
        return false;
    if (p.enabled)
        return true;
    // During a turn the guide speaks of the rotation instead of the target. Otherwise its name
    // comes from the placement: one called "axle" asks for "axle_disabled".
    if (RotationInProgress())
        m_scene->ShowGuide(kRotationGuide);
    else if (!(GetName() == kCastle && p.name == kSandClockTarget &&
               m_scene->GetState(kStoryItem) == kSilentSandClockStage))
        m_scene->ShowGuide(p.name + "_disabled");
    return false;
}

// Lays the part on the first placement in placable_on that accepts it, so the order of that list
// decides between overlapping targets. Returns true for a correct placement only; an accepted but
// wrong one is undone and returns false. Restoring passes false for runCallbacks so that scripts
// do not run again for parts laid earlier.
bool MechanicalPuzzleSurface::TryPlaceItem(MechanicalItem& item, bool runCallbacks)
{
    const PlacementEntry* chosen = nullptr;
    for (const PlacementEntry& entry : item.placable_on)
        if (CanDropOn(item, entry)) {
            chosen = &entry;
            break;
        }
    if (chosen == nullptr)
        return false;
    Placement& p = *chosen->placement;
    SnapToPlacement(item, *chosen);
    bool correct = false;
    for (const PlacementEntry& entry : item.correct_placement)
        correct = correct || entry.placement == &p;
    // Set for as long as a callback may ask GetCurrentPlacement. PlaceItem clears it on the
    // correct path, the end of this method on the wrong one.
    m_currentPlacementName = p.name;
    if (correct) {
        if (!item.do_not_place) {
            // Saved before the callback runs. If that script calls UnplaceItem, its clearing of
            // the record comes later and stands; saving afterwards would bring the part back as
            // placed.
            ItemPersistentState& saved = SavedState(item.name);
            saved.state = ItemPersistentState::kPlaced;
            saved.placement = p.name;
        }
        PlaceItem(item, runCallbacks);
        UpdatePlacements();
        m_scene->SwitchCursorToDefault();
        return true;
    }
    if (runCallbacks)
        RunCode(item.incorrect_placement_callback);
    m_scene->SetState(p.item, kTargetRefused);
    m_scene->SetInteresting(p.item, false);
    // Frees the target that SnapToPlacement claimed, so the next part can be tried on it.
    p.occupied = false;
    m_currentPlacementName = str();
    return false;
}

// Moves the part and claims the target, but does not mark the part as placed, show it or save it.
// An in_place part goes to its home position, any other to the centre of the target.
void MechanicalPuzzleSurface::SnapToPlacement(MechanicalItem& item, const PlacementEntry& entry)
{
    Placement& p = *entry.placement;
    MoveCentreTo(item, item.in_place ? item.home_position : p.set->GetItem(0)->GetCenter());
    item.current_placement = &p;
    p.occupied = true;
    if (!item.do_not_place)
        m_scene->SetState(p.item, kTargetUnavailable);
}

void MechanicalPuzzleSurface::PlaceItem(MechanicalItem& item, bool runCallbacks)
{
    // Set before the callback, so a script that asks IsMechanicalItemPlaced for this part gets
    // true.
    item.placed = true;
    if (!item.do_not_place)
        item.set->SetEnabled(true);
    if (runCallbacks)
        RunCode(item.correct_placement_callback);
    m_currentPlacementName = str();
    // The sound is the part's own, for example "_gear_place" for a part named "gear", with a
    // shared default beside it.
    PlaySurfaceSound(GetName(), str("_") + item.name + "_place", "default_place", kPlaceVolume);
}

void MechanicalPuzzleSurface::UpdateEnabled(Placement& p)
{
    // An occupied placement is never enabled, and its condition is not evaluated at all.
    if (p.occupied)
        p.enabled = false;
    else
        p.enabled = ConditionEvaluator::IsMet(p.condition);
    m_scene->SetState(p.item, p.enabled ? kTargetAvailable : kTargetUnavailable);
    m_scene->SetInteresting(p.item, p.enabled && p.sparkling);
}

// A condition may depend on other parts, so one change means going through every placement again.
void MechanicalPuzzleSurface::UpdatePlacements()
{
    for (Placement& p : m_placements)
        UpdateEnabled(p);
}

void MechanicalPuzzleSurface::UnplaceItem(str name, str placementItem)
{
    MechanicalItem* item = FindItem(name);
    if (item == nullptr)
        return;
    // A part that does not return to the inventory keeps its inventory state and its saved record;
    // the one named target gives it back regardless.
    const bool givesBack = item->back_to_inventory || placementItem == kGivesBackTarget;
    if (givesBack) {
        if (item->inventory_item.IsNotEmpty())
            m_scene->SetState(item->inventory_item, kItemInInventory);
        // The part is in the inventory again: a restart or a reload must
        // not show it placed as well. The key stays.
        if (ItemPersistentState* saved = FindSavedState(item->name))
            *saved = ItemPersistentState();
    }
    m_scene->SetState(placementItem, kTargetAvailable);
    m_scene->SetInteresting(placementItem, false);
    item->placed = false;
    if (!item->do_not_place)
        item->set->SetEnabled(false);
    // The placement is freed before the update below, which would otherwise treat it as occupied
    // and keep it disabled.
    if (item->current_placement != nullptr) {
        item->current_placement->occupied = false;
        item->current_placement = nullptr;
    }
    UpdatePlacements();
}

// Claims the first correct placement for the part without running callbacks. Unknown names and
// parts with no correct placement are ignored.
void MechanicalPuzzleSurface::DefaultPlaceItem(str name)
{
    MechanicalItem* item = FindItem(name);
    if (item != nullptr && !item->correct_placement.empty())
        SnapToPlacement(*item, item->correct_placement.front());
}

void MechanicalPuzzleSurface::RestoreItems()
{
    for (MechanicalItem& item : m_items) {
        // Parts placed by default do not consult the saved records at all.
        if (item.defaultly_placed) {
            item.placed = true;
            if (!item.do_not_place)
                item.set->SetEnabled(true);
            if (!item.correct_placement.empty())
                item.correct_placement.front().placement->occupied = true;
            continue;
        }
        // Looks the record up without creating one, so a part that was never laid adds no key to
        // the store.
        const ItemPersistentState* saved = FindSavedState(item.name);
        Placement* target = nullptr;
        if (saved != nullptr && saved->state == ItemPersistentState::kPlaced) {
            for (Placement& p : m_placements)
                if (p.name == saved->placement) {
                    target = &p;
                    break;
                }
            // The configuration no longer has the saved placement. The part is then treated as not
            // laid instead of ending the game.
            if (target == nullptr)
                LogWarning("MECHANICAL PUZZLE", Format("%s: the saved placement %s of %s is gone; skipped",
                                                       GetName(), saved->placement, item.name));
        }
        if (target != nullptr) {
            item.placed = true;
            if (!item.do_not_place)
                item.set->SetEnabled(true);
            // Brought onto the target first, since TryPlaceItem finds a placement by where the
            // part's centre lies.
            MoveCentreTo(item, target->set->GetCenter());
            TryPlaceItem(item, false);
            continue;
        }
        item.placed = false;
        if (!item.do_not_place)
            item.set->SetEnabled(false);
        if (item.current_placement != nullptr) {
            item.current_placement->occupied = false;
            item.current_placement = nullptr;
        }
    }
}

void MechanicalPuzzleSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    // The filter leaves out parts that are already laid.
    HandOutParts(key, *m_scene, m_items, [](const MechanicalItem& item) { return !item.placed; });
}

void MechanicalPuzzleSurface::MoveCentreTo(MechanicalItem& item, const TVec2& centre)
{
    item.set->SetPosition(centre);
}

// ---- the mechanism ----

void MechanicalPuzzleSurface::OnMechanismFailedEffectEnd()
{
    // Called by the script text that MechanismFailed queued. Back in the Idle stage, parts can be
    // laid again and the mechanism can be started.
    ResetAnimations();
    m_stage = MechanismStage::Idle;
}

void MechanicalPuzzleSurface::StartMechanism()
{
    // A start while the mechanism runs, or after it is solved, is ignored.
    if (m_stage != MechanismStage::Idle)
        return;
    RunCode(m_initialCode);
    m_stage = MechanismStage::Running;
}

void MechanicalPuzzleSurface::MechanismReset()
{
    Restart();
}

void MechanicalPuzzleSurface::MechanismFailed()
{
    // The stage stays as it is until the delayed call arrives, so no part can be laid during the
    // failure effect. The call goes through Lua by name and therefore reaches the puzzle bound at
    // that time.
    m_scene->QueueDelayedLuaCall(kFailedEffectEnd, kFailedEffectMs);
    RunCode(m_failedCallback);
}

void MechanicalPuzzleSurface::MechanismSucceeded()
{
    if (m_succeededOnce)
        return;
    // Set before the callback, so a script that reports success again changes nothing. Restart
    // does not clear it, which keeps the statistic at one count for this puzzle object.
    m_succeededOnce = true;
    if (StatisticsManager* statistics = GetStatisticsManager())
        statistics->GetCurrentActStatistics().AddItemCount(kSolvedMechanismStatistic);
    RunCode(m_succeededCallback);
}

bool MechanicalPuzzleSurface::IsMechanicalItemPlaced(str name)
{
    MechanicalItem* item = FindItem(name);
    // Asking for an unknown part is an error in the script, unlike in StartUsingItem and
    // StopUsingItem, which ignore such a name.
    if (item == nullptr)
        FatalError("Mechanical item not found");
    return item != nullptr && item->placed;
}

void MechanicalPuzzleSurface::StartUsingItem(str name)
{
    if (MechanicalItem* item = FindItem(name))
        PlayItemActionSounds(*item);
}

void MechanicalPuzzleSurface::StopUsingItem(str name)
{
    if (MechanicalItem* item = FindItem(name))
        StopItemLoopSound(*item);
}

void MechanicalPuzzleSurface::StopUsingAllItems()
{
    for (MechanicalItem& item : m_items)
        StopItemLoopSound(item);
}

// Ends a failure at once, without waiting for the delayed call, and also stops the loops of the
// parts in use.
void MechanicalPuzzleSurface::ResetAfterFail()
{
    m_stage = MechanismStage::Idle;
    StopUsingAllItems();
    ResetAnimations();
}

void MechanicalPuzzleSurface::PlayItemActionSounds(MechanicalItem& item)
{
    PlaySurfaceSound(GetName(), str("_") + item.name + "_action", "default_action", kItemSoundVolume);
    ExtendedSoundManager* sounds = GetExtendedSoundManager();
    // For a puzzle "mill" and a part "gear" the loop is "mill_gear_loop". It is optional: a part
    // without such a sound plays its action sound alone.
    const str loop = GetName() + "_" + item.name + "_loop";
    if (sounds != nullptr && sounds->HasSound(loop)) {
        // A second use replaces the loop; the first must not play on where
        // nothing can stop it.
        StopItemLoopSound(item);
        item.loop_sound = PlaySoundFromDatabase(loop, kItemSoundVolume, true, 0, 0);
    }
}

void MechanicalPuzzleSurface::StopItemLoopSound(MechanicalItem& item)
{
    if (!item.loop_sound)
        return;
    item.loop_sound->Stop();
    // Dropping the handle marks the part as having no loop, so later stops and pauses pass over
    // it.
    item.loop_sound.reset();
}

void MechanicalPuzzleSurface::PauseLoopSounds(bool paused)
{
    // The engine's playings cannot pause: a loop is held silent instead.
    for (MechanicalItem& item : m_items)
        if (item.loop_sound) {
            item.loop_sound->volume = paused ? 0.0f : kItemSoundVolume;
            item.loop_sound->PushVolume();
        }
}

// ---- the dial ----

bool MechanicalPuzzleSurface::RotationInProgress()
{
    // The sequencer runs just for a turn of the dial, so its running is the sign that one is under
    // way. Without a sequencer the answer is false.
    return m_sequencer && m_sequencer->IsRunning();
}

void MechanicalPuzzleSurface::ChangeAngle(int32_t step)
{
    if (!m_sequencer)
        return;
    if (VisualItemSet* dial = GetItemManager()->GetSet(kDialSet, true)) {
        // The picture turns against the sign of the step: a step of 30 is animated as -30. A scene
        // without the dial set still counts the turn below.
        m_dialAnimation = CreateTimedKeyAnimation(-float(step), kTurnKeyMs, TVec2(0.0f, 0.0f), m_sequencer);
        dial->AddAnimation(kAnimationRotation, m_dialAnimation);
    }
    m_sequencer->Restart();
    if (m_dialAnimation)
        m_dialAnimation->Update(false);
    // The angle is counted when the turn starts, so OnSequencerFinished already finds the new
    // total.
    m_dial.Turn(step);
}

void MechanicalPuzzleSurface::OnSequencerFinished(std::shared_ptr<Sequencer>)
{
    if (VisualItemSet* dial = GetItemManager()->GetSet(kDialSet, true)) {
        // Replaces the turning animation with a single one that holds the total angle, so that
        // turns do not pile up on the dial. At an angle of 150 it holds -150, the same sign rule
        // as in ChangeAngle.
        dial->RemoveAnimations(kAnimationRotation);
        dial->AddAnimation(kAnimationRotation,
                           CreateOneSecondKeyAnimation(-float(m_dial.GetAngle()), TVec2(0.0f, 0.0f),
                                                       CreateBasicSequencer(1000, true, true)));
    }
    // Secrets are tried when the dial has come to rest, not when a turn starts.
    m_dial.OpenSecrets(*m_scene);
}

bool MechanicalPuzzleSurface::IsFinished()
{
    return MechanismDial::IsFinished(*m_scene);
}

} // namespace zandor_interactive
