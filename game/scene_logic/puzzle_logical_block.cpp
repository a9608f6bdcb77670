/*
 * Turns script tables into the logical items of a puzzle, links them by name and then routes scene
 * changes, clicks and hints through them. The block owns the items in m_items; the area list, the
 * name index and the open scene and zoom-in are plain pointers to them, so whatever removes an
 * item has to deal with those as well. Reading only stores items and connection names.
 * BuildIndexAndLinks must follow before WireConnections, and before ResetStates can order items by
 * their children. In play, EnterScene and EnterZoomin choose the areas that RouteClick offers a
 * click to.
 */
#include "game/scene_logic/puzzle_logical_block.h"

#include "game/scene_logic/logical_access_controller_item.h"
#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_gui_item.h"
#include "game/scene_logic/logical_hotspot_item.h"
#include "game/scene_logic/logical_hud_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_item_component.h"
#include "game/scene_logic/logical_minigame_item.h"
#include "game/scene_logic/logical_misplaced_item.h"
#include "game/scene_logic/logical_placement_item.h"
#include "game/scene_logic/logical_scene_item.h"
#include "game/scene_logic/logical_travelling_item.h"
#include "game/scene_logic/logical_virtual_item.h"
#include "game/scene_logic/paralax_area_item.h"
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/fatal_error.h"
#include "game/core/script_utilities.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <algorithm>

namespace zandor_interactive {

using QL50::str;

namespace {

// What the kind code of the deciding "states" entry makes.
enum class Kind
{
    // The code decides nothing, which lets CreateItem go on to the next entry.
    None,
    Clickable,
    Area,
    Minigame,
    Virtual,
    Chapter,
    Or,
    Misplaced,
    HudCollecting,
    Inventory,
    Placement,
    Repickable,
    AccessController,
    Hotspot,
    DummyScene,
    Gui,
    Travelling,
    ParalaxArea,
};

// The single codes are tested first, so one that lies within the scene range keeps its own kind.
// The range covers nine codes, kStateScene to kStateScene + 8 inclusive, and only there is the
// entry itself read, to tell a scrolling area from an ordinary one.
Kind KindOf(uint32_t state, QL50::TLuaTable& entry)
{
    switch (state) {
    case kStateClickable:
        return Kind::Clickable;
    case kStateMinigame:
        return Kind::Minigame;
    case kStateVirtual:
        return Kind::Virtual;
    case kStateChapter:
        return Kind::Chapter;
    case kStateOr:
        return Kind::Or;
    case kStateMisplaced:
        return Kind::Misplaced;
    case kStateAccessController:
        return Kind::AccessController;
    case kStateHudCollecting:
        return Kind::HudCollecting;
    case kStateInventory:
        return Kind::Inventory;
    case kStateAwaitingItem:
        return Kind::Placement;
    case kStateRepickable:
        return Kind::Repickable;
    case kStateDummyScene:
        return Kind::DummyScene;
    case kStateGui:
        return Kind::Gui;
    case kStateHotspot:
        return Kind::Hotspot;
    case kStateTravelling:
        return Kind::Travelling;
    default:
        break;
    }
    if (state >= kStateScene && state <= kStateScene + 8)
        return entry.GetBool("paralax", false) ? Kind::ParalaxArea : Kind::Area;
    return Kind::None;
}

// Script arrays count from 1. An element that is not a table is fatal rather than skipped. Each
// table lives only for its own call, so the callback must copy whatever it wants to keep.
template <class Call> void ForEachTable(QL50::TLuaTable& table, Call call)
{
    const unsigned length = table.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> element = table.GetTableAt(i);
        if (!element)
            FatalError("Empty entry within table found");
        call(*element);
    }
}

} // namespace

PuzzleLogicalBlock::PuzzleLogicalBlock(PuzzleLogicalSequence* sequence) : m_sequence(sequence)
{
}

// The index and the area list point into m_items, so they are emptied before the items go. Popping
// from the back destroys the items in a fixed order, last added first.
PuzzleLogicalBlock::~PuzzleLogicalBlock()
{
    m_nameIndex.clear();
    m_areas.clear();
    while (!m_items.empty())
        m_items.pop_back();
}

