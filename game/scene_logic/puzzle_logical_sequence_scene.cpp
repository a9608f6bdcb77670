// The sequence's side of the game window: the input and surface events it
// hears, and the moves between screens.
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/paralax_area_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/script_helper.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/animation/animation_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/episode.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/surfaces/activity_stack.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <string>

namespace zandor_interactive {

using namespace QL50;

namespace {

using SurfacePtr = std::shared_ptr<BasicSurface>;
using EntryPtr = std::shared_ptr<InventoryEntry>;

// A click on one of these slots keeps the cursor the slot gave it.
constexpr const char* kKeepCursorSlot = "ag_baghdad_museum_box_zoomin_rg_slot";
// GoBack asks IsOfKind with this number, so a name from the history counts as a screen only when
// its item is of this kind.
constexpr int kSceneAreaKind = 3500;

// Without a flow manager, or with one that holds no episodes, the answer is None. The count is
// tested first because the current episode is asked for only when there is at least one.
Character::Type CurrentCharacter()
{
    GameFlowManager* flow = GetGameFlowManager();
    if (flow == nullptr || flow->GetEpisodeCount() == 0)
        return Character::None;
    return Character::Type(flow->GetCurrentEpisode().GetCharacter());
}

// The name is kept per character, so a switch made while another character plays does not touch
// this one's entry. Without a game state store nothing is recorded.
void RememberLastScene(const str& name)
{
    if (GameStateStore* store = GetGameStateStore())
        store->RememberLastScene(CurrentCharacter(), name);
}

// The holding time starts from this clock, so its length can only be measured against the same
// clock.
unsigned Now()
{
    return GetCurrentGameClock()->GetTime();
}

} // namespace

namespace {

using Self = PuzzleLogicalSequence;
// Subscribe or Unsubscribe.
using Wiring = Event& (*)(GeneralSubscriber*, Event&);

// The nine container events the sequence hears, made or removed as one.
void WireToContainer(Self* sequence, SurfaceContainer& container, Wiring wire)
{
    // Every call makes a fresh handler, for removing as well as for adding, so Unsubscribe has to
    // recognise the old one by its receiver and method and not by its address. The handler types
    // and methods must therefore stay the same in both directions, which sharing this one list
    // ensures.
    wire(new Parametric2Handler<Self, SurfacePtr, VisualItemSet*>(sequence, &Self::OnItemSetPressed),
         container.ItemHook0Event);
    wire(new SimpleHandler<Self>(sequence, &Self::OnMouseReleased), container.MouseUpEvent);
    wire(new Parametric2Handler<Self, SurfacePtr, VisualItemSet*>(sequence, &Self::OnItemSetEntered),
         container.ItemHook2Event);
    wire(new Parametric2Handler<Self, SurfacePtr, VisualItemSet*>(sequence, &Self::OnItemSetLeft),
         container.ItemHook4Event);
    wire(new ParametricHandler<Self, SurfacePtr>(sequence, &Self::OnSurfaceLoaded),
         container.SurfaceLoadedEvent);
    wire(new ParametricHandler<Self, str>(sequence, &Self::OnSurfaceDestroyed),
         container.SurfaceDestroyedEvent);
    wire(new ParametricHandler<Self, SurfacePtr>(sequence, &Self::OnSurfaceShown),
         container.SwitchCompletedEvent);
    wire(new ParametricHandler<Self, SurfacePtr>(sequence, &Self::OnSurfaceDeactivated),
         container.SurfaceDeactivatedEvent);
    wire(new Parametric2Handler<Self, const TPoint&, TPlatform::ExtendedMouseEvents>(
             sequence, &Self::OnExtendedMouseEvent),
         container.ExtendedMouseEvent);
}

} // namespace

void PuzzleLogicalSequence::SubscribeToGameWindow()
{
    SurfaceContainer* container = GetContainer();
    if (container == nullptr)
        return;
    WireToContainer(this, *container, &Subscribe);
    // Kept because the window may be unset or have another container by the time the handlers come
    // off, and they must come off the container they were put on.
    m_subscribedContainer = container;
    if (SceneHud* hud = FindSceneHud(*container, true))
        if (Event* clicked = hud->GetInventoryEntryClicked()) {
            Subscribe(new ParametricHandler<Self, const EntryPtr&>(this, &Self::OnInventoryEntryClicked),
                      *clicked);
            // Set only when the HUD really offered the event, so a null here later means there is
            // nothing to remove from the bar.
            m_subscribedHud = hud;
        }
}

void PuzzleLogicalSequence::UnsubscribeFromGameWindow()
{
    SurfaceContainer* container = m_subscribedContainer;
    // Cleared before the handlers are removed, so a second call finds null and returns at once.
    m_subscribedContainer = nullptr;
    if (container == nullptr)
        return;
    WireToContainer(this, *container, &Unsubscribe);
    // The HUD may outlive the sequence: the bar must not call a sequence
    // that is gone. Only while that very HUD is still in its slot.
    if (m_subscribedHud != nullptr && FindSceneHud(*container, true) == m_subscribedHud)
        if (Event* clicked = m_subscribedHud->GetInventoryEntryClicked())
            Unsubscribe(new ParametricHandler<Self, const EntryPtr&>(this, &Self::OnInventoryEntryClicked),
                        *clicked);
    m_subscribedHud = nullptr;
}

// A press takes one of three ways: dropped in silence while the screen is not ready, handled by
// the block, or answered with the empty click sound. Only the first leaves the mouse flag alone.
void PuzzleLogicalSequence::OnItemSetPressed(SurfacePtr, VisualItemSet* set)
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    // Between the start of a switch and its end m_sceneReady is false, so a quick second click
    // cannot act on a screen that is being left.
    if (block == nullptr || block->initialising || !m_sceneReady)
        return;
    // Set before the routing, so that code run by the click already sees the button as held.
    SetMouseHeld(true);
    if (block->RouteClick(set)) {
        // The name is searched for the slot's text and not compared whole, so a longer name that
        // contains it keeps its cursor too. A handled press without a set resets the cursor.
        if (set == nullptr || std::string(set->GetName().c_str()).find(kKeepCursorSlot) == std::string::npos)
            ResetCursorUnlessBlocked();
        if (set != nullptr)
            LogWarning("LO", Format("Clicked on %s", set->GetName()));
        return;
    }
    PlaySoundFromDatabase("empty_click2", 1.0f, false, 0, 100);
}

