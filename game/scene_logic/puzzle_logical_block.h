#pragma once

#include "core/platform/color.h"
#include "core/platform/str.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class BasicSurface;
class InventoryEntry;
class LogicalAreaItem;
class LogicalItem;
class PuzzleLogicalSequence;
class VisualItemSet;

// The owner of the logical items of one element of the global scene script:
// it creates them by kind, keeps them in creation order and by name, links
// them, wires the gates to the scenes they open, and says whether it is
// still setting itself up (while it does, state changes are neither logged
// nor heard). It routes the sequence's clicks to the open zoom-in and scene.
class PuzzleLogicalBlock
{
public:
    explicit PuzzleLogicalBlock(PuzzleLogicalSequence* sequence);
    virtual ~PuzzleLogicalBlock();

    PuzzleLogicalBlock(const PuzzleLogicalBlock&) = delete;
    PuzzleLogicalBlock& operator=(const PuzzleLogicalBlock&) = delete;

    // The item of the definition's kind, its definition not read yet: the
    // first "states" entry whose state is a kind code decides.
    std::unique_ptr<LogicalItem> CreateItem(QL50::TLuaTable& definition);
    // Creates, reads and keeps every item of a "LogicalItems" array.
    void ReadLogicalItems(QL50::TLuaTable& table);
    void ReadSceneConnections(QL50::TLuaTable& table);
    // Takes over the source's items, last first: one named as an item of
    // this block replaces it in place, the others are appended.
    void MergeReplacements(PuzzleLogicalBlock& source);

    // Every item back to its kind state, children before parents.
    void ResetStates();
    void BuildIndexAndLinks();
    void WireConnections();
    // AfterLoad of every item not started yet.
    void StartItems();

    // The block owns the item from now on.
    LogicalItem* AddItem(std::unique_ptr<LogicalItem> item);
    // An area registers itself while it reads its definition.
    void AddArea(LogicalAreaItem* area);
    // Puts every item into the name index, in item order.
    void IndexItems();
    // The first item indexed under the exact name, or null.
    LogicalItem* FindItem(const QL50::str& name) const;
    LogicalAreaItem* FindArea(const QL50::str& name) const;

    void BindSurfaceToAreas(const QL50::str& screenName, bool attach,
                            const std::shared_ptr<BasicSurface>& surface);
    // The screen and the screens its open gates lead to; fatal when the
    // screen is no area of the block.
    void CollectReachableScreens(const QL50::str& screenName, std::vector<QL50::str>& names);
    void EnterScene(const QL50::str& name);
    void EnterZoomin(const QL50::str& name);
    bool RouteClick(VisualItemSet* set);
    bool IsCompleted() const;
    // Hands the held-back inventory items of the open scene and zoom-in out.
    void GiveInventoryItems();
    // Tints the records of the hidden objects that take clicks (or gives
    // them their plain colour back).
    void HighlightFindableItems(bool highlight, const QL50::TColor& tint);
    // The open gate of the open scene that leads to where the hint item's
    // missing piece lies: the last piece noted among the hint item's
    // uncollected inventory children. Null when there is none.
    LogicalItem* FindHintExit() const;
    bool IsHintReachableThroughExit() const { return FindHintExit() != nullptr; }
    // Offers the clicked entry of the inventory bar to each inventory item in
    // turn; true when one took it.
    bool OnInventoryEntryClicked(const std::shared_ptr<InventoryEntry>& entry);

    const std::vector<std::unique_ptr<LogicalItem>>& GetItems() const { return m_items; }
    const std::vector<LogicalAreaItem*>& GetAreas() const { return m_areas; }
    const std::vector<std::pair<QL50::str, QL50::str>>& GetConnections() const { return m_connections; }
    const std::vector<QL50::str>& GetBackwardGates() const { return m_backwardGates; }
    PuzzleLogicalSequence* GetSequence() const { return m_sequence; }
    LogicalAreaItem* GetOpenScene() const { return m_openScene; }
    LogicalAreaItem* GetOpenZoomin() const { return m_openZoomin; }

    bool initialising = true;
    LogicalItem* wrongPlacementItem = nullptr;
    LogicalItem* wrongPlacementTarget = nullptr;
    // The inventory item whose entry hangs on the cursor.
    LogicalItem* heldItem = nullptr;
    // The inventory items started in the block, in start order.
    std::vector<LogicalItem*> inventoryItems;
    // Kept for the screen that opens next; a gate writes its "click_param"
    // here when its target has no surface yet.
    QL50::str clickParameter;
    void SetClickParam(const QL50::str& text) { clickParameter = text; }

private:
    std::vector<std::unique_ptr<LogicalItem>> m_items;
    std::vector<LogicalAreaItem*> m_areas;
    std::vector<std::pair<QL50::str, QL50::str>> m_connections;
    std::vector<QL50::str> m_backwardGates;
    // By exact name; of items sharing a name the first indexed stays.
    std::unordered_map<std::string, LogicalItem*> m_nameIndex;
    PuzzleLogicalSequence* m_sequence;
    LogicalAreaItem* m_openScene = nullptr;
    LogicalAreaItem* m_openZoomin = nullptr;
};

} // namespace zandor_interactive
