// The object lists of hidden-object areas, the hint search, the tutorial's
// interesting places and the deal of scene jewels and coins.
#include "game/scene_logic/logical_area_item.h"

#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/logical_misplaced_item.h"
#include "game/scene_logic/logical_placement_item.h"
#include "game/scene_logic/logical_virtual_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud_calls.h"

#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/surfaces/surface_container.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::str;

namespace {

// BuildHoList culls its random candidates to this size before it makes room for the visit's
// mandatory names. The mandatory names themselves are not culled, so a visit with more than 12 of
// them gets a longer list.
constexpr size_t kMaxListNames = 12;
constexpr size_t kMaxJewels = 7;
constexpr size_t kMaxCoins = 3;

// Without a platform the seed is 0, so each generator then starts from the same point and the same
// inputs give the same picks.
uint32_t PlatformSeed()
{
    QL50::TPlatform* platform = QL50::TPlatform::Instance();
    return platform != nullptr ? platform->Rand() : 0u;
}

// Called without a null check: SetSeedSource swaps a null argument for PlatformSeed, which keeps
// the pointer valid.
uint32_t (*g_seedSource)() = &PlatformSeed;

// Each call draws one fresh seed. A seed source that returns a constant therefore makes the list
// culling and the reward deal repeatable.
QL50::MersenneTwister SeededGenerator()
{
    QL50::MersenneTwister generator;
    generator.Seed(g_seedSource());
    return generator;
}

// Scales a draw to an index: with a count of 13, a draw of 0.5 gives 6.5, cut to 6. The cap keeps
// a product that reaches the count inside the range. The count must be above zero, as count - 1
// would wrap; the callers pass the size of a container that is still over its limit.
size_t PickIndex(QL50::MersenneTwister& generator, size_t count)
{
    const size_t index = size_t(double(count) * generator.NextDouble53());
    return std::min(index, count - 1);
}

const LogicalVirtualItem* AsTimekeeper(const LogicalItem* item)
{
    return dynamic_cast<const LogicalVirtualItem*>(item);
}

bool NameIn(const str& name, const std::vector<str>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first set of the record of the item's current state.
VisualItemSet* CurrentSet(const LogicalItem* item)
{
    const LogicalItemComponent* record = item->FindState(item->GetState());
    return record != nullptr ? record->FindFirstSetEntry(true) : nullptr;
}

// FindHintTarget ranks gates with this: an area whose name holds either piece is worth a hint even
// without a listed object to pick.
bool IsBoardOrMinigameName(const LogicalItem* item)
{
    return NameContains(item->GetName(), "jb_") || NameContains(item->GetName(), "mg_");
}

// Applies the same test as the first pass of FindHintTarget, but to another area's children.
// Change the two together, or hints will lead to areas whose objects the search there then passes
// over.
bool HasPickableListedObject(const LogicalItem* area)
{
    for (const LogicalItem* child : area->GetChildren()) {
        const auto* object = dynamic_cast<const LogicalMisplacedItem*>(child);
        if (object != nullptr && object->GetState() == kStateMisplaced && object->HasHudParent() &&
            object->IsPickable())
            return true;
    }
    return false;
}

// The values index the colour table in Colour, so a new or moved status needs its colour at the
// same position.
enum HoEntryStatus
{
    kEntryAvailable = 0,
    kEntryFound = 1,
    kEntryUnavailable = 2,
};

void Colour(SceneHud::HoListEntry& entry, HoEntryStatus status)
{
    static const QL50::TColor colours[] = {
        {0.69f, 0.49f, 0.05f, 1.0f},
        {0.9f, 0.7f, 0.25f, 0.2f},
        {0.545f, 0.592f, 0.698f, 1.0f},
    };
    entry.SetStatus(status);
    entry.SetColor(colours[status]);
}

// One misplaced object is enough. A line whose remaining objects are all in other states shows as
// unavailable until one of them becomes misplaced.
bool HasAvailableObject(const LogicalItem* line)
{
    return std::any_of(line->GetChildren().begin(), line->GetChildren().end(),
                       [](const LogicalItem* object) { return object->GetState() == kStateMisplaced; });
}

} // namespace

void LogicalAreaItem::ShowHoList(bool attach)
{
    if (!m_isHoArea)
        return;
    // Letting go on detach also sets the renewed flag, but only if a control was held; an area
    // that never got one may still share the HUD's current control on its next attach.
    if (!attach) {
        // The HUD goes on showing the dropped control until something else
        // takes its place, so lines filled into it again would repeat, or
        // mix with another visit's after the stores were reset: the next
        // attach takes a new control.
        RenewHoList();
        return;
    }
    if (m_hoList)
        return;
    SceneHud* hud = FindCurrentSceneHud();
    // A renewed area, or one that takes the screen, asks for a new control; the others join the
    // one the HUD has. If the HUD gives none, the renewed flag stays set and the next attach tries
    // again.
    if (hud == nullptr ||
        !(m_hoList = m_hoListRenewed || TakesTheScreen() ? hud->NewHoList() : hud->GetHoList()))
        return;
    m_hoListRenewed = false;
    std::vector<str> names = GetHoListNames();
    // Switch off picking for the collecting lines first; FillHoList switches it back on for the
    // names it lists. In the reverse order the listed objects would end up unpickable.
    for (LogicalItem* child : m_children) {
        auto* line = dynamic_cast<LogicalHudCollectingItem*>(child);
        if (line != nullptr && !line->IsHiddenFromHoList())
            line->SetObjectsPickable(false);
    }
    FillHoList(names);
    if (!TakesTheScreen())
        return;
    // The close-ups open from here joined the list shown before this scene
    // took the screen: they join its own now.
    for (const LogicalItem* exit : m_exits) {
        auto* target = dynamic_cast<LogicalAreaItem*>(GetGateTarget(exit));
        if (exit->GetState() == kStateAccessController && target != nullptr && target->m_hoList) {
            // Reset directly rather than through RenewHoList, which would set the renewed flag and
            // make the close-up ask for a control of its own instead of joining this one. The
            // reset is needed because ShowHoList returns early while a control is held.
            target->m_hoList.reset();
            target->ShowHoList(true);
        }
    }
}

void LogicalAreaItem::RenewHoList()
{
    if (!m_hoList)
        return;
    m_hoList.reset();
    m_hoListRenewed = true;
}

// Adds to whatever the control already holds, without clearing it, and restarts the count of
// entries shown. A name that finds no collecting line ends in FatalError; that includes mandatory
// names, which GetHoList passes on unchecked.
void LogicalAreaItem::FillHoList(std::vector<str> names)
{
    if (!m_isHoArea || !m_hoList)
        return;
    m_entriesShown = 0;
    for (const str& name : names) {
        auto* line = dynamic_cast<LogicalHudCollectingItem*>(Find(name));
        SceneHud::HoListEntry* entry = m_hoList->AddEntry(name);
        if (line == nullptr || entry == nullptr)
            FatalError(QL50::Format("Item %s, is not a hud collecting item!", name));
        if (line->IsCompleted(0))
            Colour(*entry, kEntryFound);
        else
            Colour(*entry, HasAvailableObject(line) ? kEntryAvailable : kEntryUnavailable);
        line->SetObjectsPickable(true);
        // Brings back the objects of mandatory lines, which BuildItemGroups hid until a visit
        // lists them.
        line->ShowObjects(true);
        entry->SetCount(line->GetRemainingCount());
        entry->UpdateText();
        ++m_entriesShown;
    }
}

// The result tells of a changed count: a line that merely turns from unavailable to available is
// recoloured but returns false.
bool LogicalAreaItem::UpdateHoListEntry(const str& name, unsigned remaining, bool available)
{
    if (!m_hoList || OwnerInitialising())
        return false;
    SceneHud::HoListEntry* entry = m_hoList->FindEntry(name);
    if (entry == nullptr)
        return false;
    // At zero the colour is left alone, since the found colour is set by MarkHoListEntryFound.
    if (remaining > 0)
        Colour(*entry, available ? kEntryAvailable : kEntryUnavailable);
    if (entry->GetCount() == remaining)
        return false;
    entry->SetCount(remaining);
    entry->UpdateText();
    return true;
}

void LogicalAreaItem::MarkHoListEntryFound(const str& name)
{
    if (!m_hoList)
        return;
    if (SceneHud::HoListEntry* entry = m_hoList->FindEntry(name))
        Colour(*entry, kEntryFound);
}

void LogicalAreaItem::SetSeedSource(uint32_t (*source)())
{
    g_seedSource = source != nullptr ? source : &PlatformSeed;
}

// Mandatory lines stay out of the groups and have their objects hidden. Lines without children,
// and those hidden from the list, are left out too. Without a timekeeper the groups stay empty.
void LogicalAreaItem::BuildItemGroups()
{
    m_itemGroups.clear();
    const LogicalVirtualItem* timekeeper = AsTimekeeper(m_timekeeper);
    if (timekeeper == nullptr)
        return;
    const std::vector<str>& mandatory = timekeeper->GetAllMandatoryItems();
    std::vector<LogicalItem*> pool;
    for (LogicalItem* child : m_children) {
        if (!child->IsOfKind(kStateHudCollecting) || child->GetChildren().empty())
            continue;
        auto* line = dynamic_cast<LogicalHudCollectingItem*>(child);
        if (NameIn(child->GetName(), mandatory)) {
            if (line != nullptr)
                line->ShowObjects(false);
            continue;
        }
        auto* hud = dynamic_cast<LogicalHudItem*>(child);
        if (hud != nullptr && !hud->IsHiddenFromHoList())
            pool.push_back(child);
    }
    const size_t visits = timekeeper->GetStates().size();
    // Covers zero states as well, where visits - 1 would wrap, and one state, where the modulo
    // below would divide by zero.
    if (visits <= 1)
        return;
    // One group fewer than the timekeeper has states, as BuildHoList takes no group in
    // kStateVirtualDone. The lines are dealt in turn: 10 lines and 4 states give 3 groups, with
    // pool positions 0, 3, 6, 9 in the first, 1, 4, 7 in the second and 2, 5, 8 in the third.
    m_itemGroups.resize(visits - 1);
    for (size_t i = 0; i < pool.size(); ++i)
        m_itemGroups[i % m_itemGroups.size()].push_back(pool[i]);
}

void LogicalAreaItem::BuildHoList(std::vector<str>& out) const
{
    if (!m_isHoArea)
        return;
    const LogicalVirtualItem* timekeeper = AsTimekeeper(m_timekeeper);
    std::vector<str> candidates;
    if (timekeeper != nullptr && timekeeper->GetState() != kStateVirtualDone && !m_itemGroups.empty()) {
        // Signed, so that a state below kStateVirtual gives a negative group for the check below
        // instead of wrapping. State kStateVirtual + 2 picks group 2.
        const int64_t group = int64_t(timekeeper->GetState()) - kStateVirtual;
        // A visit the groups were not dealt for lists nothing rather than
        // reading past them.
        if (group < 0 || group >= int64_t(m_itemGroups.size())) {
            LogWarning("LO", QL50::Format("Area %s has no object group for its timekeeper state %u", m_name,
                                          timekeeper->GetState()));
        } else {
            for (const LogicalItem* item : m_itemGroups[size_t(group)])
                candidates.push_back(item->GetName());
        }
    }
    QL50::MersenneTwister generator = SeededGenerator();
    while (candidates.size() > kMaxListNames)
        candidates.erase(candidates.begin() + ptrdiff_t(PickIndex(generator, candidates.size())));
    out = candidates;
    if (timekeeper == nullptr)
        return;
    // Looked up for the done state as well, so a visit without a group can still list its
    // mandatory names.
    const auto extras = timekeeper->GetMandatoryItems().find(int(timekeeper->GetState()));
    if (extras == timekeeper->GetMandatoryItems().end() || extras->second.empty())
        return;
    if (out.size() + extras->second.size() > kMaxListNames) {
        // Gives up one random name for each mandatory one: 12 names and 3 mandatory keep 9 and
        // list 12, while 10 and 4 keep 6 and list 10. With more mandatory names than random ones
        // the difference is negative, and the floor of zero drops all the random ones.
        const ptrdiff_t keep = ptrdiff_t(out.size()) - ptrdiff_t(extras->second.size());
        out.resize(size_t(std::max<ptrdiff_t>(keep, 0)));
    }
    out.insert(out.end(), extras->second.begin(), extras->second.end());
}

// The choice is random, so it is made once and stored; later showings read the same names until
// the stored list is dropped. An empty result is stored too.
void LogicalAreaItem::EnsureHoList() const
{
    GameStateStore* store = GetGameStateStore();
    if (store == nullptr || store->HasAreaItemList(m_name))
        return;
    std::vector<str> names;
    BuildHoList(names);
    store->SetAreaItemList(m_name, names);
}

bool LogicalAreaItem::GetHoList(std::vector<str>& out) const
{
    GameStateStore* store = GetGameStateStore();
    if (store == nullptr || !store->HasAreaItemList(m_name))
        return false;
    const LogicalVirtualItem* timekeeper = AsTimekeeper(m_timekeeper);
    std::vector<str> names;
    // Filtered into a local list, so the caller's vector is replaced in one step and stays
    // untouched when there is no stored list.
    for (const str& name : store->GetAreaItemList(m_name)) {
        // A damaged or outdated save may list what is no line of this block;
        // the content's own mandatory names are left for the list to judge.
        const LogicalItem* item = Find(name);
        const bool mandatory = timekeeper != nullptr && NameIn(name, timekeeper->GetAllMandatoryItems());
        if (!mandatory && (item == nullptr || !item->IsOfKind(kStateHudCollecting))) {
            LogWarning("LO", QL50::Format("Stored list of %s names %s, which is no list item; it is dropped",
                                          m_name, name));
            continue;
        }
        names.push_back(name);
    }
    out = names;
    return true;
}

std::vector<str> LogicalAreaItem::GetHoListNames() const
{
    std::vector<str> names;
    if (!m_isHoArea)
        return names;
    EnsureHoList();
    GetHoList(names);
    return names;
}

// Searches in two passes. A pickable listed object wins at once, the first in child order. Failing
// that, and unless collecting, the children are sorted into four kinds of choice and the best kind
// is taken.
VisualItemSet* LogicalAreaItem::FindHintTarget(bool collect)
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    auto remember = [sequence](LogicalItem* item) {
        if (sequence != nullptr)
            sequence->hintItem = item;
    };
    for (LogicalItem* child : m_children) {
        auto* object = dynamic_cast<LogicalMisplacedItem*>(child);
        if (object == nullptr || object->GetState() != kStateMisplaced || !object->HasHudParent() ||
            !object->IsPickable())
            continue;
        const LogicalItemComponent* record = object->FindState(kStateMisplaced);
        VisualItemSet* set = record != nullptr ? record->FindFirstSetEntry(true) : nullptr;
        if (set == nullptr)
            continue;
        // The click comes before the item is remembered, so the sequence's hint item ends up as
        // the object just collected.
        if (collect)
            object->Click(set, true);
        remember(object);
        return set;
    }
    if (collect)
        return nullptr;

