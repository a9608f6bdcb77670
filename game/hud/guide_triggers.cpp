/*
 * Builds guide triggers from script tables and tests them against what the guide manager holds.
 * CreateGuideTrigger picks the class from the table, and the constructor copies its settings out,
 * so the table is not read again. IsSatisfied compares those settings with the manager's times,
 * names and parameters, or with a logical item found in the current sequence. Only the triggers
 * that switch an item, raise a name or set the inventory delay do anything in OnFired.
 */
#include "game/hud/guide_triggers.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/hud/guide_manager.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/scene_logic/script_helper.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_container.h"

#include "core/platform/clock.h"
#include "core/script/lua_table.h"

#include <memory>

namespace zandor_interactive {

using QL50::str;
using QL50::TLuaTable;

namespace {

// The default arrives as a double and is cut to a whole number before the lookup.
int32_t ReadInt(TLuaTable& table, const char* key, double defaultValue)
{
    return table.GetInteger(key, int32_t(defaultValue));
}

// Gives 0 both without a clock manager and without a current clock, so callers cannot tell either
// from a clock that reads 0.
uint32_t CurrentClockTime()
{
    ClockManager* clocks = GetClockManager();
    if (clocks == nullptr)
        return 0;
    const std::shared_ptr<QL50::TClock> clock = clocks->GetCurrentClock();
    return clock ? clock->GetTime() : 0;
}

bool SameIgnoringCase(const str& a, const str& b)
{
    // Copies are lowered, so the caller's strings keep their case.
    str left = a;
    str right = b;
    return left.ToLower() == right.ToLower();
}

} // namespace

// Null when no sequence is current or it has no script helper, so callers check the result before
// using it.
LogicalItem* FindGuideLogicalItem(const str& name)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence == nullptr || sequence->GetScriptHelper() == nullptr)
        return nullptr;
    return sequence->GetScriptHelper()->FindLogicalItem(name, true);
}

std::unique_ptr<GuideTrigger> CreateGuideTrigger(TLuaTable& table)
{
    // A missing type reads as 0, which has no case and is fatal like any other unknown number; 4
    // and 8 have none either.
    switch (ReadInt(table, "Type", 0)) {
    case 1:
        return std::make_unique<GuideTimeTrigger>(table);
    case 2:
        return std::make_unique<GuideLogicalTrigger>(table);
    case 3:
        return std::make_unique<GuideMissplacedTrigger>(table);
    case 5:
        return std::make_unique<GuidePlacementClickedTrigger>(table);
    case 6:
        return std::make_unique<GuideDurationTrigger>(table);
    case 7:
        return std::make_unique<GuideRelativeTimeTrigger>(table);
    case 9:
        return std::make_unique<GuideNameTrigger>(table);
    case 10:
        return std::make_unique<GuideClickableClickedTrigger>(table);
    case 11:
        return std::make_unique<GuideLoSwitchTrigger>(table);
    case 12:
        return std::make_unique<GuideGenerateNameTrigger>(table);
    case 13:
        return std::make_unique<GuideGenerateAdvHudStayDuration>(table);
    default:
        // No return follows, so this relies on FatalError not coming back.
        FatalError("Can not recognize trigger type");
    }
}

GuideTimeTrigger::GuideTimeTrigger(TLuaTable& table)
    : m_surfaceType(ReadInt(table, "Surface", 0)), m_startTime(ReadInt(table, "StartTime", 0))
{
}

bool GuideTimeTrigger::IsSatisfied(const GuideManager& manager)
{
    // Examined every frame on every screen: a surface type that is not
    // showing simply has not been shown long enough.
    uint32_t time = 0;
    // The call fills in time, so it has to stand before the comparison. The start time itself is
    // not enough: with 3000 the trigger fails at 3000 and passes at 3001.
    return manager.GetSlotTime(m_surfaceType, time) && time > uint32_t(m_startTime);
}

GuideLogicalTrigger::GuideLogicalTrigger(TLuaTable& table)
    : m_itemName(table.GetString("LogicalName", str())), m_state(ReadInt(table, "LogicalState", 0))
{
}

bool GuideLogicalTrigger::IsSatisfied(const GuideManager& manager)
{
    LogicalItem* item = FindGuideLogicalItem(m_itemName);
    // Compared by address: the manager's state parameter must be this very item, not just one in
    // the same state.
    if (item == nullptr || manager.GetStateParameter() != item)
        return false;
    // State 0, which is also the default, accepts whatever state the item is in.
    return m_state == 0 || item->GetState() == uint32_t(m_state);
}

GuideMissplacedTrigger::GuideMissplacedTrigger(TLuaTable& table)
    : m_itemName(table.GetString("LogicalName", str())),
      m_placementName(table.GetString("PlacementName", str()))
{
}