void PuzzleLogicalSequence::OnMouseReleased()
{
    SetMouseHeld(false);
}

// Both scene presses and inventory clicks come through here. Two presses without a release between
// them count as one hold: the second finds the flag set and leaves the start time as it was.
void PuzzleLogicalSequence::SetMouseHeld(bool held)
{
    ScriptHelper* helper = GetScriptHelper();
    if (helper == nullptr)
        return;
    // The holding time counts from the press that set the flag.
    if (held && !helper->mouseHeld)
        helper->mouseHoldStart = Now();
    // Assigned last, because the test above needs the old value to tell a new press from a
    // continued one.
    helper->mouseHeld = held;
}

void PuzzleLogicalSequence::OnItemSetEntered(SurfacePtr, VisualItemSet* set)
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (block == nullptr)
        return;
    // The scene and the zoom-in are both told of the same set, so each must cope with a set that
    // it does not hold.
    if (LogicalAreaItem* scene = block->GetOpenScene())
        scene->MouseEnter(set);
    if (LogicalAreaItem* zoomin = block->GetOpenZoomin())
        zoomin->MouseEnter(set);
}

void PuzzleLogicalSequence::OnItemSetLeft(SurfacePtr, VisualItemSet* set)
{
    // Done before the block is looked at, so the cursor is reset even when a zoom-in is open and
    // the scene is not told.
    ResetCursorUnlessBlocked();
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (block != nullptr && block->GetOpenScene() != nullptr && block->GetOpenZoomin() == nullptr)
        block->GetOpenScene()->MouseLeave(set);
}

