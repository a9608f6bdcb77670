#pragma once

#include "game/jewel_board/board_cell.h"
#include "game/jewel_board/board_rules.h"
#include "game/jewel_board/jewel_manager.h"
#include "game/jewel_board/jewel_type.h"
#include "game/jewel_board/torch_fires.h"

#include "core/platform/str.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QL50 {
class MersenneTwister;
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

// The level's feature bits the board's rules read.
namespace BoardFeature {
constexpr uint32_t kGaps = 1;
constexpr uint32_t kStorms = 2;
constexpr uint32_t kFire = 4;
constexpr uint32_t kMoondust = 8;
} // namespace BoardFeature

// What an explosion did beyond a plain match, in the order of the board's
// explosion sounds: 0 a plain match, 1 to 8 the power of the last exploded
// special jewel, then these outcomes of a power at work.
namespace ExplosionOutcome {
constexpr int32_t kPlainMatch = 0;
constexpr int32_t kLandedBeetle = 1001;
constexpr int32_t kBlackPearlUsed = 1002;
constexpr int32_t kWhitePearlUsed = 1003;
constexpr int32_t kTorchStart = 1004;
constexpr int32_t kAllFires = 1005;
} // namespace ExplosionOutcome

// Where exploding a marking shows itself: the model changes the cells, the
// board surface turns each change into pictures, particles and sounds.
class BoardExplosionView
{
public:
    virtual ~BoardExplosionView() = default;
    // The power of the marking's first jewel goes to work (a match, not a
    // bonus).
    virtual void OnPowerApplied(int32_t power) { (void)power; }
    // The cell's ice or rock breaks; the cell is still covered.
    virtual void OnCoverBroken(BoardCell& cell) { (void)cell; }
    // The cell's jewel explodes and leaves the board; a white pearl at the
    // exit explodes as its special.
    virtual void OnJewelExploded(BoardCell& cell, bool whitePearlAtExit)
    {
        (void)cell, (void)whitePearlAtExit;
    }
    // A gap of the board's shape is filled with a cell again.
    virtual void OnGapClosed(BoardCell& cell) { (void)cell; }
    // A black pearl at the exit opened its own cell as a gap.
    virtual void OnGapOpened(BoardCell& cell) { (void)cell; }
    // A landed beetle holds the cascade a moment longer.
    virtual void OnBeetleLanded() {}
};

// The board's state and rules, apart from any picture: the grid of cells
// and the jewels lying in them, the level's jewel and cover kinds, the
// rules over the grid (BoardRules, which runs on the model's cells), the
// queue of moved jewels the result check reads, the torches of a fire
// board, the cells awaiting a new jewel, the gold tiles, storms, scores of
// a cascade and the board's own goals. The board surface draws it, feeds
// it the player's input and plays its sounds.
// Cells are (row, column): CellPos::x is the row.
class JewelBoardModel
{
public:
    static constexpr int32_t kMaxChainLevel = 10;

    JewelBoardModel();
    ~JewelBoardModel();
    JewelBoardModel(const JewelBoardModel&) = delete;
    JewelBoardModel& operator=(const JewelBoardModel&) = delete;

    // The level: its rows, kinds, covers and settings. Each Read* reports a
    // bad entry through the fatal-error path with the board's name.
    void ReadBoardRow(QL50::TLuaTable& row, uint32_t index);
    void ReadJewelKind(QL50::TLuaTable& entry);
    void ReadCoverKind(QL50::TLuaTable& entry, const QL50::str& boardName);
    // The settings of the level's features, after its rows; the visit
    // names the level in a fatal error.
    void ReadFeatures(QL50::TLuaTable& level, const QL50::str& boardName, int visit);
    // Every cell learns its row and column.
    void NumberCells();
    void ClearGrid();

    BoardGrid& GetBoard() { return m_board; }
    const BoardGrid& GetBoard() const { return m_board; }
    BoardRules& GetRules() { return m_rules; }
    const BoardRules& GetRules() const { return m_rules; }
    JewelManager& GetJewelManager() { return m_jewels; }
    TorchFires& GetTorchFires() { return m_torchFires; }
    const std::vector<Torch>& GetTorches() const { return m_torchFires.GetTorches(); }
    std::vector<std::unique_ptr<JewelType>>& GetJewelTypes() { return m_jewelTypes; }
    const std::vector<std::unique_ptr<JewelType>>& GetJewelTypes() const { return m_jewelTypes; }
    std::vector<std::unique_ptr<JewelType>>& GetObscurerTypes() { return m_obscurerTypes; }
    const std::vector<std::unique_ptr<JewelType>>& GetObscurerTypes() const { return m_obscurerTypes; }
    const std::vector<uint32_t>& GetPlainTypes() const { return m_rules.plainTypes; }
    uint32_t GetSpecialFeatures() const { return m_rules.specialFeatures; }
    bool HasFeature(uint32_t feature) const { return (m_rules.specialFeatures & feature) != 0; }
    bool HasCovers() const { return m_rules.coversPresent; }
    uint32_t GetIceRemaining() const { return m_rules.iceRemaining; }

