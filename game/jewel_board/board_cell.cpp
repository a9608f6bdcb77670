/*
 * Turns a level's cell codes into cells and answers what the board asks of them: whether a jewel
 * fits, where a new one enters a column and which cells a storm can bury. DecodeCellCode fills in
 * kind, cover and torch number on a fresh cell; the other queries read those fields and the jewel
 * pointer. The grid is indexed by row, then column, and the two grid searches leave it unchanged.
 */
#include "game/jewel_board/board_cell.h"

#include "game/animation/zd_effect.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

BoardCell::~BoardCell()
{
    ClearEffect();
}

bool BoardCell::IsFreeForJewel() const
{
    return !jewel && kind != CellKind::kBlocked && !IsTorch() && kind >= CellKind::kPlayable;
}

bool BoardCell::IsOccupied() const
{
    return kind >= CellKind::kPlayable && kind != CellKind::kBlocked && (jewel || IsTorch());
}

void BoardCell::ClearEffect()
{
    if (!effect)
        return;
    effect->Finish();
    effect.reset();
}

uint32_t DecodeCellCode(BoardCell& cell, uint32_t code)
{
    // The tens choose the cover and the units the kind, except under a cloud, where the units are
    // the cloud's value: 12 is an iced kind 2, 37 a cloud of value 7 over a playable cell. Only
    // uncovered codes set torchNumber, so 15 gives kind 5 with number 0.
    if (code < 10) {
        cell.kind = code;
        if (code > CellKind::kBlocked)
            cell.torchNumber = code;
    } else if (code < 20) {
        cell.iced = cell.icedDefined = true;
        cell.kind = code - 10;
    } else if (code < 30) {
        cell.buried = cell.buriedDefined = true;
        cell.kind = code - 20;
    } else if (code < 40) {
        cell.clouded = cell.cloudedDefined = true;
        cell.cloudValue = code - 30;
        cell.kind = CellKind::kPlayable;
    } else if (code >= 100 && code < 140) {
        // The hundreds are a second layer over the same table.
        return DecodeCellCode(cell, code - 100);
    } else {
        FatalError(Format("Board piece value too high %i !", int(code)));
    }
    return cell.kind;
}

CellPos FindEntryCell(const BoardGrid& board, uint32_t column, bool flag)
{
    CellPos result{-1, int32_t(column)};
    bool found = false;
    for (uint32_t x = 0; x < board.size(); ++x) {
        if (column >= board[x].size())
            continue;
        const BoardCell& cell = board[x][column];
        if (found && (cell.kind < CellKind::kPlayable || (cell.torchNumber > 0 && !flag)))
            return result;
        // Holes above the run are passed over.
        if (cell.kind < CellKind::kPlayable)
            continue;
        const bool takesJewels = cell.kind == CellKind::kPlayable || cell.kind == CellKind::kAccepting;
        if (takesJewels && !cell.jewel) {
            found = true;
            result.x = int32_t(x);
        } else if (cell.kind == CellKind::kBlocked && !flag) {
            // A blocked cell starts the run without becoming the result, so a hole after it ends
            // the search with row -1.
            found = true;
        }
        if (cell.IsTorch() || (takesJewels && cell.jewel))
            return result;
    }
    return result;
}

std::vector<CellPos> FindStormCandidates(const BoardGrid& board)
{
    std::vector<CellPos> candidates;
    for (const BoardRow& row : board)
        for (const BoardCell& cell : row)
            if (cell.kind >= CellKind::kPlayable && cell.kind != CellKind::kBlocked &&
                (cell.jewel || cell.IsTorch()) && !cell.IsCovered() && cell.torchNumber == 0)
                candidates.push_back({int32_t(cell.x), int32_t(cell.y)});
    return candidates;
}

} // namespace zandor_interactive
