// Scene functions that query areas, do small sums, save and restore the top
// surface's motions, and the hooks of the developers' scripts and cheats.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/animation/motion_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/desktop_interface.h"
#include "game/core/episode.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/journal_interface.h"
#include "game/core/session.h"
#include "game/core/storage_manager.h"
#include "game/core/window_classes.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/platform/format.h"
#include "core/script/window_manager.h"

namespace zandor_interactive {

using QL50::str;

namespace {

// Item queries resolve a name with FindLogicalItem and narrow the result with AsArea, so a wrong
// name or kind ends in false or in no action. The motion functions share FindTopSurfaceMotions,
// which logs and returns null when the top surface cannot serve. The jewel board functions go from
// the current episode to a controller's name, to the controller and then to its shard, and any of
// these steps may come up empty. The rest pass a request on to a manager or interface, testing for
// null where the getter returns a pointer.
constexpr int kAreaKind = 3500;
constexpr unsigned kLastJournalCharacter = 2;
constexpr uint32_t kGeneralInterestMode = 5;

const char* const kTestingWallpaper = "public/wallpapers/wallpaper1280_5.bmp";
const char* const kTestingScreensaver = "public/screensavers/Velmor6Screensaver.scr";

// Accepts null, so the result of a lookup can be passed straight in. Both the kind number and the
// C++ type must agree before a pointer comes back.
LogicalAreaItem* AsArea(LogicalItem* item)
{
    if (item == nullptr || !item->IsOfKind(kAreaKind))
        return nullptr;
    return dynamic_cast<LogicalAreaItem*>(item);
}

constexpr int kInventoryKind = 1002;

// The episode count is tested before the current episode is asked for. An empty result means there
// is no board, and callers test for it before they look up the controller.
str CurrentJewelboardName()
{
    GameFlowManager* flow = GetGameFlowManager();
    if (flow == nullptr || flow->GetEpisodeCount() == 0)
        return str();
    return flow->GetCurrentEpisode().GetJewelboard();
}

// The jewel board's shard: its controller's first inventory child.
LogicalItem* FindShard(const LogicalItem& controller)
{
    // The order of the children matters: the first one of the inventory kind wins and later ones
    // are not looked at.
    for (LogicalItem* child : controller.GetChildren())
        if (child->IsOfKind(kInventoryKind))
            return child;
    return nullptr;
}

// Searches only below the top modal window. Without a window manager the answer is false, which
// ExitNoSwitchToRunningState treats as not paused.
bool PauseWindowExists()
{
    QL50::TWindowManager* manager = QL50::GetWindowManager();
    return manager != nullptr && FindChildWindow(manager->GetTopModal(), "PauseWindow") != nullptr;
}

} // namespace

// An unknown name or an item that is not an area answers false, so a mistyped name never passes
// for a finished screen.
bool ScriptHelper::IsHOScreenCompleted(str name)
{
    LogicalAreaItem* area = AsArea(FindLogicalItem(name, true));
    return area != nullptr && area->CountRemaining() == 0;
}

// False does not prove that the scene still holds something: an empty name, a missing item and an
// item of another kind answer false too. Only the last of these leaves a warning.
bool ScriptHelper::HoSceneEmpty(str name)
{
    if (name.IsEmpty())
        return false;
    LogicalItem* item = FindLogicalItem(name, true);
    if (item == nullptr)
        return false;
    LogicalAreaItem* area = AsArea(item);
    if (area == nullptr) {
        LogWarning("LO", QL50::Format("bad scene name %s", name));
        return false;
    }
    return area->IsEmpty();
}

void ScriptHelper::SetSceneParameter(str name, str value)
{
    if (LogicalAreaItem* area = AsArea(FindLogicalItem(name, true)))
        area->SetSceneParameter(value);
}

void ScriptHelper::LevelItem(str name)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        item->AdvanceState();
}

// Answers false when there is no sequence or no current block, so it can be asked before a scene
// is open.
bool ScriptHelper::IsAnythingAttachedOnMouse()
{
    PuzzleLogicalBlock* block = m_sequence != nullptr ? m_sequence->GetCurrentBlock() : nullptr;
    return block != nullptr && block->heldItem != nullptr;
}

void ScriptHelper::DoClearMovements(str set)
{
    FreezeSetMovement(set);
}

// Mode 5 is neither the gate nor the tutorial mode, so InterestingScript gives these sparkles
// "particles/interesting_place.lua".
void ScriptHelper::SpawnPlacementsParticles()
{
    ShowInterestingPlaces(kGeneralInterestMode);
}

void ScriptHelper::SaveMotionsOnActivatedSurface()
{
    if (MotionManager* motions = FindTopSurfaceMotions("SaveMotionsOnActivatedSurface"))
        motions->SaveMotionStates();
}

void ScriptHelper::LoadMotionsIntoActivatedSurface()
{
    if (MotionManager* motions = FindTopSurfaceMotions("LoadMotionsIntoActivatedSurface"))
        motions->LoadMotionStates();
}

