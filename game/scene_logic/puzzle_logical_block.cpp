#include "game/scene_logic/puzzle_logical_block.h"

#include "game/scene_logic/logical_item.h"

namespace zandor_interactive {

PuzzleLogicalBlock::PuzzleLogicalBlock(PuzzleLogicalSequence* sequence) : m_sequence(sequence)
{
}

PuzzleLogicalBlock::~PuzzleLogicalBlock()
{
    m_nameIndex.clear();
    while (!m_items.empty())
        m_items.pop_back();
}

LogicalItem* PuzzleLogicalBlock::AddItem(std::unique_ptr<LogicalItem> item)
{
    item->SetOwner(this);
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void PuzzleLogicalBlock::IndexItems()
{
    for (const std::unique_ptr<LogicalItem>& item : m_items)
        m_nameIndex.emplace(item->GetName(), item.get());
}

LogicalItem* PuzzleLogicalBlock::FindItem(const QL50::str& name) const
{
    auto found = m_nameIndex.lower_bound(name);
    if (found == m_nameIndex.end() || found->first != name)
        return nullptr;
    return found->second;
}

} // namespace zandor_interactive
