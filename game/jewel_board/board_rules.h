#pragma once

#include "game/jewel_board/board_cell.h"
#include "game/jewel_board/jewel_type.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QL50 {
class MersenneTwister;
} // namespace QL50

namespace zandor_interactive {

// The special power of a jewel kind as the rules read it.
namespace SpecialPower {
constexpr int32_t kPlain = 0;
constexpr int32_t kGoldCoin = 1;
constexpr int32_t kClock = 2;
constexpr int32_t kFire = 3;
constexpr int32_t kBlackPearl = 4;
constexpr int32_t kWhitePearl = 5;
constexpr int32_t kBeetle = 6;
constexpr int32_t kIgnite = 7;
constexpr int32_t kMoondust = 8;
} // namespace SpecialPower

// The jewel-board bonuses the board acts on while one is selected.
constexpr unsigned kOneCellBonus = 1;
constexpr unsigned kShapeBonus = 2;
// Any two playable, uncovered cells may swap.
constexpr unsigned kFreeSwapBonus = 3;
constexpr unsigned kRowBonus = 5;
constexpr unsigned kColourBonus = 7;
// The level's feature bit of a board with fire and torches.
constexpr uint32_t kFireBoardFeature = 4;

// A possible move: the jewel on one cell goes to the other; from.x < 0 is
// no move.
struct BoardMove
{
    CellPos from;
    CellPos to;
    bool IsFound() const { return from.x >= 0; }
};

// The answer of the swap test.
enum class SwapVerdict
{
    kRefused,
    kAllowed,
    // Two cells that are not neighbours: the second is to be selected.
    kNotNeighbours,
};

// Where the rules report the steps of a fall or a refill: the board turns
// them into moves and queued jewels; a measurement only counts them.
class BoardStepSink
{
public:
    virtual ~BoardStepSink() = default;
    // The jewel now on `to` came down from `from`; first in its column in
    // this step.
    virtual void OnFall(const CellPos& from, const CellPos& to, bool first)
    {
        (void)from, (void)to, (void)first;
    }
    // A new jewel is due on the cell after the delay; first of its column.
    virtual void OnNewJewel(const CellPos& cell, uint32_t delay, bool first)
    {
        (void)cell, (void)delay, (void)first;
    }
};

// A fresh generator for one random decision, seeded from the platform (or
// the test's source, see SetBoardSeedSourceForTests).
std::unique_ptr<QL50::MersenneTwister> NewBoardRandom();

// The board's rules over its plain grid: which cells a jewel's line or
// power marks to explode, the kind of every new jewel, the search for a
// possible move and the test of a swap. Nothing here draws, plays or waits;
// the board surface turns the answers into pictures, sounds and timers.
// Cells are (row, column): CellPos::x is the row.
class BoardRules
{
public:
    BoardRules(BoardGrid& board, std::vector<std::unique_ptr<JewelType>>& types);

    uint32_t GetRows() const { return uint32_t(m_board.size()); }
    uint32_t GetColumns() const { return m_board.empty() ? 0 : uint32_t(m_board.front().size()); }
    bool IsOnBoard(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && size_t(row) < m_board.size() &&
               size_t(column) < m_board[size_t(row)].size();
    }
    BoardCell* GetCell(int32_t row, int32_t column)
    {
        return IsOnBoard(row, column) ? &m_board[size_t(row)][size_t(column)] : nullptr;
    }
    const BoardCell* GetCell(int32_t row, int32_t column) const
    {
        return IsOnBoard(row, column) ? &m_board[size_t(row)][size_t(column)] : nullptr;
    }
    GameSet* GetJewelAt(int32_t row, int32_t column);
    // The power of the jewel on the cell; plain without one.
    int32_t GetPowerAt(int32_t row, int32_t column) const;

    // Plain kinds in kind order; fewer than three is fatal.
    void CollectPlainTypes();