// Picks the class from the first "states" entry whose code names a kind; entries before it are
// passed over and those after it are not looked at. Order in the script therefore matters: a
// repickable spot also has a kStateAwaitingItem entry, and listing that one before
// kStateRepickable would make a plain placement item. The item is returned without its definition
// read; ReadLogicalItems does that once the block owns it.
std::unique_ptr<LogicalItem> PuzzleLogicalBlock::CreateItem(QL50::TLuaTable& definition)
{
    const str name = definition.GetString("item", str());
    if (name.IsEmpty())
        FatalError("Logical object needs to have name");
    std::unique_ptr<QL50::TLuaTable> states = definition.GetTable("states");
    if (!states)
        FatalError(QL50::Format("Can not load states for item %s", name));
    Kind kind = Kind::None;
    const unsigned length = states->GetLength();
    for (unsigned i = 1; i <= length && kind == Kind::None; ++i) {
        std::unique_ptr<QL50::TLuaTable> entry = states->GetTableAt(i);
        if (!entry)
            FatalError("Empty entry within table found");
        kind = KindOf(TableNumberToUnsigned(entry->GetNumber("state", 0.0)), *entry);
    }
    switch (kind) {
    case Kind::Clickable:
        return std::make_unique<LogicalClickableItem>(this);
    case Kind::Area:
        return std::make_unique<LogicalAreaItem>(this);
    case Kind::Minigame:
        return std::make_unique<LogicalMinigameItem>(this);
    case Kind::Virtual:
        return std::make_unique<LogicalVirtualItem>(this);
    case Kind::Chapter:
        return std::make_unique<LogicalChapterItem>(this);
    case Kind::Or:
        return std::make_unique<LogicalOrItem>(this);
    case Kind::Misplaced:
        // The class hangs on the name here, not on a code: "scenejewel" anywhere in it is enough,
        // in exactly this case.
        if (std::string(name.c_str()).find("scenejewel") != std::string::npos)
            return std::make_unique<LogicalJewelMisplacedItem>(this);
        return std::make_unique<LogicalMisplacedItem>(this);
    case Kind::HudCollecting:
        return std::make_unique<LogicalHudCollectingItem>(this);
    case Kind::Inventory:
        return std::make_unique<LogicalInvenoryItem>(this);
    case Kind::AccessController:
        return std::make_unique<LogicalAccessControllerItem>(this);
    case Kind::Placement:
        return std::make_unique<LogicalPlacementItem>(this);
    case Kind::Repickable:
        return std::make_unique<LogicalRepickableItem>(this);
    case Kind::Hotspot:
        return std::make_unique<LogicalHotspotItem>(this);
    case Kind::DummyScene:
        return std::make_unique<LogicalDummySceneItem>(this);
    case Kind::Gui:
        return std::make_unique<LogicalGuiItem>(this);
    case Kind::Travelling:
        return std::make_unique<LogicalTravellingItem>(this);
    case Kind::ParalaxArea:
        return std::make_unique<ParalaxAreaItem>(this);
    case Kind::None:
        break;
    }
    FatalError(QL50::Format("Item named %s has bad definition in lua.", name));
    return nullptr;
}

void PuzzleLogicalBlock::ReadLogicalItems(QL50::TLuaTable& table)
{
    ForEachTable(table, [this](QL50::TLuaTable& definition) {
        std::unique_ptr<LogicalItem> item = CreateItem(definition);
        // Taken before the pointer is moved away. The item itself stays where it is, so the
        // reference holds even when m_items grows.
        LogicalItem& read = *item;
        // Kept before its definition is read, so an area finds its block.
        AddItem(std::move(item));
        read.LoadCommon(definition);
    });
}

// Stores names only and looks nothing up, so connections may be read before the items they name. A
// backward gate is kept in a second list, because its direction can be set only once the item is
// found.
void PuzzleLogicalBlock::ReadSceneConnections(QL50::TLuaTable& table)
{
    ForEachTable(table, [this](QL50::TLuaTable& connection) {
        const str from = connection.GetString("from", str());
        m_connections.emplace_back(from, connection.GetString("to", str()));
        if (connection.GetBool("backward", false))
            m_backwardGates.push_back(from);
    });
}

