/*
 * Runs one area: it hands clicks and mouse moves to the children concerned with the touched set,
 * counts what is left to find and runs the area's scripts when the count calls for it.
 * LoadDefinition reads the callbacks, and AfterLoad looks up the named items and arms the
 * callbacks that can be used up. BindSurface and UpdateArea keep input flags and the object list
 * in step with the screen. CheckUpdate ties the counting to the scripts by way of CountRemaining,
 * IsEmpty and Consume. Gates connect the areas: an area looks through its exits to their targets
 * to judge whether there is still somewhere to go.
 */
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_travelling_item.h"

#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"

#include "game/core/fatal_error.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::str;

namespace {

// Compared for equality in CheckUpdate, so the half-empty callback belongs to a count of exactly
// six, not to six or fewer.
constexpr unsigned kHalfEmptyCount = 6;

// The area a gate leads to; null for a gate without a target.
LogicalAreaItem* GateTarget(const LogicalItem* gate)
{
    // A target that is not an area gives null as well, so callers skip it like a missing one.
    return dynamic_cast<LogicalAreaItem*>(GetGateTarget(gate));
}

// Wider than the plain state test, because a gate locked only from outside the chapter counts as
// open here. A gate merely due to open does not; IsEmpty asks IsGateOpenOrOpening for that.
bool IsOpenGate(const LogicalItem* gate)
{
    return gate->GetState() == kStateAccessController ||
           (gate->GetState() == kStateLocked && gate->IsLockedOutsideChapter());
}

// Finds the part anywhere in the name, not only at its start.
bool Contains(const str& text, const char* part)
{
    return std::string(text.c_str()).find(part) != std::string::npos;
}

SurfaceContainer* Container()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr ? sequence->GetContainer() : nullptr;
}

} // namespace

LogicalAreaItem::LogicalAreaItem(PuzzleLogicalBlock* owner) : LogicalItem(owner)
{
}

LogicalAreaItem::~LogicalAreaItem() = default;

void LogicalAreaItem::LoadDefinition(QL50::TLuaTable& definition)
{
    // A key that is missing leaves its field empty, which the code below takes as no callback.
    const std::pair<const char*, str*> keys[] = {
        {"lua_callback_on_enter", &m_onEnter},          {"lua_callback_on_empty", &m_onEmpty},
        {"lua_callback_on_empty_v1", &m_onEmptyV1},     {"lua_callback_on_empty_v2", &m_onEmptyV2},
        {"lua_callback_on_all_ho_v1", &m_onAllHoV1},    {"lua_callback_on_all_ho_v2", &m_onAllHoV2},
        {"lua_callback_on_half_empty", &m_onHalfEmpty}, {"lua_callback_on_first_render", &m_onFirstRender},
    };
    for (const auto& [key, field] : keys)
        *field = definition.GetString(key, str());
    m_location = definition.GetBool("location", false);
    // rfind from position 0 tests the start only: "ho_attic" is a list area, "old_ho_attic" is
    // not. The flag decides how CountRemaining counts.
    m_isHoArea = std::string(m_name.c_str()).rfind("ho_", 0) == 0;
    // Consume empties the working strings, so the texts as defined are kept apart for Rearm. The
    // enter, empty and first-render callbacks have no such copy, as nothing here uses them up.
    m_onEmptyV1Definition = m_onEmptyV1;
    m_onEmptyV2Definition = m_onEmptyV2;
    m_onHalfEmptyDefinition = m_onHalfEmpty;
    m_onAllHoV1Definition = m_onAllHoV1;
    m_onAllHoV2Definition = m_onAllHoV2;
    if (m_owner != nullptr)
        m_owner->AddArea(this);
    // Only the table is kept for now; AfterLoad turns its names into items.
    m_endingItemsTable = definition.GetTable("ending_items");
}