bool GuideMissplacedTrigger::IsSatisfied(const GuideManager& manager)
{
    // With neither name given, any misplacement will do and the manager's items are not looked at.
    if (m_itemName.IsEmpty() && m_placementName.IsEmpty())
        return true;
    // A name given is a side that must be there and so named; a side left
    // unnamed is not looked at.
    const LogicalItem* item = manager.GetMisplacedItem();
    const LogicalItem* placement = manager.GetMisplacementTarget();
    if (!m_itemName.IsEmpty() && (item == nullptr || item->GetName() != m_itemName))
        return false;
    if (!m_placementName.IsEmpty() && (placement == nullptr || placement->GetName() != m_placementName))
        return false;
    return true;
}

GuidePlacementClickedTrigger::GuidePlacementClickedTrigger(TLuaTable& table)
    : m_itemName(table.GetString("Item", str()))
{
}

bool GuidePlacementClickedTrigger::IsSatisfied(const GuideManager& manager)
{
    // Without an item in the script any click on a placement counts, even when the manager holds
    // no item.
    if (m_itemName.IsEmpty())
        return true;
    const LogicalItem* item = manager.GetPlacementParameter();
    return item != nullptr && item->GetName() == m_itemName;
}

// Built at clock time 5000 with a duration of 3000, the deadline is 8000 and the test first passes
// at 8001.
GuideDurationTrigger::GuideDurationTrigger(TLuaTable& table)
    : m_deadline(CurrentClockTime() + uint32_t(ReadInt(table, "Duration", 0)))
{
}

bool GuideDurationTrigger::IsSatisfied(const GuideManager& manager)
{
    return manager.GetCurrentTime() > m_deadline;
}

GuideRelativeTimeTrigger::GuideRelativeTimeTrigger(TLuaTable& table)
    : m_duration(ReadInt(table, "Duration", 0)), m_name(table.GetString("Name", str()))
{
}

// This test also arms the trigger, so it must run while the manager still holds the name;
// otherwise the wait never starts.
bool GuideRelativeTimeTrigger::IsSatisfied(const GuideManager& manager)
{
    const str& triggered = manager.GetTriggeredName();
    if (triggered.IsEmpty() && m_deadline == 0)
        return false;
    // Its own name restarts the wait even when a deadline is running or has passed, and the arming
    // call itself is not satisfied. At time 2000 with a duration of 500 the deadline is 2500.
    if (!triggered.IsEmpty() && SameIgnoringCase(m_name, triggered)) {
        m_deadline = manager.GetCurrentTime() + uint32_t(m_duration);
        return false;
    }
    // Another name leaves a running deadline alone. Zero means not armed, so it must be ruled out
    // before the time is compared.
    return m_deadline != 0 && manager.GetCurrentTime() > m_deadline;
}

GuideNameTrigger::GuideNameTrigger(TLuaTable& table) : m_name(table.GetString("Name", str()))
{
}

bool GuideNameTrigger::IsSatisfied(const GuideManager& manager)
{
    const str& triggered = manager.GetTriggeredName();
    // Without the check for an empty name, a trigger that has no name would match whenever nothing
    // was raised.
    return !triggered.IsEmpty() && SameIgnoringCase(m_name, triggered);
}

GuideClickableClickedTrigger::GuideClickableClickedTrigger(TLuaTable& table)
    : m_clickable(table.GetString("Clickable", str()))
{
}

bool GuideClickableClickedTrigger::IsSatisfied(const GuideManager& manager)
{
    // No clickable in the script means that any click satisfies it.
    return m_clickable.IsEmpty() || SameIgnoringCase(m_clickable, manager.GetClickedName());
}

GuideLoSwitchTrigger::GuideLoSwitchTrigger(TLuaTable& table) : m_itemName(table.GetString("Item", str()))
{
}

bool GuideLoSwitchTrigger::IsSatisfied(const GuideManager&)
{
    const LogicalItem* item = FindGuideLogicalItem(m_itemName);
    // Asks the item itself, not the manager. Once OnFired has switched the item, this fails until
    // something puts it back into the armed state.
    return item != nullptr && item->GetState() == uint32_t(kArmedState);
}

void GuideLoSwitchTrigger::OnFired(GuideManager&)
{
    // Looked up again, not kept from the test, and left alone if it is no longer found.
    if (LogicalItem* item = FindGuideLogicalItem(m_itemName))
        item->SetState(kSwitchedState, true);
}

GuideGenerateNameTrigger::GuideGenerateNameTrigger(TLuaTable& table) : m_name(table.GetString("Name", str()))
{
}

void GuideGenerateNameTrigger::OnFired(GuideManager& manager)
{
    // The whole effect of this trigger; its test passes every time.
    manager.TriggerName(m_name);
}

GuideGenerateAdvHudStayDuration::GuideGenerateAdvHudStayDuration(TLuaTable& table)
    : m_duration(ReadInt(table, "Duration", 2000))
{
}

void GuideGenerateAdvHudStayDuration::OnFired(GuideManager& manager)
{
    const std::shared_ptr<HudInterface> hud = GetHudSurface(manager.GetContainer(), false);
    // A missing HUD or one of another class gives null from the cast, and the delay then stays as
    // it was.
    if (auto* sceneHud = dynamic_cast<SceneHud*>(hud.get()))
        sceneHud->SetInventoryHideDelay(uint32_t(m_duration));
}

} // namespace zandor_interactive