    struct Choice
    {
        LogicalItem* item = nullptr;
        VisualItemSet* set = nullptr;
    };
    // Each holds the last matching child, as later ones overwrite earlier ones. The gate follows
    // its own rule below.
    Choice waiting, shard, object, gate;
    for (LogicalItem* child : m_children) {
        const uint32_t state = child->GetState();
        if (state == kStateAwaitingItem) {
            auto* placement = dynamic_cast<LogicalPlacementItem*>(child);
            // A placement whose item is at hand beats all four choices and ends the search;
            // without it the child is kept as a waiting choice.
            if (placement != nullptr && placement->IsItemAvailable()) {
                remember(child);
                return CurrentSet(child);
            }
            waiting = {child, CurrentSet(child)};
        } else if (state == kStateMisplaced && child->IsShard()) {
            shard = {child, CurrentSet(child)};
        } else if (state == kStateMisplaced) {
            auto* found = dynamic_cast<LogicalMisplacedItem*>(child);
            VisualItemSet* set = CurrentSet(child);
            // Scene jewels and coins are passed over, so a hint does not give away these rewards.
            if (found != nullptr && found->IsPickable() && !NameContains(child->GetName(), "scenejewel") &&
                !NameContains(child->GetName(), "goldenlioncoin") && set != nullptr)
                object = {child, set};
        }
    }
    LogicalItem* gateTarget = nullptr;
    for (LogicalItem* child : m_children) {
        LogicalItem* target = GetGateTarget(child);
        if (child->GetState() != kStateAccessController || target == nullptr)
            continue;
        // Passes over a gate while one of its collecting children is in the inventory state.
        const bool waitsForInventory = std::any_of(
            child->GetChildren().begin(), child->GetChildren().end(), [](const LogicalItem* item) {
                return item->IsOfKind(kStateHudCollecting) && item->GetState() == kStateInventory;
            });
        if (waitsForInventory)
            continue;
        auto rich = [](const LogicalItem* area) {
            return HasPickableListedObject(area) || IsBoardOrMinigameName(area);
        };
        const auto* rememberedArea = dynamic_cast<const LogicalAreaItem*>(gateTarget);
        // A gate to a rich area replaces the one held, so the last rich one wins. A gate to a
        // poorer area replaces it only if the held target is neither rich nor has an open exit of
        // kind 2.
        if (rich(target) || gateTarget == nullptr ||
            (!rich(gateTarget) && !(rememberedArea != nullptr && rememberedArea->HasOpenExitOfKind(2)))) {
            gate = {child, CurrentSet(child)};
            gateTarget = target;
        }
    }
    // The order is the priority: an item waiting for its part, then a shard, a loose object, and
    // last a gate to another area.
    for (const Choice& choice : {waiting, shard, object, gate})
        if (choice.item != nullptr) {
            remember(choice.item);
            return choice.set;
        }
    // Clears the previous hint, so the sequence does not go on pointing at an old item.
    remember(nullptr);
    return nullptr;
}

