/*
 * Turns a click on a hidden object into a find. CheckClick filters the click first; Click then
 * picks the HUD flight, sound and statistics from the object's name and its HUD parents, and
 * finally moves the item to its found state. SetState moves the click registration between the
 * state records and finishes with the shared notification and redraw. Jewels share the filter but
 * have their own find, which counts nothing in the statistics. An object whose children are still
 * pending starts locked, and TryUnlock makes it findable once none of them is.
 */
#include "game/scene_logic/logical_misplaced_item.h"

#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/scene_hud_calls.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/statistics_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using QL50::str;

namespace {

constexpr int kStatisticsShard = 3;
constexpr int kStatisticsCollected = 6;
constexpr int kPickCoin = 1;
constexpr int kPickJournalPage = 5;
constexpr int kPickSceneJewel = 100;

bool IsRegion(const VisualItemSet* set)
{
    return set != nullptr && NameContains(set->GetName(), "_rg_");
}

void CountFind(int kind)
{
    if (StatisticsManager* statistics = GetStatisticsManager())
        statistics->GetCurrentActStatistics().AddItemCount(kind);
    // The score is refreshed even when there is no statistics manager to count into.
    GetSceneHudCalls().RefreshScore();
}

void PlaySound(const char* name)
{
    PlaySoundFromDatabase(name, 1.0f, false, 0, 0);
}

} // namespace

void LogicalMisplacedItem::LoadDefinition(QL50::TLuaTable& definition)
{
    SetInteresting(definition.GetBool("interesting", false));
    SetTutorial(definition.GetBool("tutorial", false));
    SetGlimps(definition.GetBool("glimps", true));
    m_isShard = NameContains(m_name, "jbshard");
    m_isNotebookPage = NameContains(m_name, "notebookpage");
}

void LogicalMisplacedItem::OnLoaded()
{
    LogicalSceneItem::OnLoaded();
    EnsurePlaceholderState(kStateFound);
}

void LogicalMisplacedItem::Complete(bool quiet)
{
    // After a quiet completion this keeps the state from before it; a notified one overwrites it
    // in SetState.
    m_savedState = m_state;
    SetState(kStateFound, !quiet);
}

void LogicalMisplacedItem::AfterLoad()
{
    // The cursor must be set before the base call, which registers mouse-over only for a record
    // that already has one.
    AssignPickCursor();
    LogicalSceneItem::AfterLoad();
    Lock(false);
    if (m_state != kStateLocked)
        if (LogicalItemComponent* record = FindState(kStateMisplaced))
            record->SetClickRegistered(true);
    RunStateCallback(m_state);
    RefreshVisuals(true);
}

bool LogicalMisplacedItem::SetState(int state, bool notify)
{
    if (!LogicalSceneItem::SetState(state, notify))
        return false;
    if (notify && m_state != m_previousState) {
        if (LogicalItemComponent* previous = FindState(m_previousState))
            previous->SetClickRegistered(false);
        m_savedState = m_state;
        // A found object gets no click registration, so its record is left out here.
        if (m_state != kStateFound)
            if (LogicalItemComponent* record = FindState(m_state))
                record->SetClickRegistered(true);
    }
    FinishStateChange(notify);
    return true;
}

// Holds only for a locked item; one without children can unlock at once, while a single pending
// child keeps it locked.
bool LogicalMisplacedItem::CanUnlock() const
{
    if (m_state != kStateLocked)
        return false;
    for (const LogicalItem* child : m_children)
        if (child->IsPending())
            return false;
    return true;
}

bool LogicalMisplacedItem::TryUnlock()
{
    if (!CanUnlock())
        return false;
    SetState(kStateMisplaced, true);
    return true;
}

// The registration changes only on the current state's record, and a later SetState registers
// clicks again whatever the flag says. CheckClick therefore tests the flag too and swallows such
// clicks.
void LogicalMisplacedItem::SetPickable(bool pickable)
{
    m_pickable = pickable;
    if (LogicalItemComponent* record = FindState(m_state)) {
        record->SetClickRegistered(pickable);
        record->SetMouseOverRegistered(pickable);
    }
}

bool LogicalMisplacedItem::HasInventoryParent() const
{
    for (const LogicalItem* parent : m_parents)
        if (parent->IsHudItem() && (parent->IsOfKind(kStateInventory) || parent->HasHudParent()))
            return true;
    return false;
}

