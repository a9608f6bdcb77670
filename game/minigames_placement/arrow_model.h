#pragma once

#include "game/minigames_common/placement_kit.h"

#include "core/platform/vec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

// The rules of the arrow puzzle, without pictures: a board of at most 10 x 9
// cells of 50 pixels, cut into two-cell pieces by a random domino tiling, an
// arrow per cell, and the pieces that the player carries, turns and drops.
// The surface shows the pieces where the model says and plays the sounds.
//
// Arrow codes are 0..3; a quarter turn, counter-clockwise on screen, adds 1 to
// what every arrow of a piece shows.
class ArrowPuzzleModel
{
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 9;
    static constexpr int kCellCount = kColumns * kRows;
    static constexpr float kCellSize = 50.0f;
    static constexpr float kHalfSpacing = 25.0f;
    static constexpr float kSnapDistance = 20.0f;
    static constexpr uint32_t kDoubleClickMs = 300;
    static constexpr uint32_t kHoldMs = 300;
    static constexpr float kDragLeft = 170.0f;
    static constexpr float kDragRight = 854.0f;
    static constexpr float kDragTop = 85.0f;
    static constexpr float kDragBottom = 530.0f;

    struct Cell
    {
        int column = -1;
        int row = -1;
        bool operator==(const Cell& o) const { return column == o.column && row == o.row; }
        bool operator!=(const Cell& o) const { return !(*this == o); }
        bool IsOnBoard() const { return column >= 0; }
    };

    enum Match
    {
        kUnjudged = 0,
        kWrong = 1,
        kRight = 2,
    };

    struct Half
    {
        // In the piece's own, unturned frame.
        uint32_t arrow = 0;
        Cell current;
        Cell home;
        int match = kUnjudged;
    };

    struct Piece
    {
        // Unturned, the first half lies left of the centre, the second right.
        Half halves[2];
        uint32_t turn = 0;
        QL50::TVec2 homeCentre;
        // 0 across a row, 3 along a column (first half on top).
        uint32_t homeTurn = 0;
        QL50::TVec2 centre;
    };

    struct PairCandidate
    {
        int first;
        int second;
        int key;
    };

    // Whether the half's picture is under the point where it is shown now.
    using HitTest = std::function<bool(size_t piece, int half, const QL50::TPoint& point)>;

    enum class Release
    {
        Nothing,
        // The piece stays in the hand: a click, or a double click while a turn
        // runs (not handled).
        KeptHeld,
        KeptHeldUnhandled,
        Turned,
        Placed,
        NotPlaced,
    };

    struct TutorialExamples
    {
        // The piece whose first half the one-piece region marks; -1 for none.
        int onePiece = -1;
        // The piece and half shown wrong; -1 for none.
        int wrongPiece = -1;
        int wrongHalf = -1;
    };

    explicit ArrowPuzzleModel(const QL50::TVec2& boardPosition = QL50::TVec2(128.0f, 58.0f))
        : m_boardPosition(boardPosition)
    {
    }

    void SetBoardPosition(const QL50::TVec2& position) { m_boardPosition = position; }
    void SetPresent(int column, int row, bool present);
    bool IsPresent(int column, int row) const;
    uint32_t GetArrow(int column, int row) const { return m_cells[Index(column, row)].arrow; }
    uint32_t GetTilingId(int column, int row) const { return m_cells[Index(column, row)].tilingId; }
    // -1 for none.
    int GetOccupant(int column, int row) const { return m_cells[Index(column, row)].occupant; }
    QL50::TVec2 GetCellCentre(int column, int row) const;

    // Empties the board of pieces, the hand, the turn and the finished flag;
    // the layout stays.
    void Clear();
    // Cuts the present cells into dominoes, most hemmed-in pairs first with a
    // little randomness. Every step keeps the cells left coverable, so the
    // search never backs up; false, with nothing cut, when the present cells
    // admit no tiling at all.
    bool TileBoard(QL50::MersenneTwister& random);
    void AssignArrows(QL50::MersenneTwister& random);
    void CreatePieces(QL50::MersenneTwister& random);
    // One piece marked, another laid on its own cells turned half round so
    // that it shows a wrong arrow; with no such piece, none.
    TutorialExamples PlaceTutorialExamples(QL50::MersenneTwister& random);

    // The play: a press (not while finished) and whether it picked a piece.
    bool Press(const QL50::TPoint& point, uint32_t now, const HitTest& hit);
    bool Move(const QL50::TPoint& point);
    Release OnRelease(const QL50::TPoint& point, uint32_t now);
    void Leave();
    // The turn timer has run out; true when the turned piece then lies on two
    // free cells and was placed. A piece turned on the board stays on it: it
    // turns about one of its cells, else it goes back unturned onto the cells
    // it lay on, never left hanging across cells.
    bool FinishTurn();
    // The hand lets go and a running turn stops unfinished.
    void LetGo();
    // Snaps the piece onto two free present cells under its halves.
    bool TryPlace(size_t piece);
    void TintByMatch(size_t piece);
    bool IsSolved() const;
    // Every piece on its home cells with its home turn.
    void MoveAllHome();
    void SetFinished(bool finished) { m_finished = finished; }
    bool IsFinished() const { return m_finished; }

    QL50::TVec2 GetHalfCentre(size_t piece, int half) const;
    uint32_t ShownArrow(size_t piece, int half) const;
    const std::vector<Piece>& GetPieces() const { return m_pieces; }
    const std::vector<size_t>& GetFreePieces() const { return m_free; }
    // -1 for none.
    int GetHeldPiece() const { return m_held; }
    int GetTurningPiece() const { return m_turning; }
    const DoubleClickDetector& GetClicks() const { return m_clicks; }

private:
    struct BoardCell
    {
        bool present = false;
        uint32_t tilingId = 0;
        uint32_t arrow = 0;
        int occupant = -1;
    };

    static int Index(int column, int row) { return row * kColumns + column; }
    // Where a half lies from its piece's centre at the turn.
    static QL50::TVec2 HalfOffset(uint32_t turn, int half);
    bool IsFree(int column, int row) const;
    int CountFreeNeighbours(const PairCandidate& pair) const;
    void CollectCandidates(QL50::MersenneTwister& random, std::vector<PairCandidate>& out) const;
    // A maximum matching of the free cells, in m_mate; true when it covers them
    // all.
    bool MatchFreeCells();
    bool Augment(int cell, std::array<bool, kCellCount>& seen);
    // Whether the free cells left after taking the pair still admit a tiling;
    // repairs the matching when they do.
    bool KeepsCoverable(int first, int second);
    void ReturnToFreeList(size_t piece);
    void OccupyHalf(size_t piece, int half, const Cell& cell);
    void FreeCells(size_t piece);

    std::array<BoardCell, kCellCount> m_cells{};
    std::array<int, kCellCount> m_mate{};
    std::vector<Piece> m_pieces;
    std::vector<size_t> m_free;
    int m_held = -1;
    int m_turning = -1;
    QL50::TPoint m_grabOffset;
    QL50::TPoint m_pressPoint;
    uint32_t m_pickTime = 0;
    // The cells the held piece lay on when it was picked up; off the board
    // for a piece picked from the tray.
    Cell m_pickedFrom[2];
    DoubleClickDetector m_clicks{kDoubleClickMs};
    bool m_finished = false;
    QL50::TVec2 m_boardPosition;
};

} // namespace zandor_interactive
