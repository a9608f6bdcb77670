/*
 * Decides when a way between two areas opens, what a click on it does and which cursor it shows.
 * AfterLoad enters the gate in its parent area's exits, and the area later asks through the two
 * free functions where it leads and whether it is open. TryUnlock watches the children and opens
 * the gate through SetState, which moves the input from the old state's sets to the new one's and
 * then tells the sequence's listeners. Click runs through the refusals in a fixed order, and only
 * a click that passes them all reaches SwitchToScreen or EnterArea. The current sequence may be
 * absent, so its users check for null.
 */
#include "game/scene_logic/logical_access_controller_item.h"

#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_cursor.h"
#include "game/scene_logic/script_helper.h"

#include "game/core/extended_sound_manager.h"
#include "game/surfaces/surface_container.h"

#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;

// The cast gives null for a null item as well as for another kind, so callers need not check
// first. A gate whose target was not set gives null too.
LogicalItem* GetGateTarget(const LogicalItem* item)
{
    const auto* gate = dynamic_cast<const LogicalAccessControllerItem*>(item);
    return gate != nullptr ? gate->GetTarget() : nullptr;
}

// Unlike GetGateTarget this needs a real item, since the state is read before the cast.
bool IsGateOpenOrOpening(const LogicalItem* item)
{
    if (item->GetState() == kStateAccessController)
        return true;
    const auto* gate = dynamic_cast<const LogicalAccessControllerItem*>(item);
    return gate != nullptr && gate->IsDueToOpen();
}

// Missing keys leave a gate that transfers on click, precaches its target on opening and finishes
// its inventory. An empty string means that there is no callback, blocker or click parameter.
void LogicalAccessControllerItem::LoadDefinition(QL50::TLuaTable& definition)
{
    // Holds only until AfterLoad or SetState, which both set the flag anew from the state.
    SetInteresting(definition.GetBool("interesting", false));
    SetTutorial(definition.GetBool("tutorial", false));
    SetGlimps(definition.GetBool("glimps", true));
    m_transferByClick = definition.GetBool("transfer_by_click", true);
    m_precacheOnSetState = definition.GetBool("precache_on_setstate", true);
    m_finishMyInventory = definition.GetBool("finish_my_inventory", true);
    m_blockedBy = definition.GetString("blocked_by", str());
    m_clickParam = definition.GetString("click_param", str());
    m_onFailCallback = definition.GetString("lua_callback_on_fail", str());
    m_onTransferCallback = definition.GetString("lua_callback_on_transfer", str());
    m_firstClickTooltip = definition.GetBool("firstclick_tooltip", false);
}

void LogicalAccessControllerItem::OnLoaded()
{
    LogicalSceneItem::OnLoaded();
    EnsurePlaceholderState(kStateAccessOpen);
}

// A gate with a record for 3001 is still incomplete in 3000; one without that record is complete
// as soon as it reaches 3000. Complete picks its goal by the same test, so the two must be changed
// together.
bool LogicalAccessControllerItem::IsCompleted(int) const
{
    return m_state == (FindState(kStateAccessOpen) != nullptr ? kStateAccessOpen : kStateAccessController);
}

void LogicalAccessControllerItem::Complete(bool quiet)
{
    // A quiet completion keeps the state from before it here. With notify, SetState below
    // overwrites the value with the new state when the state really changed.
    m_savedState = m_state;
    SetState(FindState(kStateAccessOpen) != nullptr ? kStateAccessOpen : kStateAccessController, !quiet);
}

