#pragma once

#include "game/jewel_board/board_cell.h"

#include <cstdint>

namespace zandor_interactive {

class JBSurface;
class JewelBoardModel;

// The cascade: the matches found once moved jewels rest explode, sound,
// score and turn their cells gold; then the jewels fall into the emptied
// cells, special jewels drop off at the exits, and the course refills the
// board.
class BoardCascade
{
public:
    BoardCascade(JBSurface& board, JewelBoardModel& model);
    ~BoardCascade();

    // The board's step after a batch of moved jewels came to rest.
    void CheckForResults();
    // Explosions of the marked cells. Leaves the marking untouched and
    // returns false when exploding it would change nothing on the board.
    bool ExplodeMarked(bool bonus);
    void PlayExplosionSound(bool first);
    void ScoreExplodedCells();
    bool MakeGoldTile(int32_t x, int32_t y);
    // A gap of the board's shape closed by an explosion next to it.
    void RestoreGapAt(BoardCell& cell);
    // The exploded jewel leaves the board and the queue of moved jewels.
    void RemoveJewelFrom(BoardCell& cell);
    void ClearExplosions();

    // Lets the jewels fall; whether one can.
    bool DoFall() { return FallStep(false); }
    // Test mode only asks whether a jewel can fall.
    bool FallStep(bool testMode);
    void FallJewel(bool first, const CellPos& from, const CellPos& to);
    // The jewel already on `to` moves there from `from`'s place.
    void ShowFall(bool first, const CellPos& from, const CellPos& to);
    void DropSpecialsAtExits();
    void DropJewelOffBoard(int32_t x, int32_t y);

private:
    JBSurface& m_board;
    JewelBoardModel& m_model;
    bool m_resultsBusy = false;
};

} // namespace zandor_interactive