// The function name passed in serves only the warnings, so that the log tells which script call
// failed. Callers must test the result for null.
MotionManager* ScriptHelper::FindTopSurfaceMotions(const char* function) const
{
    SurfaceContainer* container = m_sequence != nullptr ? m_sequence->GetContainer() : nullptr;
    const std::shared_ptr<BasicSurface> top = container != nullptr ? container->GetTopSurface() : nullptr;
    if (!top) {
        LogWarning("GENERAL",
                   QL50::Format("Can not perform %s because there is no active surface", function));
        return nullptr;
    }
    // The kind is tested first and the cast second; failing either one leads to the same warning.
    auto* surface =
        top->IsOfKind(SurfaceKind::kVisualItem) ? dynamic_cast<VisualItemSurface*>(top.get()) : nullptr;
    if (surface == nullptr) {
        LogWarning("GENERAL",
                   QL50::Format("Can not perform %s because surface named '%s' is not derived from "
                                "VisualItemSurface",
                                function, top->GetName()));
        return nullptr;
    }
    // The local shared pointer ends here, so the raw pointer holds only while something else keeps
    // the surface alive. Use it at once, as both callers do, and do not store it.
    return surface->GetMotionManager();
}

// The first number is the completed children and the second is all children: a shard with five
// children, two of them completed, gives {2, 5}. A missing board, controller or shard gives {0,
// 0}, so test the second number before dividing by it.
std::pair<unsigned, unsigned> ScriptHelper::GetJBShardCounts() const
{
    const str name = CurrentJewelboardName();
    LogicalItem* controller = name.IsEmpty() ? nullptr : FindLogicalItem(name, true);
    LogicalItem* shard = controller != nullptr ? FindShard(*controller) : nullptr;
    if (shard == nullptr)
        return {0, 0};
    return {shard->CountCompletedChildren(), unsigned(shard->GetChildren().size())};
}

void ScriptHelper::MakeCurrentJBShardControllerEnabled()
{
    const str name = CurrentJewelboardName();
    LogicalItem* controller = name.IsEmpty() ? nullptr : FindLogicalItem(name, true);
    // An empty board name also ends up here, and the message then shows empty quotes.
    if (controller == nullptr) {
        LogError("LO", QL50::Format("Can not find JB controller named '%s' which is required for cheat "
                                    "MakeCurrentJBShardControllerEnabled",
                                    name));
        return;
    }
    LogicalItem* shard = FindShard(*controller);
    if (shard == nullptr) {
        LogByLevel("LO",
                   QL50::Format("Controller with name '%s' doesn't depend on jbshard. Cheat "
                                "MakeCurrentJBShardControllerEnabled finishing",
                                name),
                   kLogError);
        return;
    }
    shard->SetState(int(kStateInventoryCarried), true);
}

// Both operands are unsigned, so the result lies between 0 and b - 1: 17 and 5 give 2.
unsigned ScriptHelper::Modulo(unsigned a, unsigned b)
{
    // A remainder by zero has no value; scripts get 0 rather than a crash.
    if (b == 0) {
        LogWarning("SCRIPT", QL50::Format("Modulo of %u by zero answers 0", a));
        return 0;
    }
    return a % b;
}

int ScriptHelper::Condition(bool flag)
{
    return flag ? 1 : 0;
}

// Touches no texture itself; it fires the session's event and leaves the work to the subscribers.
// Without a session nothing happens.
void ScriptHelper::RaiseTextureRegenerate()
{
    if (Session* session = GetSession())
        FireSimple(session->TexturesRestoredEvent);
}

// A refusal by the desktop interface ends in a warning only; the calling script is not told.
void ScriptHelper::SetTestingWallpaper()
{
    if (!GetDesktopInterface().SetDesktopWallpaper(kTestingWallpaper))
        LogWarning("GENERAL",
                   QL50::Format("The desktop takes no wallpaper; %s is not set", str(kTestingWallpaper)));
}

void ScriptHelper::SetTestingScreensaver()
{
    if (!GetDesktopInterface().SetDesktopScreensaver(kTestingScreensaver))
        LogWarning("GENERAL",
                   QL50::Format("The desktop takes no screensaver; %s is not set", str(kTestingScreensaver)));
}

void ScriptHelper::PreviewTestingScreensaver()
{
    if (!GetDesktopInterface().StartScreensaver(kTestingScreensaver))
        LogWarning("GENERAL", QL50::Format("The desktop runs no screensaver; %s is not started",
                                           str(kTestingScreensaver)));
}

void ScriptHelper::ExitNoSwitchToRunningState()
{
    ClockManager* clocks = GetClockManager();
    if (clocks == nullptr)
        return;
    // With the pause window open the game clocks stay stopped and only the
    // music runs; otherwise everything the group pause stopped runs again.
    clocks->SetRunningState(PauseWindowExists() ? 2 : 1);
}

void ScriptHelper::DumpJournalCurrentArticleName()
{
}

// Characters 0, 1 and 2 pass the test, which also keeps the later cast to int within range.
void ScriptHelper::DebugSwitchToCharacterJournal(unsigned character)
{
    // The journal keeps pages for three characters only.
    if (character > kLastJournalCharacter) {
        LogWarning("SCRIPT", QL50::Format("The journal has no pages for character %u", character));
        return;
    }
    // The character is chosen before the switch, so the pages are already set when "ui_journal" is
    // asked for.
    GetJournalInterface().SetPagesCharacter(int(character));
    PrecacheAndSwitchTo("ui_journal");
}

void ScriptHelper::DebugReloadJournal()
{
    GetJournalInterface().ReloadJournal();
}

// Goes straight to deleting the user's store files, with no question asked and no result reported.
void ScriptHelper::DebugGameFinishedReset()
{
    if (StorageManager* storage = GetStorageManager())
        storage->DeleteUserStoreFiles();
}

} // namespace zandor_interactive
