#pragma once

#include "core/platform/str.h"

#include <map>
#include <memory>
#include <vector>

namespace zandor_interactive {

class LogicalItem;
class PuzzleLogicalSequence;

// The owner of the logical items of one group of scenes: it keeps them in
// creation order and by name, and says whether it is still setting itself
// up (while it does, state changes are neither logged nor heard).
class PuzzleLogicalBlock
{
public:
    explicit PuzzleLogicalBlock(PuzzleLogicalSequence* sequence);
    virtual ~PuzzleLogicalBlock();

    PuzzleLogicalBlock(const PuzzleLogicalBlock&) = delete;
    PuzzleLogicalBlock& operator=(const PuzzleLogicalBlock&) = delete;

    // The block owns the item from now on.
    LogicalItem* AddItem(std::unique_ptr<LogicalItem> item);
    // Puts every item into the name index, in item order.
    void IndexItems();
    // The first item indexed under the exact name, or null.
    LogicalItem* FindItem(const QL50::str& name) const;

    const std::vector<std::unique_ptr<LogicalItem>>& GetItems() const { return m_items; }
    PuzzleLogicalSequence* GetSequence() const { return m_sequence; }

    bool initialising = true;

private:
    std::vector<std::unique_ptr<LogicalItem>> m_items;
    // Equal names are kept in the order they were inserted.
    std::multimap<QL50::str, LogicalItem*> m_nameIndex;
    PuzzleLogicalSequence* m_sequence;
};

} // namespace zandor_interactive