// Moves every item of the source here, and an item of the same name takes the old one's slot.
// Items are taken from the back, so new ones arrive in reverse: from A, B, C with B known here, C
// is appended, B replaces in place and A is appended after C. If the source holds a name twice,
// the earlier one wins, being moved last. Child and parent links are not renewed, so a merge
// belongs before BuildIndexAndLinks.
void PuzzleLogicalBlock::MergeReplacements(PuzzleLogicalBlock& source)
{
    while (!source.m_items.empty()) {
        std::unique_ptr<LogicalItem> item = std::move(source.m_items.back());
        source.m_items.pop_back();
        LogicalAreaItem* newArea = nullptr;
        // Whether the item is an area is read from the source's list, not from its class, and the
        // entry is moved along with the item.
        auto sourceArea = std::find(source.m_areas.begin(), source.m_areas.end(), item.get());
        if (sourceArea != source.m_areas.end()) {
            newArea = *sourceArea;
            source.m_areas.erase(sourceArea);
        }
        item->SetOwner(this);
        const str& name = item->GetName();
        auto same =
            std::find_if(m_items.begin(), m_items.end(), [&name](const std::unique_ptr<LogicalItem>& kept) {
                return kept->GetName() == name;
            });
        if (same == m_items.end()) {
            if (newArea != nullptr)
                m_areas.push_back(newArea);
            m_items.push_back(std::move(item));
            continue;
        }
        // The replaced item leaves every list of the block before it goes.
        auto oldArea = std::find(m_areas.begin(), m_areas.end(), same->get());
        // An area replacing an area keeps its place in the list, one replaced by another kind
        // leaves it, and one that replaces another kind is appended.
        if (oldArea != m_areas.end()) {
            if (newArea != nullptr)
                *oldArea = newArea;
            else
                m_areas.erase(oldArea);
        } else if (newArea != nullptr) {
            m_areas.push_back(newArea);
        }
        *same = std::move(item);
    }
    source.m_areas.clear();
    // An index made before the merge must not name the replaced items.
    if (!m_nameIndex.empty()) {
        // Adding alone would not do, since IndexItems keeps an entry that already exists and the
        // old pointer would stay.
        m_nameIndex.clear();
        IndexItems();
    }
}

// Gives each item its starting state, children before parents, because a parent's state may depend
// on theirs. All items go to 0 first, which here means undefined; then passes repeat until all are
// defined or a pass defines none. Stored as A, B, C with C the child of B and B the child of A,
// the first pass defines only C, the second B and the third A; stored the other way round, one
// pass is enough.
void PuzzleLogicalBlock::ResetStates()
{
    for (const std::unique_ptr<LogicalItem>& item : m_items) {
        item->SetState(0, true);
        item->SetStarted(false);
    }
    size_t remaining = m_items.size();
    while (remaining != 0) {
        size_t defined = 0;
        for (const std::unique_ptr<LogicalItem>& item : m_items) {
            if (item->GetState() != 0 || !item->AllChildrenDefined())
                continue;
            item->ResetToKindState();
            item->SetInitialState(item->GetState());
            if (item->GetState() != 0)
                ++defined;
        }
        // The subtraction is capped, as an unsigned count going below zero would wrap round and
        // keep the loop running.
        remaining -= std::min(remaining, defined);
        if (defined != 0)
            continue;
        // Items waiting for each other, or kinds that define no state: the
        // rest take their kind state as they come, whatever their children.
        str names;
        for (const std::unique_ptr<LogicalItem>& item : m_items) {
            if (item->GetState() != 0)
                continue;
            // The name is noted before the forced reset, so the warning also lists items that do
            // get a state from it.
            names += names.IsEmpty() ? item->GetName() : str(", ") + item->GetName();
            item->ResetToKindState();
            item->SetInitialState(item->GetState());
        }
        // The list can be empty: an item that got its state by another way than this loop was
        // never counted, so the count stays above zero with nothing left undefined.
        if (names.IsNotEmpty())
            LogWarning("LO", QL50::Format("Still undefined = %s", names));
        break;
    }
}

// The index comes first, because children are found by name through it and may be defined after
// their parents. Each link is entered on both sides. An empty name is skipped silently and an
// unknown one only logged, so a misspelt child leaves the item without it instead of stopping the
// game.
void PuzzleLogicalBlock::BuildIndexAndLinks()
{
    m_nameIndex.clear();
    IndexItems();
    for (const std::unique_ptr<LogicalItem>& item : m_items)
        for (const str& name : item->GetChildNames()) {
            if (name.IsEmpty())
                continue;
            LogicalItem* child = FindItem(name);
            if (child == nullptr) {
                LogWarning("LO",
                           QL50::Format("Cound not find an item with name: %s. Check the source!", name));
                continue;
            }
            item->AddChild(child);
            child->AddParent(item.get());
        }
}