void LogicalAreaItem::AfterLoad()
{
    LogicalItem::AfterLoad();
    // The travelling items of the area keep out of each other's way.
    for (LogicalItem* child : m_children)
        if (auto* travelling = dynamic_cast<LogicalTravellingItem*>(child))
            travelling->SetOwnerArea(this);
    // For "ho_attic" this looks for "ho_attic_v2". Without such an item the versioned callbacks do
    // not run.
    m_versionSwitch = Find(m_name + "_v2");
    m_timekeeper = nullptr;
    const str timekeeperName = m_name + "_timekeeper";
    // The timekeeper must be a parent of the virtual kind with exactly this name; the first match
    // is taken.
    for (LogicalItem* parent : m_parents)
        if (parent->IsOfKind(kStateVirtual) && parent->GetName() == timekeeperName) {
            m_timekeeper = parent;
            break;
        }
    m_knownEmpty = false;
    if (m_timekeeper != nullptr && m_isHoArea)
        BuildItemGroups();
    DistributeJewelsAndCoins();
    if (m_endingItemsTable) {
        const unsigned length = m_endingItemsTable->GetLength();
        // Lua lists count from 1, so the last index is the length itself.
        for (unsigned i = 1; i <= length; ++i) {
            const str name = m_endingItemsTable->GetStringAt(i, str());
            LogicalItem* item = Find(name);
            // An unknown name is a fatal error and is not skipped, which is why IsEmpty uses these
            // entries without a null check.
            if (item == nullptr)
                FatalError(QL50::Format("Error with item %s definition for area %s", name, m_name));
            m_endingItems.push_back(item);
        }
        // With the table gone, a second AfterLoad does not append the same items again.
        m_endingItemsTable.reset();
    }
    Rearm();
}

// Restores the callbacks that Consume has emptied, so that they can run once more.
void LogicalAreaItem::Rearm()
{
    m_onEmptyV1 = m_onEmptyV1Definition;
    m_onEmptyV2 = m_onEmptyV2Definition;
    m_onHalfEmpty = m_onHalfEmptyDefinition;
    m_onAllHoV1 = m_onAllHoV1Definition;
    m_onAllHoV2 = m_onAllHoV2Definition;
}

// When there is a script helper its answer is final, even a null one. The owning block is asked
// only when there is no helper.
LogicalItem* LogicalAreaItem::Find(const str& name) const
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    if (sequence != nullptr && sequence->GetScriptHelper() != nullptr)
        return sequence->GetScriptHelper()->FindLogicalItem(name, true);
    return m_owner != nullptr ? m_owner->FindItem(name) : nullptr;
}

void LogicalAreaItem::ResetToKindState()
{
    // If several records lie in the scene range, the last one in iteration order wins; with none
    // the state stays as it was.
    for (const auto& [state, record] : m_states)
        if (state >= kStateScene && state <= kStateParalaxScene)
            m_state = state;
    m_initialState = m_state;
}

void LogicalAreaItem::BindSurface(const str& screenName, bool attach, std::shared_ptr<BasicSurface> surface)
{
    LogicalItem::BindSurface(screenName, attach, surface);
    // The children hear of every screen, not just the area's own, and before the name test below
    // ends the call. The copy keeps the walk valid should a child change the list.
    const std::vector<LogicalItem*> children = m_children;
    for (LogicalItem* child : children) {
        child->BindSurface(screenName, attach, surface);
        if (attach)
            child->RefreshVisuals(true);
    }
    if (screenName != m_name)
        return;
    m_attached = attach;
    // Catches up on an update that was asked for while the area had no surface.
    if (attach && m_updatePending)
        UpdateArea();
    // Detaching takes the list away for both sorts of area; attaching shows it only for a
    // close-up.
    if (!attach || !TakesTheScreen())
        ShowHoList(attach);
}

// A scene of its own, not a close-up over one. Its list goes into the HUD
// when it is entered (UpdateArea), in a control of its own: one loaded
// ahead, or reachable through an open door, would otherwise add its lines to
// the list of the scene still shown, which a close-up's lines rightly join.
bool LogicalAreaItem::TakesTheScreen() const
{
    return m_state == kStateScene || m_state == kStateParalaxScene;
}

