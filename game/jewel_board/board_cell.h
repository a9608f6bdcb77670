#pragma once

#include "game/jewel_board/game_set.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class VisualItemSet;
class ZdEffect;
class Sequencer;

// The pitch of the board's cells in pixels.
constexpr int kBoardCellSize = 52;

// A cell of the board by row (from the top) and column (from the left);
// (-1, -1) is no cell.
struct CellPos
{
    int32_t x = -1;
    int32_t y = -1;
};

inline bool IsSameCell(const CellPos& a, const CellPos& b)
{
    return a.x == b.x && a.y == b.y;
}

// What a cell is, after its cover is taken off the level's code.
namespace CellKind {
constexpr uint32_t kNone = 0; // a hole in the board's shape
constexpr uint32_t kExit = 1; // a gap through which jewels leave
constexpr uint32_t kPlayable = 2;
constexpr uint32_t kAccepting = 3; // playable once a jewel was placed in it
constexpr uint32_t kBlocked = 4;
constexpr uint32_t kFirstTorch = 5;
constexpr uint32_t kLastTorch = 9;
} // namespace CellKind

// One grid position of the board. The cell owns the jewel lying in it.
struct BoardCell
{
    BoardCell() = default;
    BoardCell(BoardCell&&) = default;
    BoardCell& operator=(BoardCell&&) = default;
    ~BoardCell();

    bool IsTorch() const { return kind >= CellKind::kFirstTorch && kind <= CellKind::kLastTorch; }
    bool IsCovered() const { return iced || buried || clouded; }
    uint32_t GetJewelTypeIndex() const { return jewel ? jewel->typeIndex : kNoJewelType; }
    // Empty, and of a kind that takes jewels.
    bool IsFreeForJewel() const;
    // Holds a jewel or a torch.
    bool IsOccupied() const;
    // Stops the bound particle effect and lets it go.
    void ClearEffect();

    VisualItemSet* tileSet = nullptr;
    VisualItemSet* coverSet = nullptr;
    uint32_t kind = CellKind::kPlayable;
    uint32_t initialKind = CellKind::kPlayable;
    bool iced = false;
    bool icedDefined = false;
    bool buried = false;
    bool buriedDefined = false;
    bool clouded = false;
    bool cloudedDefined = false;
    uint32_t cloudValue = 0;
    uint32_t torchNumber = 0;
    std::unique_ptr<GameSet> jewel;
    bool goldTile = false;
    uint32_t x = 0;
    uint32_t y = 0;
    bool tileShown = true;
    std::shared_ptr<ZdEffect> effect;
};

using BoardRow = std::vector<BoardCell>;
using BoardGrid = std::vector<BoardRow>;

// Applies a level's cell code to a new cell and answers its kind. A code
// outside the table is fatal "Board piece value too high %i !".
uint32_t DecodeCellCode(BoardCell& cell, uint32_t code);

// Where a new jewel enters the column: the lowest free cell of the run that
// begins at the top, walking down past holes and (unless throughBlocked)
// blocked cells; (-1, column) when there is none.
CellPos FindEntryCell(const BoardGrid& board, uint32_t column, bool throughBlocked);

// The cells a storm may bury, row by row: cells that hold a jewel or a torch
// and have no cover and no torch number.
std::vector<CellPos> FindStormCandidates(const BoardGrid& board);

// A torch of a fire board: its cell and number as the level gives them,
// its state (0 unlit, 1 burning, 2 going out, 3 out) and its timers.
struct Torch
{
    uint32_t number = 0;
    uint32_t state = 0;
    CellPos cell;
    // Never goes out: the level's "burnForever", or every torch burned at once.
    bool burnForever = false;
    int32_t burnTime = 0;
    int32_t ticksBurned = 0;
    // The level's "burnForever", which a new game starts from.
    bool levelBurnForever = false;
    std::shared_ptr<Sequencer> burnTimer;
    std::shared_ptr<Sequencer> igniteTimer;
    std::shared_ptr<Sequencer> extinguishTimer;
};

} // namespace zandor_interactive