void PuzzleLogicalSequence::OnExtendedMouseEvent(const TPoint&, TPlatform::ExtendedMouseEvents kind)
{
    // The right button drops the held entry wherever the cursor is. The point is not used here,
    // and the other kinds of extended event are ignored.
    if (kind == TPlatform::kRightButtonDown)
        OfferDraggedEntry();
}

void PuzzleLogicalSequence::OfferDraggedEntry()
{
    if (m_window == nullptr)
        return;
    // The local pointer keeps the entry alive for the whole offer, even if the block takes it off
    // the cursor meanwhile.
    const EntryPtr entry = m_window->GetHeldItem();
    if (entry)
        OfferInventoryEntry(entry);
}

void PuzzleLogicalSequence::OfferInventoryEntry(const EntryPtr& entry)
{
    if (PuzzleLogicalBlock* block = GetCurrentBlock())
        block->OnInventoryEntryClicked(entry);
}

// The sound follows from what the click did, found by comparing the cursor before and after it.
// Exchanging one held entry for another leaves both tests true and is silent, as is a click that
// changes nothing.
void PuzzleLogicalSequence::OnInventoryEntryClicked(const EntryPtr& entry)
{
    const bool before = m_window != nullptr && m_window->GetHeldItem() != nullptr;
    SetMouseHeld(true);
    OfferInventoryEntry(entry);
    const bool after = m_window != nullptr && m_window->GetHeldItem() != nullptr;
    if (before != after)
        PlaySoundFromDatabase(after ? "hud_item_place" : "hud_item_take", 1.0f, false, 0, 0);
}

void PuzzleLogicalSequence::OnSurfaceLoaded(SurfacePtr surface)
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (!surface || block == nullptr)
        return;
    // A surface of another kind still counts as loaded for the areas of its name, but they get a
    // null pointer in place of it.
    const SurfacePtr visual = surface->IsOfKind(SurfaceKind::kVisualItem) ? surface : nullptr;
    block->BindSurfaceToAreas(surface->GetName(), true, visual);
}

// Once the window is unset the areas are left as they are, so a container closing down after it
// does not reach the block.
void PuzzleLogicalSequence::OnSurfaceDestroyed(str name)
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (m_window != nullptr && block != nullptr)
        block->BindSurfaceToAreas(name, false, nullptr);
}

void PuzzleLogicalSequence::OnSurfaceShown(SurfacePtr surface)
{
    // This ends the wait that EnterArea began. It stands before the checks, so input is accepted
    // again even if there is no surface or block to enter.
    m_sceneReady = true;
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (!surface || block == nullptr)
        return;
    if (surface->GetContainerType() == ContainerSlot::kMain) {
        // The scene's name comes from the store, where SwitchToScreen put it before the switch. A
        // zoom-in's name is stored only here, from the surface itself.
        block->EnterScene(GetCurrentScene());
    } else {
        SetCurrentZoomin(surface->GetName());
        block->EnterZoomin(surface->GetName());
    }
    // The sets under a mouse that did not move get their enter events.
    if (surface->IsOfKind(SurfaceKind::kVisualItem))
        if (auto* visual = dynamic_cast<VisualItemSurface*>(surface.get()))
            if (ActivityStack* stack = visual->GetActivityStack()) {
                bool handled = false;
                // The move is made up from the present cursor position, and whether something
                // handled it does not matter.
                stack->OnMouseMove(handled, GetCursorPoint());
            }
}