    // The board's size as its shape was last taken.
    uint32_t GetRows() const { return m_rows; }
    uint32_t GetColumns() const { return m_columns; }
    bool IsInsideBoard(int32_t x, int32_t y) const;
    // The cell, or null off the board.
    BoardCell* GetCell(int32_t x, int32_t y);
    const BoardCell* GetCell(int32_t x, int32_t y) const;
    GameSet* GetJewelAt(int32_t x, int32_t y) { return m_rules.GetJewelAt(x, y); }
    int32_t GetSpecialPower(int32_t x, int32_t y) const;
    // The points a match earns on the cell beyond the chain's: a playable
    // cell not yet gold is worth 50.
    int32_t CellGoldBonus(int32_t x, int32_t y) const;
    CellPos FindEntryCell(uint32_t column, bool flag) const;
    // A cell of a kind that takes pieces holds a jewel or a torch.
    bool AnyPieceOnBoard() const;
    // Every cell gold and every feature's goal reached.
    bool IsSolved() const;

    // The board's shape taken afresh: its size, no cell gold, and the gold
    // tiles a win needs.
    void TakeShape();
    // After an abandoned game every cell takes its level kind back; each
    // cell whose gap closes or opens is reported.
    template <typename Closed, typename Opened> void RestoreShape(Closed closed, Opened opened);
    bool IsShapeRestoreNeeded() const { return m_shapeRestoreNeeded; }
    void SetShapeRestoreNeeded(bool needed) { m_shapeRestoreNeeded = needed; }

    // New jewels. The kind of a new jewel for the cell: a plain kind that
    // completes no line during the first fill, a weighted pick afterwards;
    // counted on the board. kNoJewelType without plain kinds.
    uint32_t PickNewJewelType(const BoardCell& cell);
    // The jewel lies in the cell, which no longer awaits one.
    void PlaceJewel(BoardCell& cell, std::unique_ptr<GameSet> jewel);
    // Queues a jewel for every cell of the column that needs one through
    // the sink; each such cell awaits its jewel. The delay of the last, 0
    // when none.
    uint32_t FillColumn(uint32_t column, bool first, BoardStepSink& sink);
    const std::vector<CellPos>& GetAwaitedCells() const { return m_awaitedCells; }
    // Awaited cells whose jewel never came take their level kind back.
    void ReleaseAwaitedCells();
    bool IsInitialFill() const { return m_initialFill; }
    void SetInitialFill(bool initial) { m_initialFill = initial; }
    // Every kind counts no jewel on the board.
    void ForgetJewelCounts();
    // A jewel of the kind leaves the board.
    void CountJewelGone(uint32_t type);

    // Covers. The level's ice and rock back for a new game; the ice counted.
    void ResetStartCovers();
    void SetCloudGroup(uint32_t value, bool on);
    // The cells a storm buries, chosen with the generator within the
    // level's storm settings; they are buried already.
    std::vector<CellPos> BuryStormCells(QL50::MersenneTwister& random);
    uint32_t GetStormedCount() const { return m_stormedCount; }
    void ForgetStorms() { m_stormedCount = 0; }

    // The cascade. Explodes the marked cells of the rules' list, emptying
    // it, and reports every change to the view; false, with the marking
    // left untouched, when exploding it would change nothing.
    bool ExplodeMarked(bool bonus, BoardExplosionView& view);
    // The cells whose jewels the last explosions took, to be scored.
    const std::vector<CellPos>& GetExplodedCells() const { return m_explodedCells; }
    // Scores each exploded cell at the current chain level, in the order
    // they exploded: its points go to `scored`, which may turn it gold. The
    // cells are forgotten and the chain grows; the points of all of them.
    int32_t ScoreExplodedCells(const std::function<void(BoardCell&, int32_t)>& scored);
    int32_t GetChainLevel() const { return m_chainLevel; }
    void SetChainLevel(int32_t level) { m_chainLevel = level; }
    // What the last explosions did beyond a match; taken, it is forgotten.
    int32_t TakeExplosionOutcome();
    int32_t GetExplosionOutcome() const { return m_explosionOutcome; }

