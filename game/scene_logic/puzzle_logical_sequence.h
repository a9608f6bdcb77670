#pragma once

#include "game/core/events.h"

#include "core/platform/str.h"

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace zandor_interactive {

class PuzzleLogicalBlock;

// The scene-logic controller of the game window: its blocks, the log of the
// items' state changes and the events other parts of the game hear about
// logical items. One exists while the game window lives, reached through the
// current-sequence pointer.
class PuzzleLogicalSequence
{
public:
    PuzzleLogicalSequence();
    virtual ~PuzzleLogicalSequence();

    PuzzleLogicalSequence(const PuzzleLogicalSequence&) = delete;
    PuzzleLogicalSequence& operator=(const PuzzleLogicalSequence&) = delete;

    // The sequence owns the block from now on.
    PuzzleLogicalBlock* AddBlock(std::unique_ptr<PuzzleLogicalBlock> block);
    // Null while the sequence has no block.
    PuzzleLogicalBlock* GetCurrentBlock() const;
    // Whether the current block is still setting itself up.
    bool DuringInit() const;
    // Logs the change unless the current block is setting itself up.
    void RecordStateChange(const QL50::str& name, uint32_t state);

    const std::list<std::pair<QL50::str, uint32_t>>& GetStateLog() const { return m_stateLog; }

    // (LogicalItem*) a notified state change.
    Event itemStateChanged;
    // (LogicalItem* item, LogicalItem* target) an inventory item offered to
    // the wrong target.
    Event wrongPlacement;
    // (LogicalItem*) a click on a hotspot, placement or repickable item.
    Event itemClicked;
    // (QL50::str) the name of a clicked clickable item.
    Event clickableClicked;
    // (LogicalItem*) a gate's state changed.
    Event accessControllerChanged;
    // (LogicalItem*) the area entered.
    Event areaEntered;
    // (LogicalItem*) the scene entered.
    Event sceneEntered;

private:
    uint32_t m_currentBlock = 0;
    std::vector<std::unique_ptr<PuzzleLogicalBlock>> m_blocks;
    std::list<std::pair<QL50::str, uint32_t>> m_stateLog;
};

// The game window's sequence, or null.
PuzzleLogicalSequence* GetCurrentSequence();
// The caller keeps ownership.
void SetCurrentSequence(PuzzleLogicalSequence* sequence);

} // namespace zandor_interactive
