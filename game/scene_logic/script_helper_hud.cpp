// The scene functions that notify and flag logical items, show guides and
// tooltips, drive the HUD, open the "cannot continue" dialogue, reach the
// scrolling puzzle and switch the session's debugging aids.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/dialogue_content_interface.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/logical_placement_item.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"

#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/inventory/inventory_entry.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "core/script/script.h"
#include "core/text/lua_particle_system.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// RotateState hands this number to IsOfKind, while the equal number below is compared with
// GetState; the two tests are separate even though the values match.
constexpr int kDummySceneKind = 2904;
constexpr uint32_t kFirstDummyState = 2904;
// Both ends belong to the cycle, so it has 2913 - 2904 + 1 = 10 states.
constexpr uint32_t kLastDummyState = 2913;

// Gives an empty pointer when the sequence has no container or the container has no HUD surface,
// so callers must test it. The shared pointer keeps the surface alive while the caller works on
// it.
std::shared_ptr<BasicSurface> HudSurfaceOf(const PuzzleLogicalSequence& sequence)
{
    SurfaceContainer* container = sequence.GetContainer();
    return container != nullptr ? container->GetSurfaceByType(ContainerSlot::kHud, true) : nullptr;
}

// Runs the text in the particle script of the set's first item, when it has
// one.
void RunInParticleScript(VisualItemSet* set, const char* text)
{
    // Each step passes a null on to the next, so a missing set, a set without a first item or an
    // item without particles all end with no script run.
    VisualItem* first = set != nullptr ? set->GetItem(0) : nullptr;
    TLuaParticleSystem* particles = first != nullptr ? first->GetParticleSystem() : nullptr;
    if (particles != nullptr)
        particles->GetScript().DoLuaString(text, -1, 0);
}

} // namespace

// Makes the named item check for an update at once. An empty name is dropped before the lookup,
// and so is every call made while the sequence is still initialising.
void ScriptHelper::Notify(str name)
{
    if (name.IsEmpty() || m_sequence->DuringInit())
        return;
    if (LogicalItem* item = FindLogicalItem(name, true))
        item->CheckUpdate();
}

// Plays a click on the item from script: the name leads to the item, its current state to a
// record, and the record to its first set, which is then clicked. If any link is missing, no click
// happens.
void ScriptHelper::ClickOnLo(str name)
{
    if (m_sequence->DuringInit())
        return;
    LogicalItem* item = FindLogicalItem(name, true);
    // The record follows the item's state at this moment, so the same name can click another set
    // after the state has changed.
    const LogicalItemComponent* record = item != nullptr ? item->FindState(item->GetState()) : nullptr;
    VisualItemSet* set = record != nullptr ? record->FindFirstSetEntry(true) : nullptr;
    if (set != nullptr)
        item->Click(set, false);
}

// Unlike Notify and ClickOnLo, this has no initialisation check, so a script can set the flag
// while the sequence is still being set up.
void ScriptHelper::SetInteresting(str name, bool interesting)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        item->SetInteresting(interesting);
}

void ScriptHelper::SetTutorial(str name, bool tutorial)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        item->SetTutorial(tutorial);
}

void ScriptHelper::SetPlacable(str name, bool placable)
{
    LogicalItem* item = FindLogicalItem(name, true);
    // The kind is tested before the cast, and both must agree; an item of another kind is left
    // alone without a warning.
    if (item != nullptr && item->IsOfKind(kStateRepickable))
        if (auto* repickable = dynamic_cast<LogicalRepickableItem*>(item))
            repickable->SetPlacable(placable);
}

// Steps the item to its next state and wraps at the end: 2904 becomes 2905, and so on up to 2913,
// which becomes 2904 again. Items of another kind are ignored.
void ScriptHelper::RotateState(str name)
{
    LogicalItem* item = FindLogicalItem(name, true);
    if (item == nullptr || !item->IsOfKind(kDummySceneKind))
        return;
    const uint32_t state = item->GetState();
    // Only an exact 2913 wraps, so the item has to be within 2904 to 2913 already; any other state
    // would simply go up by one.
    item->SetState(int(state == kLastDummyState ? kFirstDummyState : state + 1), true);
}

void ScriptHelper::ToggleActiveItems()
{
    m_sequence->ToggleItemHighlight(TColor(0.0f, 1.0f, 0.0f, 1.0f));
}

void ScriptHelper::ShowGuide(str name)
{
    // The test here is that the scene is ready, not merely that initialisation is over, as in the
    // neighbouring functions.
    if (!m_sequence->IsSceneReady())
        return;
    if (SceneWindow* window = m_sequence->GetSceneWindow())
        window->TriggerGuidesByName(name);
}

void ScriptHelper::ShowTooltipAt(float x, float y, str guide)
{
    if (m_sequence->DuringInit())
        return;
    // Truncation goes towards zero: 12.9 becomes 12 and -3.7 becomes -3, where rounding down would
    // give -4.
    if (SceneHud* hud = FindHud())
        hud->ShowTooltipDot(TPoint(int(std::trunc(x)), int(std::trunc(y))), guide);
}

