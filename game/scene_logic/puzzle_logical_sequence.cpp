#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/sound_area_table.h"

namespace zandor_interactive {

namespace {

PuzzleLogicalSequence*& CurrentSequence()
{
    static PuzzleLogicalSequence* current = nullptr;
    return current;
}

} // namespace

PuzzleLogicalSequence::PuzzleLogicalSequence() = default;

PuzzleLogicalSequence::~PuzzleLogicalSequence()
{
    while (!m_blocks.empty())
        m_blocks.pop_back();
    SoundAreaTable::Destroy();
    if (CurrentSequence() == this)
        CurrentSequence() = nullptr;
}

PuzzleLogicalBlock* PuzzleLogicalSequence::AddBlock(std::unique_ptr<PuzzleLogicalBlock> block)
{
    m_blocks.push_back(std::move(block));
    return m_blocks.back().get();
}

PuzzleLogicalBlock* PuzzleLogicalSequence::GetCurrentBlock() const
{
    return m_currentBlock < m_blocks.size() ? m_blocks[m_currentBlock].get() : nullptr;
}

bool PuzzleLogicalSequence::DuringInit() const
{
    const PuzzleLogicalBlock* block = GetCurrentBlock();
    return block != nullptr && block->initialising;
}

void PuzzleLogicalSequence::RecordStateChange(const QL50::str& name, uint32_t state)
{
    if (!DuringInit())
        m_stateLog.emplace_back(name, state);
}

PuzzleLogicalSequence* GetCurrentSequence()
{
    return CurrentSequence();
}

void SetCurrentSequence(PuzzleLogicalSequence* sequence)
{
    CurrentSequence() = sequence;
}

} // namespace zandor_interactive