void LogicalAreaItem::UpdateArea()
{
    // The request is noted first, so if the area is not attached it stays pending until
    // BindSurface attaches the surface and calls again.
    m_updatePending = true;
    if (!m_attached)
        return;
    m_updatePending = false;
    const std::vector<LogicalItem*> children = m_children;
    for (LogicalItem* child : children)
        child->ApplyRecordFlags(m_name);
    ShowHoList(true);
    // Called for its side effect: it refreshes m_knownEmpty, which CheckUpdate may not reach
    // because it can return early.
    IsEmpty();
    CheckUpdate();
}

// A list area counts the listed names whose items are not complete, and a name without an item
// counts as nothing: of three names, one complete and one unknown, 1 remains. Other areas count
// the children that are still misplaced.
unsigned LogicalAreaItem::CountRemaining()
{
    unsigned remaining = 0;
    if (m_isHoArea) {
        for (const str& name : GetHoListNames()) {
            const LogicalItem* item = Find(name);
            if (item != nullptr && !item->IsCompleted(0))
                ++remaining;
        }
        return remaining;
    }
    for (const LogicalItem* child : m_children)
        remaining += child->GetState() == kStateMisplaced ? 1 : 0;
    return remaining;
}

bool LogicalAreaItem::HasPendingPlacement() const
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const LogicalItem* child) { return child->GetState() == kStateAwaitingItem; });
}

bool LogicalAreaItem::HasShardLeft() const
{
    // Shards are misplaced items named "jbshard"; the kind marks them.
    return std::any_of(m_children.begin(), m_children.end(), [](const LogicalItem* child) {
        return child->GetState() == kStateMisplaced && child->IsShard();
    });
}

// Shards become interesting only once nothing else is counted. Outside a list area a misplaced
// shard is counted itself, so this takes effect in list areas.
void LogicalAreaItem::ReleaseShards()
{
    if (CountRemaining() != 0)
        return;
    for (LogicalItem* child : m_children)
        if (child->GetState() == kStateMisplaced && child->IsShard())
            child->SetInteresting(true);
}

// Empty means that nothing remains to be placed or found, no open way leads on, and the ending
// items are complete. m_knownEmpty is cleared first and set only after the last test, so an early
// return leaves it false.
bool LogicalAreaItem::IsEmpty()
{
    m_knownEmpty = false;
    if (HasPendingPlacement() || HasShardLeft())
        return false;
    // A gate whose last item was just found is still locked while the find
    // tells its parents, and the area may hear first: it counts as open, or
    // the object that opens the way on would end the visit before it.
    for (const LogicalItem* exit : m_exits) {
        if (!IsGateOpenOrOpening(exit))
            continue;
        const LogicalAreaItem* target = GateTarget(exit);
        // An open gate without a known area behind it counts as a way on.
        if (target == nullptr)
            return false;
        const str& name = target->GetName();
        // Ways to these places do not keep the area going: an open gate to "hub_one" is passed
        // over, one to "attic" makes the area not empty.
        if (!Contains(name, "hub") && !Contains(name, "ag_") && !Contains(name, "rg_"))
            return false;
    }
    if (CountRemaining() > 0)
        return false;
    for (const LogicalItem* item : m_endingItems)
        if (!item->IsCompleted(0))
            return false;
    m_knownEmpty = true;
    return true;
}

void LogicalAreaItem::Consume(str& armed)
{
    if (armed.IsEmpty())
        return;
    // The text is copied and the field cleared before the script runs. Should the script lead back
    // into CheckUpdate, it finds the field empty and does not run the callback a second time.
    const str code = armed;
    armed = str();
    RunCallback(code);
}