void LogicalAccessControllerItem::AfterLoad()
{
    LogicalSceneItem::AfterLoad();
    // The area's emptiness test and its searches for open exits walk this list, so a gate that is
    // not entered here would not count for them.
    if (auto* area = dynamic_cast<LogicalAreaItem*>(FindParentOfKind(kStateScene)))
        area->AddExit(this);
    Lock(false);
    // Whatever it was before a reset or a load, a locked gate has nothing to
    // offer yet: it draws no sparkles until it opens.
    SetInteresting(m_state != kStateLocked);
    // A locked gate gets no input here; SetState grants it when the gate opens.
    if (m_state != kStateLocked)
        SetInputFlags(FindState(kStateAccessController), true);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

// Asks what TryUnlock asks about the children but changes nothing, so an area can put the question
// ahead of the gate's own update.
bool LogicalAccessControllerItem::IsDueToOpen() const
{
    if (m_state != kStateLocked || m_children.empty())
        return false;
    for (const LogicalItem* child : m_children)
        if (child->IsPending())
            return false;
    return true;
}

// One pending child is enough to keep the gate shut. The gate's own state is not tested here;
// CheckUpdate does that before it calls.
bool LogicalAccessControllerItem::TryUnlock()
{
    for (const LogicalItem* child : m_children)
        if (child->IsPending())
            return false;
    SetState(kStateAccessController, true);
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // The target's surface is queued as soon as the way opens, ahead of the click that needs it.
    // While the owner is still initialising nothing is queued.
    if (m_target != nullptr && m_precacheOnSetState && !OwnerInitialising() && sequence != nullptr)
        sequence->AddPrecacheSurface(m_target->GetName());
    if (sequence != nullptr)
        if (SurfaceContainer* container = sequence->GetContainer())
            container->ClearHover();
    return true;
}

bool LogicalAccessControllerItem::SetState(int state, bool notify)
{
    // When the base class turns the change down, neither flags nor inventory nor listeners are
    // touched.
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    SetInteresting(m_state == kStateAccessController);
    if ((m_state == kStateAccessController || m_state == kStateAccessOpen) && notify &&
        m_previousState != m_state) {
        // The old record's sets are switched off before the new record's are switched on further
        // down, so a set listed under both states ends up taking input.
        SetInputFlags(FindState(m_previousState), false);
        m_savedState = m_state;
    }
    if (m_state == kStateAccessOpen && m_finishMyInventory)
        FinishInventory();
    SetInputFlags(FindState(m_state), true);
    FinishStateChange(notify);
    // Comes last, so listeners find flags, inventory and state already settled. It is sent for a
    // change without notify as well.
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        FireParametric<LogicalItem*>(sequence->accessControllerChanged, this);
    return true;
}

// Only items still in kStateInventory hold the gate up; those held or carried do not, and
// FinishInventory completes them on the way through.
bool LogicalAccessControllerItem::HasUnfinishedInventory() const
{
    for (const LogicalItem* child : m_children)
        if (child->IsOfKind(kStateHudCollecting) && child->GetState() == kStateInventory)
            return true;
    return false;
}

void LogicalAccessControllerItem::FinishInventory()
{
    // Walks a copy, so the loop stays valid should completing a child alter the list of children.
    const std::vector<LogicalItem*> children = m_children;
    for (LogicalItem* child : children)
        if (child->IsOfKind(kStateHudCollecting) &&
            (child->GetState() == kStateInventoryHeld || child->GetState() == kStateInventoryCarried))
            child->Complete(false);
}

// The sound plays whether or not a fail callback is defined.
void LogicalAccessControllerItem::Refuse()
{
    if (m_onFailCallback.IsNotEmpty())
        RunCallback(m_onFailCallback);
    PlaySoundFromDatabase("blocked_controller", 1.0f, false, 0, 0);
}

// True means that the click was used up, which includes a refused one. False leaves it to others.
bool LogicalAccessControllerItem::Click(VisualItemSet* set, bool forwarded)
{
    if (!LogicalSceneItem::Click(set, forwarded) || m_state != kStateAccessController)
        return false;
    // Such a gate only makes its sound; the click counts as taken, but nobody is moved.
    if (!m_transferByClick) {
        PlayItemSound(m_name, "_AccessController", true);
        return true;
    }
    if (m_target == nullptr)
        return false;
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    ScriptHelper* helper = sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
    const str& targetName = m_target->GetName();
    // Hub and side-path targets are known by their names alone. Parents and children are notified
    // before the toggle is read, so a change they make to it still counts for this click. A
    // missing toggle refuses like an unfinished one.
    if (NameContains(targetName, "hub") || NameContains(targetName, "sp_")) {
        NotifyParents();
        NotifyChildren();
        const LogicalItem* toggle = m_owner != nullptr ? m_owner->FindItem("Whole_chapter_toggle") : nullptr;
        if (toggle == nullptr || toggle->GetState() != kStateVirtualDone) {
            Refuse();
            return true;
        }
    }
    if (HasUnfinishedInventory()) {
        // With firstclick_tooltip set, a gate named "door" asks for the guide
        // "door_inventory_firstclick" at the first such refusal and for "door_inventory" from then
        // on.
        if (helper != nullptr)
            helper->ShowGuide(m_name + (m_firstClickTooltip ? "_inventory_firstclick" : "_inventory"));
        m_firstClickTooltip = false;
        Refuse();
        return true;
    }
    if (m_blockedBy.IsNotEmpty() && m_owner != nullptr) {
        const LogicalItem* blocker = m_owner->FindItem(m_blockedBy);
        // A blocker name that finds no item does not block.
        if (blocker != nullptr && !blocker->IsCompleted(0)) {
            if (helper != nullptr)
                helper->ControllerBlockedDialog();
            Refuse();
            return true;
        }
    }
    PlayItemSound(m_name, "_AccessController", true);
    if (m_onTransferCallback.IsNotEmpty())
        RunCallback(m_onTransferCallback);
    if (m_finishMyInventory)
        FinishInventory();
    SurfaceContainer* container = sequence != nullptr ? sequence->GetContainer() : nullptr;
    // The parameter is handed over only when the target's surface is not in the container yet, and
    // before the switch below.
    if (m_owner != nullptr && (container == nullptr || container->FindSurface(targetName) == nullptr))
        m_owner->SetClickParam(m_clickParam);
    if (sequence == nullptr)
        return false;
    // A plain scene replaces the screen, while the eight states after it are entered as areas. Any
    // other target state returns false, although the sound and the transfer callback have already
    // run.
    const uint32_t targetState = m_target->GetState();
    if (targetState == kStateScene) {
        sequence->SwitchToScreen(targetName, m_forward, sequence->GetCurrentScene());
        return true;
    }
    if (targetState > kStateScene && targetState <= kStateScene + 8) {
        sequence->EnterArea(m_target);
        return true;
    }
    return false;
}

// Returns false on each path; the work is in the cursor. The tooltip is taken from the current
// state's record before the base class is called.
bool LogicalAccessControllerItem::MouseEnter(VisualItemSet* set)
{
    const LogicalItemComponent* record = FindState(m_state);
    m_stateTooltip = record != nullptr ? record->tooltip : str();
    if (!LogicalSceneItem::MouseEnter(set) || m_target == nullptr)
        return false;
    const str& targetName = m_target->GetName();
    // The name is tested before the state: a target with "jb_" in its name gets the board cursor
    // even when it is a scene, and a scene with "mg_" in its name gets the zoom cursor.
    if (NameContains(targetName, "jb_")) {
        SwitchCursorClass("default");
        SwitchCursor("board", m_stateTooltip);
    } else if (m_target->GetState() == kStateScene && !NameContains(targetName, "mg_")) {
        SwitchCursor("scene", m_stateTooltip);
    } else {
        SwitchCursorClass("default");
        SwitchCursor("zoomin", m_stateTooltip);
    }
    return false;
}

} // namespace zandor_interactive