// A cursor already set on the record wins. Shards get "pick" unconditionally, other objects only
// with a HUD parent and a parent scene whose name contains "ag_".
void LogicalMisplacedItem::AssignPickCursor()
{
    LogicalItemComponent* record = FindState(kStateMisplaced);
    if (record == nullptr || record->GetMouseOverCursor().IsNotEmpty())
        return;
    if (m_isShard) {
        record->SetMouseOverCursor("pick");
        return;
    }
    const LogicalItem* area = FindParentOfKind(kStateScene);
    if (area != nullptr && NameContains(area->GetName(), "ag_") && HasHudParent())
        record->SetMouseOverCursor("pick");
}

LogicalMisplacedItem::Precheck LogicalMisplacedItem::CheckClick(VisualItemSet* set, bool forwarded)
{
    // Tested before the base Click, so a blocked click does not run the click callback either.
    if (GameStateStore* store = GetGameStateStore())
        if (store->MisplacedBlocking->Peek())
            return Precheck::Refused;
    // The base call runs the click callback, which may change the state, so the state is tested
    // after it. An unpickable object has run its callback by then as well.
    if (!LogicalSceneItem::Click(set, forwarded) || m_state != kStateMisplaced)
        return Precheck::Refused;
    return m_pickable ? Precheck::Go : Precheck::Swallowed;
}

bool LogicalMisplacedItem::Click(VisualItemSet* set, bool forwarded)
{
    const Precheck check = CheckClick(set, forwarded);
    if (check != Precheck::Go)
        return check == Precheck::Swallowed;
    const bool hudParent = HasHudParent();
    // A region that no HUD item collects ends here, before any statistics or flights, even when
    // its name marks it as a shard or a page.
    if (IsRegion(set) && !hudParent) {
        SetState(kStateFound, true);
        PlayItemSound(m_name, "_Misplaced", true);
        return true;
    }
    SceneHudCalls& hud = GetSceneHudCalls();
    // This count is separate from the one for collected objects below: a shard with a HUD parent
    // adds one to kind 3 here and one to kind 6 there.
    if (m_isShard)
        CountFind(kStatisticsShard);
    else if (m_isNotebookPage)
        hud.StartPick(kPickJournalPage, set);
    if (!hudParent) {
        if (NameContains(m_name, "goldenlioncoin")) {
            hud.StartPick(kPickCoin, set);
            PlaySound("found_coin");
        } else {
            PlayItemSound(m_name, "_Misplaced", true);
        }
    } else {
        if (HasInventoryParent()) {
            hud.SetItemFlyingToInventory(this);
            PlaySound("found_adventure_item");
        } else {
            // A region has no flight of its own, but with a HUD parent it still plays its sound
            // and is counted.
            if (!IsRegion(set))
                hud.StartItemPick(set);
            PlayItemSound(m_name, "_Misplaced", true);
        }
        CountFind(kStatisticsCollected);
    }
    SetState(kStateFound, true);
    if (m_isShard)
        hud.StartShardFlight(set);
    return true;
}

bool LogicalJewelMisplacedItem::Click(VisualItemSet* set, bool forwarded)
{
    const Precheck check = CheckClick(set, forwarded);
    if (check != Precheck::Go)
        return check == Precheck::Swallowed;
    PlaySound("found_jewel");
    const std::string name = m_name.c_str();
    const size_t at = name.find("scenejewel");
    if (at == std::string::npos)
        FatalError(QL50::Format("Wrong scene jewel name %s", m_name));
    // "scenejewel" is 10 characters long, so this is the index right after it. For "scenejewel3"
    // it is 10, the digit is 3 and the pick code 103. Only one character is read, so
    // "scenejewel12" gives 101, and a character that is no digit gives 100.
    const size_t digitAt = at + 10;
    if (digitAt >= name.size())
        FatalError(QL50::Format("Too short name of %s", m_name));
    const char digit = name[digitAt];
    const int number = digit >= '0' && digit <= '9' ? digit - '0' : 0;
    GetSceneHudCalls().StartPick(kPickSceneJewel + number, set);
    SetState(kStateFound, true);
    return true;
}

} // namespace zandor_interactive