// Needs the name index. Unlike a missing child, a connection whose ends are missing or of the
// wrong kind is fatal.
void PuzzleLogicalBlock::WireConnections()
{
    for (const auto& [from, to] : m_connections) {
        LogicalItem* gate = FindItem(from);
        if (gate == nullptr)
            FatalError(QL50::Format("Can not find item %s, to create basic connection", from));
        if (!gate->IsOfKind(kStateAccessController))
            FatalError(QL50::Format("Can not find item %s, which implements AccessController", from));
        LogicalItem* scene = FindItem(to);
        if (scene == nullptr)
            FatalError(QL50::Format("Can not find item %s, to create basic connection", to));
        if (!scene->IsOfKind(kStateScene))
            FatalError(QL50::Format("Can not find item %s, which implements LogicalItemStates::Scene", to));
        // The cast is unchecked and rests on the kind test above: a class that answers to
        // kStateScene has to derive from LogicalAreaItem.
        static_cast<LogicalAreaItem*>(scene)->AddEntrance(gate);
        scene->AddParent(gate);
        // A gate may answer to the kind without being of this class; it still becomes an entrance
        // of the scene but is given no target.
        if (auto* controller = dynamic_cast<LogicalAccessControllerItem*>(gate))
            controller->SetTarget(scene);
    }
    for (const str& name : m_backwardGates)
        if (auto* controller = dynamic_cast<LogicalAccessControllerItem*>(FindItem(name)))
            controller->SetForward(false);
}

void PuzzleLogicalBlock::StartItems()
{
    // Counting by index keeps working if AfterLoad adds items and the vector moves, and items
    // appended meanwhile are started in the same run.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i]->IsStarted())
            m_items[i]->AfterLoad();
}