void PuzzleLogicalSequence::OnSurfaceDeactivated(SurfacePtr surface)
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (!surface || block == nullptr || surface->GetContainerType() != ContainerSlot::kZoomin)
        return;
    // The block leaves the zoom-in before the stored name is emptied and the scene's sound area
    // returns, so listeners of the event below find the zoom-in already closed. They get the scene
    // again although it was not switched, or null if none is open.
    block->EnterZoomin(str());
    SetCurrentZoomin(str());
    SoundAreaTable::Instance().EnterSoundArea(GetCurrentScene());
    FireParametric<LogicalItem*>(sceneEntered, block->GetOpenScene());
}

// The order matters: the history and the current scene are updated before the container switches,
// because OnSurfaceShown enters whatever scene the store names at that moment.
void PuzzleLogicalSequence::SwitchToScreen(const str& target, bool fromCursor, const str& comingFrom)
{
    SurfaceContainer* container = GetContainer();
    if (container == nullptr)
        return;
    if (SceneHud* hud = FindSceneHud(*container, false))
        hud->ClearEffects();
    if (GameStateStore* store = GetGameStateStore())
        store->MisplacedBlocking->Get() = false;
    m_sceneReady = false;
    if (AnimationManager* animations = GetAnimationManager())
        animations->PurgeUnusedAnimations();
    // The list belongs to the screen being left. It is filled again below from the screens that
    // can be reached from the new one.
    m_precacheSurfaces.clear();
    // A copy, since SetCurrentScene overwrites the stored name before the old one is done with.
    const str current = GetCurrentScene();
    // GoBack uses screenBeforePrevious when the previous screen is the journal, so going into the
    // journal must not put the journal there. Example: on a screen reached from the journal, with
    // "ho_study" as the older name, opening the journal again keeps "ho_study". Leaving the
    // journal keeps the older name as well.
    if (current != "ui_journal" && (target != "ui_journal" || previousScreen != "ui_journal"))
        screenBeforePrevious = previousScreen;
    previousScreen = current;
    SetCurrentScene(target);
    if (PuzzleLogicalBlock* block = GetCurrentBlock())
        block->CollectReachableScreens(target, m_precacheSurfaces);
    container->PrecacheSurfaces(m_precacheSurfaces);
    // The cursor is the fallback: it stays the origin if no gate leads back, or if the gate's
    // present state has no set to take a centre from.
    TPoint origin = GetCursorPoint();
    // Coming through a gate, the new screen opens from its gate that leads
    // back where the player came from.
    if (!fromCursor)
        if (const LogicalItem* gate = FindAccessController(target, comingFrom))
            if (const LogicalItemComponent* record = gate->FindState(gate->GetState()))
                if (const VisualItemSet* set = record->FindFirstSetEntry(true)) {
                    const TVec2 centre = set->GetCenter();
                    origin = TPoint(int(centre.x), int(centre.y));
                }
    container->SwitchToSurface(target, origin, fromCursor);
    SoundAreaTable::Instance().EnterSoundArea(GetCurrentScene());
    // Input is allowed again as soon as the container has taken the switch, whereas EnterArea
    // leaves this to OnSurfaceShown.
    m_sceneReady = true;
    ReturnHeldItem();
    RememberLastScene(target);
}

LogicalAccessControllerItem* PuzzleLogicalSequence::FindAccessController(const str& sceneName,
                                                                         const str& targetName) const
{
    const ScriptHelper* helper = GetScriptHelper();
    const LogicalItem* scene = helper != nullptr ? helper->FindLogicalItem(sceneName, true) : nullptr;
    // An unknown name and an item that is no scene give the same null, and SwitchToScreen then
    // keeps the cursor as its origin.
    if (scene == nullptr || !scene->IsOfKind(kStateScene))
        return nullptr;
    for (LogicalItem* child : scene->GetChildren()) {
        if (child->GetState() != kStateAccessController)
            continue;
        // Only gates to full scenes count. One that leads to a zoom-in is passed over, even when
        // its name matches.
        const LogicalItem* target = GetGateTarget(child);
        if (target != nullptr && target->GetState() == kStateScene &&
            (targetName.IsEmpty() || targetName == target->GetName()))
            return dynamic_cast<LogicalAccessControllerItem*>(child);
    }
    return nullptr;
}

