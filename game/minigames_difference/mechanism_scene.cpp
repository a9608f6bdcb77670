/*
 * Carries a mechanism puzzle's requests to the running game. Item states and delayed Lua go to the
 * scene logic interface, and the held item's name comes from the game window. Hint marks, guides,
 * returning the held item and the skip all depend on a current puzzle sequence and do nothing
 * without one.
 */
#include "game/minigames_difference/mechanism_scene.h"

#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/inventory/inventory_entry.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/script_helper.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int kUsed = 1000;
constexpr int kMisplacedFound = 3;

// The sequence is looked up on each call instead of being kept, so callers test the result for
// null every time.
ScriptHelper* Helper()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
}

} // namespace

int MechanismScene::GetState(const str& item) const
{
    return GetSceneLogicInterface().GetLOState(item);
}

void MechanismScene::SetState(const str& item, int state)
{
    GetSceneLogicInterface().SetItemState(item, state);
}

void MechanismScene::SetInteresting(const str& item, bool interesting)
{
    if (ScriptHelper* helper = Helper())
        helper->SetInteresting(item, interesting);
}

void MechanismScene::ShowGuide(const str& name)
{
    if (ScriptHelper* helper = Helper())
        helper->ShowGuide(name);
}

str MechanismScene::GetHeldItemName() const
{
    std::shared_ptr<InventoryEntry> held = GetGameWindowInterface().GetHeldItem();
    return held ? held->GetName() : str();
}

void MechanismScene::ReturnHeldItem()
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->ReturnHeldItem();
}

void MechanismScene::SwitchCursorToDefault()
{
    SwitchCursor("default", "");
}

void MechanismScene::QueueDelayedLuaCall(const str& code, int delayMs)
{
    GetSceneLogicInterface().QueueDelayedLuaCall(code, delayMs, str(), 4, str());
}

bool MechanismScene::IsScenePlayed() const
{
    return GetCurrentSequence() != nullptr;
}

// Walks from the current sequence to its block and on to the item; a missing link anywhere ends
// the call with nothing changed.
void MechanismScene::MarkUsedBySkip(const str& inventoryItem)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    LogicalItem* item = block != nullptr ? block->FindItem(inventoryItem) : nullptr;
    if (item == nullptr)
        return;
    item->SetState(kUsed, true);
    for (LogicalItem* child : item->GetChildren()) {
        if (!child->IsOfKind(kStateHudCollecting))
            continue;
        // Only a child still collecting moves on. The misplaced items below it are handled
        // whatever state the child is in.
        if (int(child->GetState()) == kStateHudCollecting)
            child->SetState(kUsed, true);
        for (LogicalItem* misplaced : child->GetChildren())
            if (misplaced->IsOfKind(kStateMisplaced) && misplaced->GetState() == 1)
                misplaced->SetState(kMisplacedFound, true);
        // The first child of the collecting kind ends the search, even when its own state was left
        // alone.
        break;
    }
}

} // namespace zandor_interactive