    // The bonuses' markings, into the rules' explosion list. The shape
    // bonus marks the pressed cell and the occupied cells of its shape: 1
    // plus, 2 hook, 3 tee.
    void MarkBonusShape(int32_t x, int32_t y);
    uint32_t GetBonusShape() const { return m_bonusShape; }
    void SetBonusShape(uint32_t shape) { m_bonusShape = shape; }
    // Plus, hook, tee, then plus again.
    void AdvanceBonusShape();
    // The row bonus marks the row's occupied cells; its free cells, which
    // turn gold instead, are returned.
    std::vector<CellPos> MarkBonusRow(int32_t x);
    // The colour bonus marks every cell holding the pressed cell's kind.
    void MarkBonusColour(int32_t x, int32_t y);

    // Turns the cell gold unless it is gold or a torch; whether it did.
    bool MakeGold(int32_t x, int32_t y);
    bool IsLastGold() const { return m_goldTilesMade == m_goldTilesNeeded; }
    uint32_t GetGoldTilesMade() const { return m_goldTilesMade; }
    uint32_t GetGoldTilesNeeded() const { return m_goldTilesNeeded; }

    // Moondust: the moon fills by the jewels of an exploding moondust match.
    // Whether it grew.
    bool CollectMoondust(size_t jewels);
    // The moon's phase, 1 to 10, for the moondust collected so far.
    int32_t GetMoonPhase() const;
    int32_t GetMoondustStep() const { return m_moondustStep; }
    int32_t GetMoondustNeeded() const { return m_moondustNeeded; }
    void ResetMoondust() { m_rules.moondustRemaining = m_moondustNeeded; }
    // Once the moon is full, every moondust jewel joins the result check.
    void ReleaseMoondustJewels();
    // Every torch burns: ignite jewels on the board join the result check
    // and the board counts its torches all lit. False while one is unlit.
    bool LightAllIgnites();

    // The game's score on this board.
    int32_t GetBoardScore() const { return m_boardScore; }
    void AddBoardScore(int32_t points) { m_boardScore += points; }
    int32_t GetBoardTime() const { return m_boardTime; }
    const QL50::str& GetLuaOnEnd() const { return m_luaOnEnd; }

    // Storm settings (their level keys).
    int32_t minimumStormInterval = 15000;
    int32_t maximumStormInterval = 30000;
    int32_t fieldsPerStormAverage = 3;
    int32_t fieldsPerStormVariation = 0;
    int32_t maxTotalStormedFields = 6;

private:
    friend class JBSurfaceTestPeer;

    // Re-opens a gap next to an exploding jewel on a board with gaps.
    void CloseGapAt(int32_t x, int32_t y, BoardExplosionView& view);

    // The jewels' queue outlives the grid: a jewel leaves it as it goes.
    JewelManager m_jewels;
    TorchFires m_torchFires;
    std::vector<std::unique_ptr<JewelType>> m_jewelTypes;
    std::vector<std::unique_ptr<JewelType>> m_obscurerTypes;
    BoardGrid m_board;
    BoardRules m_rules;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    bool m_initialFill = true;
    bool m_shapeRestoreNeeded = false;
    std::vector<CellPos> m_awaitedCells;
    std::vector<CellPos> m_explodedCells;
    int32_t m_explosionOutcome = ExplosionOutcome::kPlainMatch;
    int32_t m_chainLevel = 0;
    uint32_t m_goldTilesNeeded = 0;
    uint32_t m_goldTilesMade = 0;
    uint32_t m_stormedCount = 0;
    uint32_t m_bonusShape = 1;
    int32_t m_standardFireTime = 4;
    int32_t m_moondustNeeded = 100;
    int32_t m_moondustStep = 10;
    int32_t m_boardScore = 0;
    int32_t m_boardTime = 600;
    QL50::str m_luaOnEnd;
};

template <typename Closed, typename Opened> void JewelBoardModel::RestoreShape(Closed closed, Opened opened)
{
    // Every cell takes its level kind back: gaps the game opened close,
    // gaps the level has open again.
    for (auto row = m_board.rbegin(); row != m_board.rend(); ++row)
        for (auto cell = row->rbegin(); cell != row->rend(); ++cell) {
            const bool gapNow = cell->kind == CellKind::kExit;
            if (gapNow && cell->initialKind >= CellKind::kPlayable)
                closed(*cell);
            else if (!gapNow && cell->initialKind == CellKind::kExit)
                opened(*cell);
            cell->kind = cell->initialKind;
        }
    m_shapeRestoreNeeded = false;
}

} // namespace zandor_interactive
