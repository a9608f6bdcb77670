// The scene functions that reach the items' states and script slots, move
// between scenes and zoom-ins, register items for the mouse, and queue calls
// for later.
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/delayed_lua_calls.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/logical_item_states.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/core/fatal_error.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/format.h"
#include "core/platform/log.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The valid slot indices are 0, 1 and 2, for the integer and the float slots alike.
constexpr unsigned kScriptSlots = 3;
// EnterArea compares an item's state with this number to choose between opening an area over the
// scene and switching the screen.
constexpr uint32_t kZoominAreaState = 3501;
constexpr int kHubOrSpecialExit = 3;
constexpr uint32_t kLeaveBackDelay = 5300;
constexpr uint32_t kNotifyDelay = 1000;

// Guards the slot arrays, which are indexed directly by the callers. The index is unsigned, so the
// upper bound is enough: 2 passes, 3 is refused with a warning that names the calling function.
bool SlotInRange(const char* function, const str& name, unsigned index)
{
    if (index < kScriptSlots)
        return true;
    LogWarning("SCRIPT", Format("%s: item %s has no script slot %u", function, name, index));
    return false;
}

} // namespace

// Takes down where the player is at the moment of queuing, so that the queue receives plain values
// and needs no access to the sequence.
DelayedCallPlace ScriptHelper::GetDelayedCallPlace() const
{
    DelayedCallPlace place;
    // The delayed functions below mostly have no initialisation check of their own; this flag
    // tells the queue about it instead.
    place.initialising = m_sequence->DuringInit();
    place.currentScene = m_sequence->GetCurrentScene();
    place.currentZoomin = m_sequence->GetCurrentZoomin();
    place.container = m_sequence->GetContainer();
    return place;
}

// The delayed calls of this class all pass through here, which adds the current place to the
// caller's arguments.
void ScriptHelper::QueueDelayedLuaCall(str code, unsigned delay, str surface, unsigned priority, str name)
{
    // The namespace has to be spelled out: inside the class the bare name would find this member,
    // which takes no place argument.
    zandor_interactive::QueueDelayedLuaCall(GetDelayedCallPlace(), code, delay, surface, priority, name);
}

// Writes one script slot of the item. An unknown item or an index above 2 leaves everything
// unchanged; IndexCardClicked keeps each card's place in slot 0 this way.
void ScriptHelper::SetItemInt(str name, unsigned index, unsigned value)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        if (SlotInRange("SetItemInt", name, index))
            item->scriptInts[index] = value;
}

void ScriptHelper::SetItemFloat(str name, unsigned index, double value)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        if (SlotInRange("SetItemFloat", name, index))
            item->scriptFloats[index] = value;
}

// An unknown item and a bad index both give 0, which a script cannot tell from a stored 0.
unsigned ScriptHelper::GetItemInt(str name, unsigned index)
{
    LogicalItem* item = FindLogicalItem(name, true);
    if (item == nullptr || !SlotInRange("GetItemInt", name, index))
        return 0;
    return item->scriptInts[index];
}

// Finds the record that the four registration functions change, which is the one for the item's
// current state. Registration is thus set on a state's record and not on the item as a whole, so a
// script that wants it in another state must register again there.
LogicalItemComponent* ScriptHelper::FindRegistrationRecord(const str& name) const
{
    LogicalItem* item = FindLogicalItem(name, true);
    if (item == nullptr) {
        LogWarning("LO", Format("ITEM %s Not found, not registering.", name));
        return nullptr;
    }
    LogicalItemComponent* record = item->FindState(item->GetState());
    if (record == nullptr)
        LogWarning("LO", Format("ITEM %s could not found active component, not registering.", name));
    return record;
}

void ScriptHelper::RegisterForClicks(str name)
{
    if (LogicalItemComponent* record = FindRegistrationRecord(name))
        record->SetClickRegistered(true);
}

void ScriptHelper::UnRegisterForClicks(str name)
{
    if (LogicalItemComponent* record = FindRegistrationRecord(name))
        record->SetClickRegistered(false);
}