// The new item is not indexed, so FindItem does not see it until the index is next built. The
// returned pointer stays good while the vector grows, and ends when a merge replaces the item or
// the block goes.
LogicalItem* PuzzleLogicalBlock::AddItem(std::unique_ptr<LogicalItem> item)
{
    item->SetOwner(this);
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void PuzzleLogicalBlock::AddArea(LogicalAreaItem* area)
{
    m_areas.push_back(area);
}

void PuzzleLogicalBlock::IndexItems()
{
    m_nameIndex.reserve(m_nameIndex.size() + m_items.size());
    // An existing entry is left alone, so of several items with the same name the first one is
    // found.
    for (const std::unique_ptr<LogicalItem>& item : m_items)
        m_nameIndex.emplace(item->GetName().c_str(), item.get());
}

LogicalItem* PuzzleLogicalBlock::FindItem(const str& name) const
{
    auto found = m_nameIndex.find(name.c_str());
    return found != m_nameIndex.end() ? found->second : nullptr;
}

// Searches the area list instead of the index, so it also works while definitions are still being
// read.
LogicalAreaItem* PuzzleLogicalBlock::FindArea(const str& name) const
{
    for (LogicalAreaItem* area : m_areas)
        if (area->GetName() == name)
            return area;
    return nullptr;
}

void PuzzleLogicalBlock::BindSurfaceToAreas(const str& screenName, bool attach,
                                            const std::shared_ptr<BasicSurface>& surface)
{
    // Works on a copy, so the loop stays valid if binding changes the list. The areas themselves
    // must live until it ends.
    const std::vector<LogicalAreaItem*> areas = m_areas;
    for (LogicalAreaItem* area : areas)
        area->BindSurface(screenName, attach, surface);
}

// An unknown screen is fatal. The starting area is put in first, so its own name is part of the
// result; names already in the list are kept.
void PuzzleLogicalBlock::CollectReachableScreens(const str& screenName, std::vector<str>& names)
{
    LogicalAreaItem* area = FindArea(screenName);
    if (area == nullptr)
        FatalError(QL50::Format("Trying to enter nonexisting screen %s", screenName));
    std::vector<LogicalAreaItem*> reached{area};
    area->ShowListsOfReachableAreas(reached);
    for (const LogicalAreaItem* each : reached)
        names.push_back(each->GetName());
}

// An unknown name changes nothing and the former scene stays open. The area is updated while
// m_openScene still holds the former one, and the event is fired last, so its handlers find the
// new scene in place.
void PuzzleLogicalBlock::EnterScene(const str& name)
{
    LogicalAreaItem* area = FindArea(name);
    if (area == nullptr)
        return;
    area->UpdateArea();
    m_openScene = area;
    if (m_sequence != nullptr)
        FireParametric<LogicalItem*>(m_sequence->sceneEntered, area);
}

void PuzzleLogicalBlock::EnterZoomin(const str& name)
{
    LogicalAreaItem* area = FindArea(name);
    if (area != nullptr)
        for (LogicalItem* child : area->GetChildren())
            child->ApplyRecordFlags(area->GetName());
    // Set even when no area was found, so an unknown name closes the open zoom-in, where
    // EnterScene would keep its scene.
    m_openZoomin = area;
}

// Offers the click to the zoom-in first, as it lies over the scene, and stops at the first taker.
// The notes of an earlier click are cleared beforehand, so a wrong placement is reported only for
// this click and only when neither area took it. That report still ends in false.
bool PuzzleLogicalBlock::RouteClick(VisualItemSet* set)
{
    wrongPlacementItem = nullptr;
    wrongPlacementTarget = nullptr;
    if (m_openZoomin != nullptr && m_openZoomin->Click(set, false))
        return true;
    if (m_openScene != nullptr && m_openScene->Click(set, false))
        return true;
    if (wrongPlacementItem != nullptr && m_sequence != nullptr) {
        // The item goes back before the event is fired, so handlers find the hand already empty.
        m_sequence->ReturnHeldItem();
        FireParametric2<LogicalItem*, LogicalItem*>(m_sequence->wrongPlacement, wrongPlacementItem,
                                                    wrongPlacementTarget);
        if (auto* spot = dynamic_cast<LogicalSceneItem*>(wrongPlacementItem))
            spot->PlayItemSound(spot->GetName(), "_PlacedOnWrongly", true);
    }
    return false;
}

// A block without items counts as completed.
bool PuzzleLogicalBlock::IsCompleted() const
{
    return std::all_of(m_items.begin(), m_items.end(),
                       [](const std::unique_ptr<LogicalItem>& item) { return item->IsCompleted(0); });
}

void PuzzleLogicalBlock::HighlightFindableItems(bool highlight, const QL50::TColor& tint)
{
    for (const auto& item : m_items) {
        auto* object =
            item->IsOfKind(kStateMisplaced) ? dynamic_cast<LogicalMisplacedItem*>(item.get()) : nullptr;
        if (object == nullptr || !object->IsPickable())
            continue;
        // An object need not have a record for its current state; without one there is nothing to
        // tint.
        if (LogicalItemComponent* record = object->FindState(object->GetState()))
            record->Highlight(highlight, tint);
    }
}

// Looks only at the spots of the open scene and zoom-in and at the items they wait for. An item
// still in kStateInventory is moved into the bar whether or not its pieces are complete; one that
// is carried, held or used up is left as it is.
void PuzzleLogicalBlock::GiveInventoryItems()
{
    for (LogicalAreaItem* area : {m_openScene, m_openZoomin}) {
        if (area == nullptr)
            continue;
        for (LogicalItem* child : area->GetChildren()) {
            if (!child->IsOfKind(kStateAwaitingItem) && !child->IsOfKind(kStateRepickable))
                continue;
            for (LogicalItem* held : child->GetChildren())
                if (held->GetState() == kStateInventory)
                    held->SetState(kStateInventoryCarried, true);
        }
    }
}

// Finds the way to the next missing piece: from the hint's unfinished inventory items to an
// uncompleted piece, to the scene holding it, to an exit of the open scene leading there. Only
// direct exits count, so a piece two rooms away gives null, as does a missing hint or scene.
LogicalItem* PuzzleLogicalBlock::FindHintExit() const
{
    const LogicalItem* hint = m_sequence != nullptr ? m_sequence->hintItem : nullptr;
    if (hint == nullptr || m_openScene == nullptr)
        return nullptr;
    const LogicalItem* noted = nullptr;
    for (const LogicalItem* child : hint->GetChildren()) {
        if (child->GetState() != kStateInventory)
            continue;
        for (const LogicalItem* piece : child->GetChildren())
            if (!piece->IsCompleted(0)) {
                noted = piece;
                // Leaves only the inner loop, so a later inventory item overwrites the choice:
                // with a piece missing from both the first and the second, the second one's piece
                // is used.
                break;
            }
    }
    const LogicalItem* area = noted != nullptr ? noted->FindParentOfKind(kStateScene) : nullptr;
    if (area == nullptr)
        return nullptr;
    for (LogicalItem* exit : m_openScene->GetExits()) {
        const LogicalItem* target = GetGateTarget(exit);
        if (exit->GetState() == kStateAccessController && target != nullptr &&
            target->GetName() == area->GetName())
            return exit;
    }
    return nullptr;
}

bool PuzzleLogicalBlock::OnInventoryEntryClicked(const std::shared_ptr<InventoryEntry>& entry)
{
    // A copy: a click may start or use up items.
    const std::vector<LogicalItem*> items = inventoryItems;
    // The first item that takes the entry ends the search, and false means that none did. The
    // copied pointers are used without a further check, so items must not be destroyed during a
    // click.
    for (LogicalItem* item : items)
        if (auto* inventory = dynamic_cast<LogicalInvenoryItem*>(item))
            if (inventory->OnEntryClicked(entry))
                return true;
    return false;
}

} // namespace zandor_interactive