    // Match detection. Each check appends to explosionList; callers empty it
    // before a check they want to read alone.
    bool CheckMatchAt(bool hypothetical, int32_t row, int32_t column);
    void MarkForExplosion(int32_t row, int32_t column);
    bool CheckBottomLanding(int32_t row, int32_t column);
    bool CheckFireMatch(int32_t row, int32_t column, bool hypothetical);
    bool IsAboveExit(int32_t row, int32_t column) const;
    // The moved jewel whose line marks the most cells, left in the list.
    bool FindBestMatch(const std::vector<GameSet*>& moved);
    // Whether either cell would start a match; leaves the list empty.
    bool TestSwapMatch(const CellPos& a, const CellPos& b);
    // Whether the marked cells are a result that explodes.
    bool MarkingExplodes();
    // Whether exploding the marked cells changes the board: an uncovered
    // jewel, a buried cell, or ice with a fire jewel among them.
    bool MarkingChangesBoard() const;
    // The iced cells on the board, counted afresh.
    uint32_t CountIcedCells() const;

    // Kinds of new jewels.
    uint32_t PickPlainType(int32_t row, int32_t column);
    uint32_t PickWeightedType(int32_t row, int32_t column);

    // Move search: every cell is an origin, in one of four scan orders.
    BoardMove FindMoveAt(int32_t row, int32_t column, unsigned bonus);
    BoardMove FindRandomMove(unsigned bonus);
    BoardMove FindMoveInOrder(unsigned order, unsigned bonus);

    // The swap test of the selected cell a and the pressed cell b.
    SwapVerdict TestSwap(bool intoEmpty, const CellPos& a, const CellPos& b, unsigned bonus);
    void SwapJewelData(const CellPos& a, const CellPos& b);
    // The falls of one step: each empty free cell, from the bottom up,
    // takes the nearest idle jewel above it that nothing holds back. Unless
    // testOnly the jewels move in the grid and each fall is reported.
    // Whether some jewel can fall.
    bool PlanFalls(bool testOnly, BoardStepSink* sink);
    // The new jewels a column needs, from the top, 40 ms apart after the
    // base delay (0 for the first fill, else 20); each such cell waits as a
    // blocked cell for its jewel. The delay of the last; 0 when none.
    uint32_t PlanColumnFill(uint32_t column, bool first, BoardStepSink& sink);

    // Whether an empty cell fills from above anyway, so that no jewel may be
    // moved into it.
    bool WillRefillCell(int32_t row, int32_t column) const;

    // The board's values the rules read and keep.
    std::vector<CellPos> explosionList;
    std::vector<uint32_t> plainTypes;
    int32_t lastGeneratedType = -1;
    bool coversPresent = false;
    uint32_t iceRemaining = 0;
    bool allTorchesLit = false;
    int32_t moondustRemaining = 100;
    uint32_t specialFeatures = 0;
    bool beetleLanded = false;
    // Whether a torch cell's fire burns; none does unless told.
    std::function<bool(const BoardCell&)> isTorchBurning;

private:
    // What the line checks read of a cell's jewel, copied from the grid into
    // one compact array for a pass of many checks (the best match of the
    // moved jewels, a move search) so that they read neither the rows'
    // vectors nor the jewels themselves. The array has a border of empty
    // cells around the board.
    struct KindsCell
    {
        // The jewel's kind; kNoJewelType without a jewel.
        uint32_t jewelType = kNoJewelType;
        // The kind a line continues through: a jewel at rest on a cell of
        // a playable kind; kNoLine otherwise.
        uint32_t lineType = kNoLine;
        // A jewel that is moving, exploding or otherwise not idle.
        bool busy = false;
        // A jewel idle or settled.
        bool resting = false;
        bool hasJewel = false;
        // A cell of a playable kind.
        bool plays = false;
        // A cell of a playable kind without a cover: it may swap.
        bool open = false;
        bool torch = false;
        bool blocked = false;
    };
    static constexpr uint32_t kNoLine = 0xFFFFFFFFu;

    // Copies the grid into the array and reads it until the pass ends;
    // passes nest.
    class KindsPass
    {
    public:
        explicit KindsPass(BoardRules& rules);
        ~KindsPass();
        KindsPass(const KindsPass&) = delete;
        KindsPass& operator=(const KindsPass&) = delete;

    private:
        BoardRules& m_rules;
        bool m_outer;
    };