void ScriptHelper::ShowHudEntry(str name)
{
    if (m_sequence->DuringInit())
        return;
    LogicalItem* item = FindLogicalItem(name, true);
    auto* inventory = item != nullptr && item->IsOfKind(kStateInventory)
                          ? dynamic_cast<LogicalInvenoryItem*>(item)
                          : nullptr;
    // An item that has not reached the bar yet has no entry to show.
    if (inventory == nullptr || !inventory->GetEntry())
        return;
    // The entry is put on display first and its counter refreshed afterwards. The check above
    // guarantees that there is an entry to work on.
    inventory->GetEntry()->SetDisplayState(InventoryEntry::kShown);
    inventory->UpdateEntryCounter();
}

// Answers false when there is no HUD surface, and also for every visibility status other than
// kShown.
bool ScriptHelper::GetHudVisibility()
{
    const std::shared_ptr<BasicSurface> hud = HudSurfaceOf(*m_sequence);
    return hud && hud->GetVisibleStatus() == ElementVisibility::kShown;
}

void ScriptHelper::SetHudVisibility(bool visible)
{
    const std::shared_ptr<BasicSurface> hud = HudSurfaceOf(*m_sequence);
    if (!hud)
        return;
    hud->SetVisible(visible);
    // Input is switched together with visibility: hiding passes true here, so a hidden HUD is also
    // blocked for input, and showing it lifts the block. Changing one without the other would
    // break that pairing.
    hud->SetInputBlocked(!visible);
}

void ScriptHelper::SetAdvHudStayDuration(int duration)
{
    if (m_sequence->DuringInit())
        return;
    // The value becomes unsigned, so a caller must not pass a negative duration: -1 would turn
    // into 4294967295.
    if (SceneHud* hud = FindHud())
        hud->SetInventoryHideDelay(uint32_t(duration));
}

// Pauses or resumes the HUD's time counter. Resuming from a pause starts the count afresh, while
// PauseCounter(false) on a counter that is already running leaves its count as it is.
void ScriptHelper::PauseCounter(bool paused)
{
    if (m_sequence->DuringInit())
        return;
    SceneHud* hud = FindHud();
    if (hud == nullptr)
        return;
    // This has to come before the flag is written below, because it reads the old flag to tell a
    // real resume from a repeated call.
    if (!paused && hud->IsTimeCounterPaused())
        hud->ResetTimeCounter();
    hud->SetTimeCounterPaused(paused);
}

void ScriptHelper::ControllerBlockedDialog()
{
    if (m_sequence->DuringInit())
        return;
    // The title and the body are looked up under separate text keys. The finished content is then
    // moved to the dialogue surface, so it must not be used here afterwards.
    std::shared_ptr<DialogueSurfaceContent> content = GetDialogueContentInterface().CreateTextualContent(
        GetLocalizedText("puzzle_info@dtl@cant_continue"), GetLocalizedText("puzzle_info@dlc@cant_continue"));
    ShowOnDialogueSurface(std::move(content));
}

// Works by setting the global gActive in the Lua script of the set's first item;
// StopParticleGeneration clears the same global. The particle system itself is neither created nor
// destroyed here.
void ScriptHelper::StartParticleGeneration(str set, unsigned surfaceType)
{
    RunInParticleScript(FindSet(surfaceType, set), "gActive = true;");
}

void ScriptHelper::StopParticleGeneration(str set, unsigned surfaceType)
{
    RunInParticleScript(FindSet(surfaceType, set), "gActive = false;");
}

// There is no initialisation check in front of the first step: during initialisation the name is
// still added to the surfaces to precache, while EnterZoomin returns without entering.
void ScriptHelper::SwitchToAdvZoomin(str name)
{
    m_sequence->AddPrecacheSurface(name);
    EnterZoomin(name);
}

void ScriptHelper::StartScrollingPuzzle()
{
    if (m_sequence->DuringInit())
        return;
    GetScrollingPuzzleInterface().RequestStart();
}

// Returns the main surface only if it is of the scrolling puzzle's kind, and otherwise an empty
// pointer. That is why ResetParalax and ShowGoParticle do nothing in other scenes.
std::shared_ptr<BasicSurface> ScriptHelper::FindScrollingPuzzle() const
{
    SurfaceContainer* container = m_sequence->GetContainer();
    std::shared_ptr<BasicSurface> scene =
        container != nullptr ? container->GetSurfaceByType(ContainerSlot::kMain, true) : nullptr;
    return scene && scene->IsOfKind(ScrollingPuzzleInterface::kSurfaceKind) ? scene : nullptr;
}

void ScriptHelper::ResetParalax()
{
    if (const std::shared_ptr<BasicSurface> puzzle = FindScrollingPuzzle())
        GetScrollingPuzzleInterface().Leave(puzzle);
}

void ScriptHelper::ShowGoParticle()
{
    if (const std::shared_ptr<BasicSurface> puzzle = FindScrollingPuzzle())
        GetScrollingPuzzleInterface().ShowGoParticle(puzzle);
}

unsigned ScriptHelper::GetActualTime()
{
    return GetCurrentGameClock()->GetTime();
}

void ScriptHelper::ToogleDebugDraw()
{
    // Drawing is switched off only when cheat mode and debug drawing are both on; in the other
    // three combinations it is switched on. Outside cheat mode a stored flag therefore counts as
    // off.
    if (Session* session = GetSession())
        session->SetDebugDraw(!(session->IsCheatMode() && session->IsDebugDraw()));
}

void ScriptHelper::ToogleIgnorePauseWindow()
{
    if (Session* session = GetSession())
        session->ToggleIgnorePauseWindow();
}

} // namespace zandor_interactive