// Returns false when it was not the moment to look and true when the tests were made, whatever
// they found. It waits until the owner has initialised and the top surface is hidden-object
// gameplay.
bool LogicalAreaItem::CheckUpdate()
{
    if (OwnerInitialising())
        return false;
    SurfaceContainer* container = Container();
    if (container == nullptr)
        return false;
    const std::shared_ptr<BasicSurface> top = container->GetTopSurface();
    if (!top || !top->IsOfKind(SurfaceKind::kHiddenObjectGameplay))
        return false;
    // A close-up runs none of these callbacks. The name is tested too, which still works when the
    // area's own surface is not in the container.
    const std::shared_ptr<BasicSurface> own = container->FindSurface(m_name);
    if ((own && own->IsOfKind(SurfaceKind::kZoomin)) || Contains(m_name, "zoomin"))
        return false;
    ReleaseShards();
    if (CountRemaining() == kHalfEmptyCount && m_onHalfEmpty.IsNotEmpty())
        RunCallback(m_onHalfEmpty);
    if (IsEmpty()) {
        if (m_onEmpty.IsNotEmpty())
            RunCallback(m_onEmpty);
        // The switch item in kStateVirtual selects the first version's callback; any other state
        // selects the second's.
        if (m_versionSwitch != nullptr)
            Consume(m_versionSwitch->GetState() == kStateVirtual ? m_onEmptyV1 : m_onEmptyV2);
    }
    // Asks less than IsEmpty: with nothing left to count, this callback runs even while an open
    // exit or an unfinished ending item keeps the area from being empty.
    if (m_versionSwitch != nullptr && CountRemaining() == 0)
        Consume(m_versionSwitch->GetState() == kStateVirtual ? m_onAllHoV1 : m_onAllHoV2);
    return true;
}

void LogicalAreaItem::Tick()
{
    const std::vector<LogicalItem*> children = m_children;
    for (LogicalItem* child : children)
        child->Tick();
}

// Maps a set to the positions of the children to be told, in child order. Say child 0 lists
// "shelf", child 1 hears everything and child 2 lists "shelf" and "box": "shelf" gets 0, 1, 2,
// "box" gets 1, 2, and the fallback list holds 1.
void LogicalAreaItem::RebuildSetIndex()
{
    m_setIndex.clear();
    m_hearingAll.clear();
    // Every listed set gets its entry first, so the children hearing every set
    // land in each entry in their place.
    for (const LogicalItem* child : m_children)
        if (child->HearsOnlyListedSets())
            for (const auto& [state, record] : child->GetStates())
                for (const SetReference& reference : record->GetSetRefs())
                    if (reference.set != nullptr)
                        m_setIndex[reference.set];
    for (size_t position = 0; position < m_children.size(); ++position) {
        const LogicalItem* child = m_children[position];
        if (!child->HearsOnlyListedSets()) {
            m_hearingAll.push_back(position);
            for (auto& [set, positions] : m_setIndex)
                positions.push_back(position);
            continue;
        }
        for (const auto& [state, record] : child->GetStates())
            for (const SetReference& reference : record->GetSetRefs()) {
                if (reference.set == nullptr)
                    continue;
                std::vector<size_t>& positions = m_setIndex[reference.set];
                // A child may list the same set in several states. Positions are added in rising
                // order, so comparing with the last one is enough to enter a child once.
                if (positions.empty() || positions.back() != position)
                    positions.push_back(position);
            }
    }
    // Stored with the index so that ChildrenHearing can tell when the records' listings have
    // changed since.
    m_setIndexVersion = SetListingsVersion();
    m_setIndexBuilt = true;
}

// The reference points into the index and holds until the next rebuild. A set that no child lists
// falls back to the children that hear everything.
const std::vector<size_t>& LogicalAreaItem::ChildrenHearing(const VisualItemSet* set)
{
    if (!m_setIndexBuilt || m_setIndexVersion != SetListingsVersion())
        RebuildSetIndex();
    auto found = m_setIndex.find(set);
    return found != m_setIndex.end() ? found->second : m_hearingAll;
}