void ScriptHelper::RegisterForMO(str name)
{
    if (LogicalItemComponent* record = FindRegistrationRecord(name))
        record->SetMouseOverRegistered(true);
}

void ScriptHelper::UnRegisterForMO(str name)
{
    if (LogicalItemComponent* record = FindRegistrationRecord(name))
        record->SetMouseOverRegistered(false);
}

// Callers use the result without a null test, and EnterArea reads its state straight away, so they
// count on FatalError not coming back for an unknown name.
LogicalItem* ScriptHelper::FindAreaToEnter(const str& name) const
{
    LogicalItem* item = FindLogicalItem(name, true);
    if (item == nullptr)
        FatalError(Format("Trying to enter nonexistent Scene LO %s", name));
    return item;
}

void ScriptHelper::EnterZoomin(str name)
{
    // This stands before the lookup, so a name that does not exist is not fatal while the sequence
    // is initialising.
    if (m_sequence->DuringInit())
        return;
    m_sequence->EnterArea(FindAreaToEnter(name));
}

// Goes to an area by name, whichever sort it is: an item in state 3501 is entered as an area of
// the sequence, and one in any other state is reached by switching the screen. The name is added
// to the surfaces to precache in both cases.
void ScriptHelper::EnterArea(str name)
{
    if (m_sequence->DuringInit())
        return;
    LogicalItem* item = FindAreaToEnter(name);
    m_sequence->AddPrecacheSurface(name);
    if (item->GetState() == kZoominAreaState)
        m_sequence->EnterArea(item);
    else
        m_sequence->SwitchToScreen(name, true, str());
}

