/*
 * Answers the game core's questions about the running scene by handing them on to the current
 * sequence. No pointer is kept between calls: the sequence is asked for anew each time, so a
 * replaced or removed one counts from the next call on. Items are reached through the sequence's
 * script helper and areas through its current block, with a null test before each further step.
 * Where a link is missing, questions get a neutral answer such as null, false, 0, -1 or an empty
 * string, and changes are dropped.
 */
#include "game/scene_logic/sequence_scene_logic.h"

#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/paralax_area_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"

namespace zandor_interactive {

namespace {

// Null stands for no sequence, no helper and no such item alike; callers can't tell them apart.
LogicalItem* FindItem(const QL50::str& name, bool silent)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
    return helper != nullptr ? helper->FindLogicalItem(name, silent) : nullptr;
}

// Searches the current block only, so an area of another block counts as missing.
LogicalAreaItem* FindArea(const QL50::str& name)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    return block != nullptr ? block->FindArea(name) : nullptr;
}

} // namespace

bool SequenceSceneLogic::Exists() const
{
    return GetCurrentSequence() != nullptr;
}

bool SequenceSceneLogic::DuringInit() const
{
    const PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr && sequence->DuringInit();
}

bool SequenceSceneLogic::HasItem(const QL50::str& name) const
{
    return FindItem(name, true) != nullptr;
}

int SequenceSceneLogic::GetItemState(const QL50::str& name, bool silent) const
{
    const LogicalItem* item = FindItem(name, silent);
    // A missing item gives -1, which keeps it apart from an item in state 0. GetLOState below
    // answers 0 when there is no sequence or helper.
    return item != nullptr ? int(item->GetState()) : -1;
}

int SequenceSceneLogic::GetLOState(const QL50::str& name) const
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
    return helper != nullptr ? int(helper->GetLOState(name)) : 0;
}

void SequenceSceneLogic::ChangeItemState(const QL50::str& name, int state, bool notify)
{
    // Sets the item directly and lets the caller choose whether to notify. SetItemState takes the
    // scripts' way through SetLOState instead and offers no such choice.
    if (LogicalItem* item = FindItem(name, true))
        item->SetState(state, notify);
}

void SequenceSceneLogic::SetItemState(const QL50::str& name, int state)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // The state becomes unsigned on the way, so -1 is handed on as 4294967295.
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        sequence->GetScriptHelper()->SetLOState(name, unsigned(state));
}

void SequenceSceneLogic::ScatterCollectibles(const QL50::str& scene)
{
    if (LogicalAreaItem* area = FindArea(scene))
        area->DistributeJewelsAndCoins();
}

std::optional<std::shared_ptr<IControl>> SequenceSceneLogic::GetActiveAreaHudControl() const
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    const LogicalAreaItem* scene = block != nullptr ? block->GetOpenScene() : nullptr;
    // There are two kinds of nothing here: an empty optional means that no scene is open, while an
    // optional holding a null pointer means that the open scene has no list. Callers have to test
    // both.
    if (scene == nullptr)
        return std::nullopt;
    const std::shared_ptr<SceneHud::HoList>& list = scene->GetHeldHoList();
    return list ? list->GetControl() : nullptr;
}

bool SequenceSceneLogic::HasArea(const QL50::str& area) const
{
    return FindArea(area) != nullptr;
}

Event* SequenceSceneLogic::GetParalaxAreaSetEvent(const QL50::str& area)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // This is more than a lookup: each call resets the parallax area through the sequence. The
    // event returned is a member of the item, so the pointer is good only as long as the item
    // lives.
    ParalaxAreaItem* item = sequence != nullptr ? sequence->ResetParalax(area) : nullptr;
    return item != nullptr ? &item->itemShownEvent : nullptr;
}

void SequenceSceneLogic::OnParalaxLayerWrapped(const QL50::str& area, const QL50::str& layer)
{
    // An area of another kind fails the cast and is ignored, just like a missing one.
    if (auto* item = dynamic_cast<ParalaxAreaItem*>(FindArea(area)))
        item->OnLayerScrolled(layer);
}

void SequenceSceneLogic::ClickParalaxArea(const QL50::str& area, VisualItemSet* set)
{
    if (auto* item = dynamic_cast<ParalaxAreaItem*>(FindArea(area)))
        item->Click(set, false);
}

bool SequenceSceneLogic::IsAreaEmpty(const QL50::str& area) const
{
    LogicalAreaItem* item = FindArea(area);
    // A missing area answers false, so false doesn't prove that the area exists and still holds
    // something. HasArea settles that.
    return item != nullptr && item->IsEmpty();
}

void SequenceSceneLogic::EnterArea(const QL50::str& scene)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr)
        helper->EnterArea(scene);
}

void SequenceSceneLogic::PrecacheAndSwitchTo(const QL50::str& scene)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr)
        helper->PrecacheAndSwitchTo(scene);
}

void SequenceSceneLogic::RunAreaCallback(const QL50::str& area, const QL50::str& key)
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->RunAreaCallback(area, key);
}

void SequenceSceneLogic::ResetAreaGoverningItem(const QL50::str& area)
{
    const LogicalAreaItem* item = FindArea(area);
    // An area without an entrance gate is left alone.
    if (LogicalItem* gate = item != nullptr ? item->GetEntranceGate() : nullptr)
        gate->SetState(0, true);
}

void SequenceSceneLogic::QueueDelayedLuaCall(const QL50::str& code, int delayMs, const QL50::str& surface,
                                             int option, const QL50::str& queue)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // Negative values are dropped before the conversion to unsigned; a delay of -1 would otherwise
    // become 4294967295 ms, over 49 days.
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr && delayMs >= 0 && option >= 0)
        sequence->GetScriptHelper()->QueueDelayedLuaCall(code, unsigned(delayMs), surface, unsigned(option),
                                                         queue);
}

QL50::str SequenceSceneLogic::GetCurrentScene() const
{
    const PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr ? sequence->GetCurrentScene() : QL50::str();
}

QL50::str SequenceSceneLogic::GetHeldItemName() const
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    // An empty name covers both a free hand and the lack of a sequence or block.
    return block != nullptr && block->heldItem != nullptr ? block->heldItem->GetName() : QL50::str();
}

void SequenceSceneLogic::ReturnHeldItem()
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        sequence->ReturnHeldItem();
}

void SequenceSceneLogic::SetClickParam(const QL50::str& text)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr)
        block->SetClickParam(text);
}

void SequenceSceneLogic::ResetAreaToKindState(const QL50::str& area)
{
    if (LogicalAreaItem* item = FindArea(area))
        item->ResetToKindState();
}

} // namespace zandor_interactive