// The scene below stays current, so neither the history nor the stored scene changes here and
// GoBack is not affected. The event goes out before the container switches, so its listeners run
// with input already blocked and the old screen still in place.
void PuzzleLogicalSequence::EnterArea(LogicalItem* area)
{
    SurfaceContainer* container = GetContainer();
    if (area == nullptr || container == nullptr)
        return;
    m_sceneReady = false;
    FireParametric<LogicalItem*>(areaEntered, area);
    container->SwitchToSurface(area->GetName(), GetCursorPoint(), true);
    SoundAreaTable::Instance().EnterSoundArea(area->GetName());
    RememberLastScene(area->GetName());
    PlaySoundFromDatabase("dialog_in", 1.0f, false, 0, 0);
    ReturnHeldItem();
}

void PuzzleLogicalSequence::GoBack()
{
    // A copy, because SwitchToScreen overwrites previousScreen with the screen being left.
    const str back = previousScreen;
    const bool complete = GetGameStateStore() != nullptr && GetGameStateStore()->IsGameComplete();
    const std::string name = back.c_str();
    // A hub is recognised by "hub" anywhere in its name. In a completed game the menu takes its
    // place.
    if (back == "ui_menu" || name.find("hub") != std::string::npos) {
        SwitchToScreen(complete ? str("ui_menu") : back, true, str());
        return;
    }
    if (back == "ui_journal") {
        SwitchToScreen(complete ? str("ui_menu") : screenBeforePrevious, true, str());
        return;
    }
    // An empty history has no screen to return to, so the menu is the way out.
    if (back.IsEmpty()) {
        SwitchToScreen("ui_menu", true, str());
        return;
    }
    if (complete)
        SwitchToScreen("ui_menu", true, str());
    PuzzleLogicalBlock* block = GetCurrentBlock();
    LogicalItem* area = block != nullptr ? block->FindItem(back) : nullptr;
    if (area != nullptr && area->IsOfKind(kSceneAreaKind))
        SwitchToScreen(back, true, str());
    else if (complete)
        SwitchToScreen("ui_menu", true, str());
    else if (GameFlowManager* flow = GetGameFlowManager())
        flow->EnterCurrentActHub();
}

// The name lasts until the next SwitchToScreen, which clears the list, so it has to be added again
// for a later screen.
void PuzzleLogicalSequence::AddPrecacheSurface(const str& name)
{
    if (std::find(m_precacheSurfaces.begin(), m_precacheSurfaces.end(), name) == m_precacheSurfaces.end())
        m_precacheSurfaces.push_back(name);
    if (SurfaceContainer* container = GetContainer())
        container->PrecacheSurfaces(m_precacheSurfaces);
}

void PuzzleLogicalSequence::ReturnHeldItem()
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (block == nullptr || block->heldItem == nullptr)
        return;
    LogicalItem* item = block->heldItem;
    // Cleared before the state changes, so anything that reacts to the change and comes back here
    // finds nothing held. With nothing held the method does nothing, which lets callers use it
    // freely.
    block->heldItem = nullptr;
    item->SetState(kStateInventoryCarried, true);
    if (m_window != nullptr)
        m_window->SetHeldItem(nullptr, true);
}

void PuzzleLogicalSequence::CloseZoomin()
{
    ReturnHeldItem();
    if (m_scriptHelper)
        m_scriptHelper->CloseZoomin();
}

ParalaxAreaItem* PuzzleLogicalSequence::ResetParalax(const str& name)
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    // The cast yields null both for a missing area and for one of another type, so callers need a
    // single test.
    auto* area = block != nullptr ? dynamic_cast<ParalaxAreaItem*>(block->FindArea(name)) : nullptr;
    if (area != nullptr)
        area->FillWindow();
    return area;
}

} // namespace zandor_interactive