    void CopyKinds();
    // The cell's entry in the array; the border's for any cell off the board.
    const KindsCell& KindsAt(int32_t row, int32_t column) const
    {
        if (uint32_t(row + 1) >= uint32_t(m_kindsRows) || uint32_t(column + 1) >= uint32_t(m_kindsStride))
            return m_kinds.front();
        return m_kinds[size_t(row + 1) * size_t(m_kindsStride) + size_t(column + 1)];
    }
    // The jewel's kind on the cell, kNoJewelType without one, from the array
    // during a pass and from the grid otherwise.
    uint32_t JewelTypeAt(int32_t row, int32_t column) const
    {
        if (m_onKinds)
            return KindsAt(row, column).jewelType;
        const BoardCell* cell = GetCell(row, column);
        return cell != nullptr ? cell->GetJewelTypeIndex() : kNoJewelType;
    }
    // A jewel on the cell that is not idle.
    bool IsBusy(int32_t row, int32_t column) const
    {
        if (m_onKinds)
            return KindsAt(row, column).busy;
        const BoardCell* cell = GetCell(row, column);
        return cell != nullptr && cell->jewel && cell->jewel->motion != GameSet::kIdle;
    }
    // The swap test during a pass: the swap it tries and takes back changes
    // only the array, as nothing reads the jewels themselves meanwhile.
    SwapVerdict TestSwapOnKinds(bool intoEmpty, const CellPos& a, const CellPos& b, unsigned bonus);
    static void SwapKinds(KindsCell& first, KindsCell& second);
    BoardMove FindMoveAtOnKinds(int32_t row, int32_t column, unsigned bonus);
    // False when the check of the cell during a pass cannot mark anything:
    // no jewel of a kind, a blocked cell, or a plain jewel in no line of
    // three.
    bool MayMatchOnKinds(int32_t row, int32_t column) const
    {
        const KindsCell* at = &KindsAt(row, column);
        const uint32_t type = at->jewelType;
        if (at->blocked || type >= m_typePowers.size())
            return false;
        if (m_typePowers[type] != SpecialPower::kPlain)
            return true;
        const ptrdiff_t stride = m_kindsStride;
        // The border of the array ends every line.
        const int32_t across = (at[-1].lineType == type ? 1 + (at[-2].lineType == type) : 0) +
                               (at[1].lineType == type ? 1 + (at[2].lineType == type) : 0);
        if (across >= 2)
            return true;
        const int32_t down = (at[-stride].lineType == type ? 1 + (at[-2 * stride].lineType == type) : 0) +
                             (at[stride].lineType == type ? 1 + (at[2 * stride].lineType == type) : 0);
        return down >= 2;
    }
    bool CheckMatchThrough(bool hypothetical, int32_t row, int32_t column);
    // Whether either cell is a torch that the other one's ignite jewel
    // lights.
    bool LightsTorch(const CellPos& a, const CellPos& b) const;

    // Whether the cell's jewel continues a line of the kind.
    bool Continues(int32_t row, int32_t column, uint32_t type) const
    {
        if (m_onKinds)
            return KindsAt(row, column).lineType == type;
        const BoardCell* cell = GetCell(row, column);
        if (cell == nullptr || cell->kind < CellKind::kPlayable || !cell->jewel)
            return false;
        const GameSet& jewel = *cell->jewel;
        return jewel.typeIndex == type &&
               (jewel.motion == GameSet::kIdle || jewel.motion == GameSet::kSettled);
    }
    int32_t PowerOfType(uint32_t type) const
    {
        if (m_onKinds)
            return type < m_typePowers.size() ? m_typePowers[type] : SpecialPower::kPlain;
        return type < m_types.size() ? m_types[type]->specialPower : SpecialPower::kPlain;
    }
    uint32_t PickAmong(const std::vector<uint32_t>& kinds) const;

    BoardGrid& m_board;
    std::vector<std::unique_ptr<JewelType>>& m_types;
    bool m_plainFallbackReported = false;
    std::vector<KindsCell> m_kinds;
    // The power of every kind, read during a pass.
    std::vector<int32_t> m_typePowers;
    int32_t m_kindsStride = 0;
    int32_t m_kindsRows = 0;
    bool m_onKinds = false;
};

} // namespace zandor_interactive