// Hides the zoom-in and blocks its input, then deactivates it if it is the top surface.
void ScriptHelper::CloseZoomin()
{
    SurfaceContainer* container = m_sequence->GetContainer();
    if (container == nullptr)
        return;
    const std::shared_ptr<BasicSurface> zoomin = container->GetSurfaceByType(ContainerSlot::kZoomin, false);
    // A zoom-in that is already hidden ends the call here, so closing twice does not touch the
    // activation heap a second time.
    if (!zoomin || zoomin->GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    zoomin->SetVisible(false);
    zoomin->SetInputBlocked(true);
    // Screens close the zoom-in again when they come (the journal does each
    // time it is activated, as after the pause); one already off the top of
    // the activation heap is only hidden.
    if (container->GetTopSurface() != zoomin)
        return;
    container->DeactivateZoominOnTop();
}

// Queues CloseZoomin under the name of the zoom-in present now; without one, nothing is queued.
// Visibility is not tested here, because CloseZoomin tests it when the call runs, and a zoom-in
// hidden in the meantime makes it return early.
void ScriptHelper::DelayCloseZoomin(unsigned delay)
{
    if (m_sequence->DuringInit())
        return;
    SurfaceContainer* container = m_sequence->GetContainer();
    if (container == nullptr)
        return;
    const std::shared_ptr<BasicSurface> zoomin = container->GetSurfaceByType(ContainerSlot::kZoomin, false);
    if (zoomin)
        QueueDelayedLuaCall("CloseZoomin()", delay, zoomin->GetName(), kDelayedCallPriority, str());
}

// Looks at whatever surface is on top and acts only if its kind is zoom-in, where CloseZoomin
// starts from the zoom-in slot and may find a surface lower down.
void ScriptHelper::DeactivateZoominWhenOnTop()
{
    SurfaceContainer* container = m_sequence->GetContainer();
    if (container == nullptr)
        return;
    const std::shared_ptr<BasicSurface> top = container->GetTopSurface();
    if (!top || !top->IsOfKind(SurfaceKind::kZoomin))
        return;
    // The surface is hidden and blocked while it is still on top, and only then popped; the local
    // shared pointer keeps it valid throughout.
    top->SetVisible(false);
    top->SetInputBlocked(true);
    container->PopTopSurface();
}

void ScriptHelper::Precache(str name)
{
    if (m_sequence->DuringInit())
        return;
    if (SurfaceContainer* container = m_sequence->GetContainer())
        container->CacheSurface(name);
}

void ScriptHelper::PrecacheAndSwitchTo(str name)
{
    if (m_sequence->DuringInit())
        return;
    // The list of surfaces to precache is emptied before the switch, whereas EnterArea adds its
    // target to that list.
    m_sequence->ClearPrecacheSurfaces();
    m_sequence->SwitchToScreen(name, true, str());
}

// Goes back only if the player is still in the named scene. This matters for calls that arrive
// late through DelayedLeaveBackFrom: once the player has moved on, they do nothing.
void ScriptHelper::LeaveBackFrom(str name)
{
    if (!name.IsEmpty() && name == m_sequence->GetCurrentScene())
        m_sequence->GoBack();
}

void ScriptHelper::DelayedLeaveBackFrom(str name)
{
    // The name is placed between single quotes in Lua text, so it must not contain one itself. A
    // scene named hall gives LeaveBackFrom('hall'); which is queued for the hud surface with a
    // delay of 5300.
    QueueDelayedLuaCall(Format("LeaveBackFrom('%s');", name), kLeaveBackDelay, "hud", kDelayedCallPriority,
                        str());
}

// Leaves the scene only if the name belongs to an area item without an open exit of kind 3. An
// unknown name or another type of item makes the cast give null, and the player stays.
void ScriptHelper::LeaveBackFromHo(str name)
{
    auto* area = dynamic_cast<LogicalAreaItem*>(FindLogicalItem(name, true));
    if (area != nullptr && !area->HasOpenExitOfKind(kHubOrSpecialExit))
        LeaveBackFrom(name);
}

bool ScriptHelper::InScene(str name)
{
    return m_sequence->GetCurrentScene() == name;
}

bool ScriptHelper::ZoominActive(str name)
{
    return m_sequence->GetCurrentZoomin() == name;
}

void ScriptHelper::WriteRequest(str)
{
}

void ScriptHelper::DelayedLuaCall(str code, unsigned delay)
{
    QueueDelayedLuaCall(code, delay, str(), kDelayedCallPriority, str());
}

// The one delayed wrapper that lets the script choose the priority; the others pass
// kDelayedCallPriority.
void ScriptHelper::PriorityDelayedLuaCall(str code, unsigned delay, unsigned priority)
{
    QueueDelayedLuaCall(code, delay, str(), priority, str());
}

void ScriptHelper::DelayedSurfaceLuaCall(str code, unsigned delay, str surface)
{
    QueueDelayedLuaCall(code, delay, surface, kDelayedCallPriority, str());
}

// Builds the call's text from function and parameter at once, so what is queued is fixed now and
// later changes in the script do not alter it.
void ScriptHelper::DelayedParametricLuaCall(str function, str parameter, unsigned delay, str surface)
{
    QueueDelayedLuaCall(FormatParametricCall(function, parameter), delay, surface, kDelayedCallPriority,
                        str());
}

void ScriptHelper::DelayedImportantParametricLuaCall(str function, str parameter, unsigned delay, str surface)
{
    DelayedParametricLuaCall(function, parameter, delay, surface);
}

void ScriptHelper::DelayedNotify(str name)
{
    // For the screen the player is on, as the other wrappers without a
    // surface: parked under the item's own name, it would wait for a surface
    // that never comes.
    QueueDelayedLuaCall(FormatNotifyCall(name), kNotifyDelay, str(), kDelayedCallPriority, str());
}

void ScriptHelper::DelayShowGuide(str name, unsigned delay, str surface)
{
    QueueDelayedLuaCall(FormatShowGuideCall(name), delay, surface, kDelayedCallPriority, str());
}

void ScriptHelper::DelayHandleAnimation(str name, str command, unsigned delay)
{
    QueueDelayedLuaCall(FormatHandleAnimationCall(name, command), delay, str(), kDelayedCallPriority, str());
}

// The item is not looked up here, so an unknown name goes unnoticed at the time of queuing.
void ScriptHelper::DelaySetLOState(str name, unsigned state, unsigned delay)
{
    QueueDelayedLuaCall(FormatSetStateCall(name, state), delay, str(), kDelayedCallPriority, str());
}

} // namespace zandor_interactive