void LogicalAreaItem::FindInterestingTargets(
    int mode, std::vector<std::pair<const LogicalItem*, VisualItemSet*>>& out) const
{
    for (const LogicalItem* child : m_children) {
        if (!child->IsInteresting())
            continue;
        const uint32_t state = child->GetState();
        const LogicalItem* target = GetGateTarget(child);
        bool adds = false;
        // Mode 3501 takes gates in the access-controller state that have a target, and mode 4002
        // takes tutorial items alone. Other modes take the non-tutorial items, but such a gate
        // counts only while its target's state is 3501 to 3508: 3508 passes, 3509 does not.
        if (mode == 3501)
            adds = !child->IsTutorial() && state == kStateAccessController && target != nullptr;
        else if (mode == 4002)
            adds = child->IsTutorial();
        else if (!child->IsTutorial())
            adds = state == kStateAccessController
                       ? target != nullptr && target->GetState() >= 3501 && target->GetState() <= 3508
                       : true;
        if (!adds)
            continue;
        if (VisualItemSet* set = CurrentSet(child))
            out.emplace_back(child, set);
    }
}

void LogicalAreaItem::DistributeJewelsAndCoins()
{
    std::vector<LogicalItem*> jewels;
    std::vector<LogicalItem*> coins;
    for (LogicalItem* child : m_children) {
        if (NameContains(child->GetName(), "scenejewel"))
            jewels.push_back(child);
        else if (NameContains(child->GetName(), "goldenlioncoin"))
            coins.push_back(child);
    }
    if (jewels.empty() && coins.empty())
        return;
    // One generator serves both deals, jewels first, so with a fixed seed the number of jewel
    // draws also decides which coins are picked.
    QL50::MersenneTwister generator = SeededGenerator();
    const bool outbuilding = m_name == "ho_farmers_outbuilding_day";
    auto deal = [&](std::vector<LogicalItem*>& shown, size_t limit, const char* keep) {
        std::vector<LogicalItem*> hidden;
        while (shown.size() > limit) {
            const size_t index = PickIndex(generator, shown.size());
            // The named item is kept by drawing again. The loop still ends, because more items
            // than the limit remain and just one of them is protected.
            if (outbuilding && shown[index]->GetName() == keep)
                continue;
            hidden.push_back(shown[index]);
            shown.erase(shown.begin() + ptrdiff_t(index));
        }
        // Runs even when nothing had to be hidden: with 5 jewels all 5 are set misplaced, with 10
        // a random 7 are and the other 3 are locked.
        for (LogicalItem* item : shown)
            item->SetState(kStateMisplaced, true);
        for (LogicalItem* item : hidden)
            item->SetState(kStateLocked, true);
    };
    deal(jewels, kMaxJewels, "ho_farmers_outbuilding_day_scenejewel41");
    deal(coins, kMaxCoins, "ho_farmers_outbuilding_day_goldenlioncoin5");
}

} // namespace zandor_interactive