// Visits the children concerned in child order, even if a visit changes what the records list.
// With positions 0, 2, 5 among seven children and a change during the visit to 2, it goes on with
// 3, 4, 5 and 6 and stops. Children may then be handed a set they do not list.
template <typename Visit> void LogicalAreaItem::VisitChildrenHearing(const VisualItemSet* set, Visit visit)
{
    // Children are only ever appended: those present now keep their places.
    const size_t count = m_children.size();
    const std::vector<size_t>& positions = ChildrenHearing(set);
    const uint64_t version = SetListingsVersion();
    for (size_t position : positions) {
        visit(m_children[position]);
        // Tested before the loop touches the positions again: a nested call may have rebuilt the
        // index after a version change, and the reference would then be stale. While the version
        // stands, ChildrenHearing does not rebuild.
        if (SetListingsVersion() == version)
            continue;
        // What the records list changed under the walk (and the index with
        // it): the rest goes the long way.
        for (size_t next = position + 1; next < count; ++next)
            visit(m_children[next]);
        return;
    }
}

bool LogicalAreaItem::Click(VisualItemSet* set, bool forwarded)
{
    bool taken = false;
    VisitChildrenHearing(set, [&](LogicalItem* child) {
        // The call stands left of the "or", so later children still get the click after one has
        // taken it.
        if (child->ReceivesClicks())
            taken = child->Click(set, forwarded) || taken;
    });
    return taken;
}

// Returns true whether or not a child was told; MouseLeave does the same.
bool LogicalAreaItem::MouseEnter(VisualItemSet* set)
{
    VisitChildrenHearing(set, [&](LogicalItem* child) {
        if (child->ReceivesMouseOver())
            child->MouseEnter(set);
    });
    return true;
}

bool LogicalAreaItem::MouseLeave(VisualItemSet* set)
{
    VisitChildrenHearing(set, [&](LogicalItem* child) {
        if (child->ReceivesMouseOver())
            child->MouseLeave(set);
    });
    return true;
}

// Prefers an open entrance, then one locked only from outside the chapter, then simply the first.
// Null means that the area has no entrances.
LogicalItem* LogicalAreaItem::GetEntranceGate() const
{
    for (LogicalItem* gate : m_entrances)
        if (gate->GetState() == kStateAccessController)
            return gate;
    for (LogicalItem* gate : m_entrances)
        if (gate->GetState() == kStateLocked && gate->IsLockedOutsideChapter())
            return gate;
    return m_entrances.empty() ? nullptr : m_entrances.front();
}

// Kind 2 looks for "mg_" in the target's name and kind 3 for "sp_" or "hub"; any other kind finds
// nothing.
bool LogicalAreaItem::HasOpenExitOfKind(int kind) const
{
    for (const LogicalItem* exit : m_exits) {
        const LogicalAreaItem* target = GateTarget(exit);
        if (target == nullptr || !IsOpenGate(exit))
            continue;
        const str& name = target->GetName();
        if (kind == 2 && Contains(name, "mg_"))
            return true;
        if (kind == 3 && (Contains(name, "sp_") || Contains(name, "hub")))
            return true;
    }
    return false;
}

// Stricter than HasOpenExitOfKind, as only a gate in the open state itself counts. Areas are
// matched by name.
bool LogicalAreaItem::HasOpenExitTo(const LogicalAreaItem& other) const
{
    for (const LogicalItem* exit : m_exits) {
        const LogicalAreaItem* target = GateTarget(exit);
        if (exit->GetState() == kStateAccessController && target != nullptr &&
            target->GetName() == other.GetName())
            return true;
    }
    return false;
}

// Goes one step only, through this area's own open exits. The caller's list both reports the
// targets and keeps one that is already in it from being handled again.
void LogicalAreaItem::ShowListsOfReachableAreas(std::vector<LogicalAreaItem*>& reached)
{
    for (const LogicalItem* exit : m_exits) {
        LogicalAreaItem* target = GateTarget(exit);
        if (exit->GetState() != kStateAccessController || target == nullptr)
            continue;
        if (std::find(reached.begin(), reached.end(), target) != reached.end())
            continue;
        reached.push_back(target);
        // A scene of its own is entered in the list of reached areas, but its object list is not
        // shown from here.
        if (!target->TakesTheScreen())
            target->ShowHoList(true);
    }
}

} // namespace zandor_interactive
