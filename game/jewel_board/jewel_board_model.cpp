/*
 * Keeps the state of one jewel board and carries out the changes to it, from reading the level's
 * tables to scoring an explosion. Rows are read first and then numbered, because the later steps
 * take a cell's position from the cell itself; reading the features relies on this for its
 * torches. In play, marked cells gather in the explosion list of the rules, ExplodeMarked empties
 * that list into the exploded cells, and ScoreExplodedCells pays for them and clears them. The
 * rules object works on the same cells and jewel kinds as the model, and sinks and views passed in
 * are told of each change to show.
 */
#include "game/jewel_board/jewel_board_model.h"

#include "game/core/fatal_error.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/script/lua_table.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr int32_t kDefaultBoardTime = 600;
constexpr uint32_t kCoverSlots = 3;
constexpr int32_t kMoonPhases = 10;
// A jewel's motion while it explodes.
constexpr int32_t kJewelExploding = 100;
constexpr uint32_t kShapeCount = 3;

// The four cells a shape adds to its centre, as (row, column) steps.
struct ShapeStep
{
    int32_t dx;
    int32_t dy;
};
// The centre is not listed, as MarkBonusShape marks it itself. With the centre at row 5, column 5
// the hook adds (4,5), (6,5), (6,4) and (6,3).
constexpr ShapeStep kShapes[kShapeCount][4] = {
    {{-1, 0}, {0, -1}, {1, 0}, {0, 1}},  // plus
    {{-1, 0}, {1, 0}, {1, -1}, {1, -2}}, // hook
    {{0, -1}, {0, 1}, {-1, 1}, {1, 1}},  // tee
};

int32_t ReadInt(TLuaTable& table, const char* key, double fallback)
{
    return table.GetInteger(key, int32_t(fallback));
}

// Records the cells that await a queued jewel on their way to the board's
// own sink.
class AwaitingSink : public BoardStepSink
{
public:
    // Holds references only, so it must not outlive the sink or the list; FillColumn makes one for
    // a single call.
    AwaitingSink(BoardStepSink& next, std::vector<CellPos>& awaited) : m_next(next), m_awaited(awaited) {}
    void OnNewJewel(const CellPos& cell, uint32_t delay, bool first) override
    {
        m_next.OnNewJewel(cell, delay, first);
        m_awaited.push_back(cell);
    }

private:
    BoardStepSink& m_next;
    std::vector<CellPos>& m_awaited;
};

} // namespace

JewelBoardModel::JewelBoardModel() : m_rules(m_board, m_jewelTypes)
{
    // The rules ask the model about fires through this callback. It captures this, so it is bound
    // to the model's address and would not survive a copy or a move.
    m_rules.isTorchBurning = [this](const BoardCell& cell) {
        return m_torchFires.IsBurning(int32_t(cell.x), int32_t(cell.y));
    };
}

JewelBoardModel::~JewelBoardModel() = default;

// Appends one row to the board. Cells have no usable position until NumberCells has run.
void JewelBoardModel::ReadBoardRow(TLuaTable& row, uint32_t index)
{
    BoardRow cells;
    const unsigned length = row.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        BoardCell cell;
        const double code = row.GetNumberAt(i, 999999);
        // A negative code is replaced before the cast, since converting a negative double to an
        // unsigned type is undefined. It is then decoded just like a missing entry.
        DecodeCellCode(cell, code < 0 ? uint32_t(999999) : uint32_t(code));
        // What the cell goes back to when a game has changed it.
        cell.initialKind = cell.kind;
        if (cell.IsCovered())
            m_rules.coversPresent = true;
        cells.push_back(std::move(cell));
    }
    // The first row sets the width for all others. The column count is later taken from that row
    // alone, so a row of another length would break lookups by column.
    if (!m_board.empty() && cells.size() != m_board.front().size())
        FatalError(Format("Board row %u has %u cells; the first row has %u", index + 1,
                          unsigned(cells.size()), unsigned(m_board.front().size())));
    m_board.push_back(std::move(cells));
}

// Run this after the last row is read. Torches, explosions and placed jewels all read the position
// back from the cell, with x as the row and y as the column.
void JewelBoardModel::NumberCells()
{
    for (uint32_t x = 0; x < m_board.size(); ++x)
        for (uint32_t y = 0; y < m_board[x].size(); ++y) {
            m_board[x][y].x = x;
            m_board[x][y].y = y;
        }
}

void JewelBoardModel::ClearGrid()
{
    m_board.clear();
}

// The order of the calls matters: a kind's place in the list is the type index by which cells and
// counters refer to it.
void JewelBoardModel::ReadJewelKind(TLuaTable& entry)
{
    auto type = std::make_unique<JewelType>();
    type->name = entry.GetString("jewel_name", str());
    type->weight = float(entry.GetNumber("jewel_weight", -1));
    type->specialPower = ReadInt(entry, "special_power", 0);
    type->limit = ReadInt(entry, "limit", 10000);
    // A zero or missing bonus leaves the value the type was created with.
    const int32_t bonus = ReadInt(entry, "bonus", 0);
    if (bonus != 0)
        type->bonus = bonus;
    m_jewelTypes.push_back(std::move(type));
}

// The slot comes from jewel_id, not from the order in the table, so a second entry with the same
// id replaces the first. The slots must already exist; ReadFeatures makes them.
void JewelBoardModel::ReadCoverKind(TLuaTable& entry, const str& boardName)
{
    const int32_t slot = ReadInt(entry, "jewel_id", -1);
    if (slot < 0 || slot >= int32_t(kCoverSlots))
        FatalError(Format("Cover kind %s of %s has jewel_id %i; it must be 0, 1 or 2",
                          entry.GetString("jewel_name", str()), boardName, int(slot)));
    auto type = std::make_unique<JewelType>();
    type->name = entry.GetString("jewel_name", str());
    type->weight = 1.0f;
    type->limit = 1000;
    m_obscurerTypes[size_t(slot)] = std::move(type);
}

// Needs the board rows read and numbered beforehand, because each torch is stored with its cell's
// position.
void JewelBoardModel::ReadFeatures(TLuaTable& level, const str& boardName, int visit)
{
    m_rules.specialFeatures = uint32_t(ReadInt(level, "special_board_feature", 0));
    if (HasFeature(BoardFeature::kStorms)) {
        fieldsPerStormAverage = ReadInt(level, "fieldsPerStormAverage", 3);
        fieldsPerStormVariation = ReadInt(level, "fieldsPerStormVariation", 0);
        maximumStormInterval = ReadInt(level, "maximumStormInterval", 30000);
        minimumStormInterval = ReadInt(level, "minimumStormInterval", 15000);
        maxTotalStormedFields = ReadInt(level, "maxTotalStormedFields", 6);
        m_stormedCount = 0;
    }
    if (HasFeature(BoardFeature::kFire)) {
        const bool burnForever = level.GetBool("burnForever", false);
        m_standardFireTime = ReadInt(level, "stdFireTime", 4);
        m_torchFires.Clear();
        for (const BoardRow& row : m_board)
            for (const BoardCell& cell : row)
                if (cell.torchNumber > 0)
                    m_torchFires.Add(cell.torchNumber, {int32_t(cell.x), int32_t(cell.y)}, burnForever,
                                     m_standardFireTime);
        // The win waits for every torch to burn: without one it never comes.
        if (m_torchFires.Empty())
            FatalError(Format("Board %s has fire but no torch cells in visit%i", boardName, visit));
    }
    m_rules.CollectPlainTypes();
    // Clearing before resizing empties all three slots, so no cover kind of a previous level
    // remains where the new level defines none.
    m_obscurerTypes.clear();
    m_obscurerTypes.resize(kCoverSlots);
    if (std::unique_ptr<TLuaTable> covers = level.GetTable("obscurers_table"))
        ForEachSubtable(*covers,
                        [this, &boardName](TLuaTable& entry, unsigned) { ReadCoverKind(entry, boardName); });
    // A missing time reads as -1 and is treated like any negative one; zero is accepted as given.
    m_boardTime = ReadInt(level, "board_time", -1);
    if (m_boardTime < 0) {
        LogWarning("JEWELBOARD", Format("Level of %s has no board_time; the board lasts %i ms", boardName,
                                        int(kDefaultBoardTime)));
        m_boardTime = kDefaultBoardTime;
    }
    m_moondustNeeded = ReadInt(level, "moondust_needed", 100);
    m_moondustStep = ReadInt(level, "moondust_step", 10);
    // GetMoonPhase divides by the step, so zero must not get through.
    if (m_moondustStep < 1) {
        LogWarning("JEWELBOARD",
                   Format("Board %s has moondust_step %i; it counts as 1", boardName, int(m_moondustStep)));
        m_moondustStep = 1;
    }
    m_rules.moondustRemaining = m_moondustNeeded;
    m_luaOnEnd = level.GetString("lua_on_end", str());
}

bool JewelBoardModel::IsInsideBoard(int32_t x, int32_t y) const
{
    // The casts turn a negative position into a huge number, so one comparison per axis covers
    // both ends: -1 becomes 4294967295 and fails.
    return uint32_t(x) < m_rows && uint32_t(y) < m_columns;
}

BoardCell* JewelBoardModel::GetCell(int32_t x, int32_t y)
{
    return m_rules.GetCell(x, y);
}

const BoardCell* JewelBoardModel::GetCell(int32_t x, int32_t y) const
{
    return m_rules.GetCell(x, y);
}

// Gives 0 off the board and for a type index beyond the list, so callers can ask about any
// position without checking first.
int32_t JewelBoardModel::GetSpecialPower(int32_t x, int32_t y) const
{
    const BoardCell* cell = GetCell(x, y);
    if (cell == nullptr)
        return 0;
    const uint32_t type = cell->GetJewelTypeIndex();
    return type < m_jewelTypes.size() ? m_jewelTypes[type]->specialPower : 0;
}

// Worth 50 only while the cell is playable and not yet gold, so each cell pays it before its
// change to gold and not after.
int32_t JewelBoardModel::CellGoldBonus(int32_t x, int32_t y) const
{
    const BoardCell* cell = GetCell(x, y);
    return cell != nullptr && cell->kind == CellKind::kPlayable && !cell->goldTile ? 50 : 0;
}

CellPos JewelBoardModel::FindEntryCell(uint32_t column, bool flag) const
{
    // The namespace is needed: the member of the same name hides the free function.
    return zandor_interactive::FindEntryCell(m_board, column, flag);
}

// A torch counts as a piece even when its cell holds no jewel.
bool JewelBoardModel::AnyPieceOnBoard() const
{
    for (const BoardRow& row : m_board)
        for (const BoardCell& cell : row)
            if (cell.kind >= CellKind::kPlayable && cell.kind != CellKind::kBlocked &&
                (cell.jewel || cell.IsTorch()))
                return true;
    return false;
}

// Any single unmet goal decides it. Torch cells are left out of the gold check because MakeGold
// refuses them, and a blocked cell counts against the win until it is gold.
bool JewelBoardModel::IsSolved() const
{
    for (const BoardRow& row : m_board)
        for (const BoardCell& cell : row) {
            if (cell.kind == CellKind::kPlayable && !cell.goldTile && cell.torchNumber == 0)
                return false;
            if (cell.kind == CellKind::kBlocked && !cell.goldTile)
                return false;
        }
    if (HasFeature(BoardFeature::kFire) && !m_rules.allTorchesLit)
        return false;
    if (HasFeature(BoardFeature::kMoondust) && m_rules.moondustRemaining > 0)
        return false;
    return true;
}

// Fixes the size that IsInsideBoard and MarkBonusRow rely on, so call it again whenever the rows
// change. It also clears the gold and counts the playable cells as the gold needed.
void JewelBoardModel::TakeShape()
{
    m_rows = uint32_t(m_board.size());
    m_columns = m_board.empty() ? 0 : uint32_t(m_board.front().size());
    m_goldTilesNeeded = 0;
    for (BoardRow& row : m_board)
        for (BoardCell& cell : row) {
            cell.goldTile = false;
            if (cell.kind == CellKind::kPlayable)
                ++m_goldTilesNeeded;
        }
}

// Chooses by the plain pick during the first fill and by weight afterwards. The count goes up
// here, before the jewel itself exists, and CountJewelGone lowers it when the jewel explodes.
// Without plain types nothing is counted.
uint32_t JewelBoardModel::PickNewJewelType(const BoardCell& cell)
{
    if (m_rules.plainTypes.empty())
        return kNoJewelType;
    const int32_t row = int32_t(cell.x);
    const int32_t column = int32_t(cell.y);
    const uint32_t type =
        m_initialFill ? m_rules.PickPlainType(row, column) : m_rules.PickWeightedType(row, column);
    ++m_jewelTypes[type]->onBoardCount;
    m_rules.lastGeneratedType = int32_t(type);
    return type;
}

// Takes ownership of the jewel, which must not be null. Removing the cell from the awaited list
// means ReleaseAwaitedCells no longer has to deal with it.
void JewelBoardModel::PlaceJewel(BoardCell& cell, std::unique_ptr<GameSet> jewel)
{
    cell.jewel = std::move(jewel);
    // The awaited cell is playable again; its level kind never changed.
    cell.kind = CellKind::kPlayable;
    const CellPos at{int32_t(cell.x), int32_t(cell.y)};
    m_awaitedCells.erase(std::remove_if(m_awaitedCells.begin(), m_awaitedCells.end(),
                                        [&](const CellPos& p) { return IsSameCell(p, at); }),
                         m_awaitedCells.end());
    cell.jewel->x = at.x;
    cell.jewel->y = at.y;
}

// The wrapping sink notes each cell that is promised a jewel, and the note stays until PlaceJewel
// or ReleaseAwaitedCells removes it.
uint32_t JewelBoardModel::FillColumn(uint32_t column, bool first, BoardStepSink& sink)
{
    AwaitingSink awaiting(sink, m_awaitedCells);
    return m_rules.PlanColumnFill(column, first, awaiting);
}

// Gives up on jewels that have not arrived. Cells still empty and blocked return to the kind the
// level gave them, and the list is emptied whatever state the others are in.
void JewelBoardModel::ReleaseAwaitedCells()
{
    for (const CellPos& at : m_awaitedCells)
        if (BoardCell* cell = GetCell(at.x, at.y))
            if (!cell->jewel && cell->kind == CellKind::kBlocked)
                cell->kind = cell->initialKind;
    m_awaitedCells.clear();
}

void JewelBoardModel::ForgetJewelCounts()
{
    for (const std::unique_ptr<JewelType>& type : m_jewelTypes)
        type->onBoardCount = 0;
}

// An unknown type or a count already at zero is ignored, so the count cannot drop below zero.
void JewelBoardModel::CountJewelGone(uint32_t type)
{
    if (type < m_jewelTypes.size() && m_jewelTypes[type]->onBoardCount > 0)
        --m_jewelTypes[type]->onBoardCount;
}

// Puts ice and sand back as the level defined them, which also removes what storms have buried
// since. The ice is recounted on the way.
void JewelBoardModel::ResetStartCovers()
{
    m_rules.iceRemaining = 0;
    for (BoardRow& row : m_board)
        for (BoardCell& cell : row) {
            cell.iced = cell.icedDefined;
            cell.buried = cell.buriedDefined;
            if (cell.iced)
                ++m_rules.iceRemaining;
        }
}

// Switching on restores clouds only where the level defined them; switching off clears the whole
// group.
void JewelBoardModel::SetCloudGroup(uint32_t value, bool on)
{
    for (BoardRow& row : m_board)
        for (BoardCell& cell : row)
            if (cell.cloudValue == value)
                cell.clouded = on ? cell.cloudedDefined : false;
}

std::vector<CellPos> JewelBoardModel::BuryStormCells(MersenneTwister& random)
{
    // The draw lies below 1, so the cast adds 0 up to the variation. An average of 3 with a
    // variation of 2 gives 3, 4 or 5 cells.
    const int32_t count =
        fieldsPerStormAverage + int32_t(random.NextDouble53() * double(fieldsPerStormVariation + 1));
    if (count == 0)
        FatalError("Wrong number of fields selected for storm");
    std::vector<CellPos> candidates = FindStormCandidates(m_board);
    std::vector<CellPos> chosen;
    // Stops at the storm's size, at the limit for the whole board or when no candidate is left.
    // With a limit of 6 and 5 cells already stormed, a storm of 3 buries one.
    while (int64_t(m_stormedCount) < int64_t(maxTotalStormedFields) && int32_t(chosen.size()) < count &&
           !candidates.empty()) {
        const size_t index = size_t(random.NextDouble53() * double(candidates.size()));
        chosen.push_back(candidates[index]);
        // Removed once chosen, so one storm cannot pick the same cell twice and count it double.
        candidates.erase(candidates.begin() + std::ptrdiff_t(index));
        ++m_stormedCount;
    }
    // Covered in the reverse order of the choice.
    std::reverse(chosen.begin(), chosen.end());
    for (const CellPos& at : chosen)
        m_board[size_t(at.x)][size_t(at.y)].buried = true;
    m_rules.coversPresent = true;
    return chosen;
}

// Positions off the board and cells that are not exits are ignored, so callers may pass all four
// neighbours of a border cell.
void JewelBoardModel::CloseGapAt(int32_t x, int32_t y, BoardExplosionView& view)
{
    BoardCell* cell = GetCell(x, y);
    if (cell == nullptr || cell->kind != CellKind::kExit)
        return;
    cell->kind = CellKind::kPlayable;
    view.OnGapClosed(*cell);
}

// Works through the marked cells from the back of the list until it is empty. A cell loses its
// cover, or its jewel explodes, or nothing happens to it; only those reaching the end of the loop
// body are kept for scoring. It returns false, with the list untouched, when the marks would
// change nothing.
bool JewelBoardModel::ExplodeMarked(bool bonus, BoardExplosionView& view)
{
    std::vector<CellPos>& list = m_rules.explosionList;
    if (list.empty() || !m_rules.MarkingChangesBoard())
        return false;
    if (!bonus)
        view.OnPowerApplied(GetSpecialPower(list.front().x, list.front().y));
    // Settled before the loop, which removes entries as it goes. One fire jewel anywhere in the
    // list lets every iced cell in it melt.
    bool fire = false;
    for (const CellPos& at : list)
        fire = fire || GetSpecialPower(at.x, at.y) == SpecialPower::kFire;
    // Kept because the list shrinks: the white pearl case needs to know that the pearl was marked
    // alone.
    const size_t n = list.size();
    int32_t outcome = ExplosionOutcome::kPlainMatch;
    while (!list.empty()) {
        const CellPos at = list.back();
        list.pop_back();
        BoardCell* cell = GetCell(at.x, at.y);
        if (cell == nullptr)
            continue;
        if (cell->IsCovered()) {
            // Ice holds without fire, and clouds hold even with it. Such a cell is dropped from
            // the list unchanged.
            if ((cell->iced && !fire) || cell->clouded)
                continue;
            view.OnCoverBroken(*cell);
            // Frees a place under the storm limit. Cells buried by the level itself were not
            // counted by BuryStormCells, so the counter may already be zero here.
            if (HasFeature(BoardFeature::kStorms) && cell->buried && m_stormedCount > 0)
                --m_stormedCount;
            cell->iced = false;
            cell->buried = false;
            // Breaking the cover used up the explosion: the jewel beneath survives and is set to
            // rest.
            if (cell->jewel)
                cell->jewel->motion = GameSet::kIdle;
            continue;
        }
        if (!cell->jewel)
            continue;
        const int32_t power = GetSpecialPower(at.x, at.y);
        CountJewelGone(cell->GetJewelTypeIndex());
        cell->jewel->motion = kJewelExploding;
        // Overwritten by each jewel that explodes, so the last one handled, nearest the front of
        // the list, decides the outcome.
        outcome = power;
        BoardCell* below = GetCell(at.x + 1, at.y);
        if (power == SpecialPower::kWhitePearl && n == 1 && below != nullptr &&
            below->kind == CellKind::kExit) {
            // The pearl at the exit closes the gap below it.
            below->kind = CellKind::kPlayable;
            view.OnJewelExploded(*cell, true);
            outcome = ExplosionOutcome::kWhitePearlUsed;
            continue;
        }
        // Neighbouring gaps close before the switch below, so a gap that a black pearl opens in
        // its own cell is not closed by the same jewel.
        if (HasFeature(BoardFeature::kGaps)) {
            CloseGapAt(at.x + 1, at.y, view);
            CloseGapAt(at.x - 1, at.y, view);
            CloseGapAt(at.x, at.y + 1, view);
            CloseGapAt(at.x, at.y - 1, view);
        }
        view.OnJewelExploded(*cell, false);
        switch (power) {
        case SpecialPower::kBlackPearl:
            // The cell becomes an exit and skips the scoring list, as do the other cases that
            // leave by continue.
            if (m_rules.IsAboveExit(at.x, at.y) && cell->kind == CellKind::kPlayable) {
                cell->kind = CellKind::kExit;
                view.OnGapOpened(*cell);
                outcome = ExplosionOutcome::kBlackPearlUsed;
                continue;
            }
            break;
        case SpecialPower::kFire:
            // The ice count is refreshed only after the loop, so ice melted earlier in this same
            // explosion still counts as present here.
            if (m_rules.iceRemaining == 0)
                continue;
            break;
        case SpecialPower::kIgnite:
            if (m_rules.allTorchesLit) {
                outcome = ExplosionOutcome::kAllFires;
                continue;
            }
            if (cell->IsTorch()) {
                outcome = ExplosionOutcome::kTorchStart;
                continue;
            }
            break;
        case SpecialPower::kMoondust:
            if (m_rules.moondustRemaining == 0)
                continue;
            break;
        case SpecialPower::kBeetle:
            // Cleared at once, so a second beetle in the same list is treated as an ordinary
            // jewel.
            if (m_rules.beetleLanded) {
                m_rules.beetleLanded = false;
                view.OnBeetleLanded();
                outcome = ExplosionOutcome::kLandedBeetle;
                continue;
            }
            break;
        default:
            break;
        }
        m_explodedCells.push_back(at);
    }
    // The first outcome other than a plain match is kept through later explosions until
    // TakeExplosionOutcome collects it.
    if (m_explosionOutcome == ExplosionOutcome::kPlainMatch)
        m_explosionOutcome = outcome;
    m_rules.beetleLanded = false;
    // Ice melted here and by earlier explosions is counted from the board.
    m_rules.iceRemaining = m_rules.CountIcedCells();
    return true;
}

// Pays for the cells gathered by ExplodeMarked, calling back once per cell with its value. Five
// cells at chain level 2 earn 2 * (5 - 2) = 6 each, and a playable cell not yet gold earns 56. One
// or two cells use a factor of 1 instead of zero or less.
int32_t JewelBoardModel::ScoreExplodedCells(const std::function<void(BoardCell&, int32_t)>& scored)
{
    const size_t n = m_explodedCells.size();
    if (n == 0)
        return 0;
    const int32_t perCell = m_chainLevel * (n > 2 ? int32_t(n - 2) : 1);
    int32_t total = 0;
    for (const CellPos& at : m_explodedCells) {
        BoardCell* cell = GetCell(at.x, at.y);
        if (cell == nullptr)
            continue;
        // Read before the cell is scored: scoring turns it gold.
        const int32_t value = CellGoldBonus(at.x, at.y) + perCell;
        total += value;
        scored(*cell, value);
    }
    m_explodedCells.clear();
    // Raised after paying, so the new level applies from the next scoring on. A call without
    // exploded cells returns earlier and leaves the chain as it is.
    if (m_chainLevel < kMaxChainLevel)
        ++m_chainLevel;
    return total;
}

// Reading also resets, so a second call without an explosion in between reports a plain match.
int32_t JewelBoardModel::TakeExplosionOutcome()
{
    const int32_t outcome = m_explosionOutcome;
    m_explosionOutcome = ExplosionOutcome::kPlainMatch;
    return outcome;
}

// The centre is marked without a check, while the arms are marked only where a cell is occupied. A
// shape number out of range becomes 1 and is stored, so AdvanceBonusShape goes on from there.
void JewelBoardModel::MarkBonusShape(int32_t x, int32_t y)
{
    m_rules.MarkForExplosion(x, y);
    const uint32_t shape = m_bonusShape >= 1 && m_bonusShape <= kShapeCount ? m_bonusShape : 1;
    m_bonusShape = shape;
    for (const ShapeStep& step : kShapes[shape - 1]) {
        const BoardCell* cell = GetCell(x + step.dx, y + step.dy);
        if (cell != nullptr && cell->IsOccupied())
            m_rules.MarkForExplosion(x + step.dx, y + step.dy);
    }
}

void JewelBoardModel::AdvanceBonusShape()
{
    // Runs 1, 2, 3 and back to 1; a number out of range also starts again at 1.
    m_bonusShape = m_bonusShape >= 1 && m_bonusShape < kShapeCount ? m_bonusShape + 1 : 1;
}

// Marks the occupied cells of the row and returns the empty ones that could take a jewel, since
// marking covers only the former.
std::vector<CellPos> JewelBoardModel::MarkBonusRow(int32_t x)
{
    std::vector<CellPos> free;
    for (int32_t y = 0; y < int32_t(m_columns); ++y) {
        const BoardCell* cell = GetCell(x, y);
        if (cell == nullptr)
            continue;
        if (cell->IsOccupied())
            m_rules.MarkForExplosion(x, y);
        else if (cell->IsFreeForJewel())
            free.push_back({x, y});
    }
    return free;
}

// Compares type indices, so two kinds that share a special power are still told apart. The pressed
// cell matches itself and is marked with the rest.
void JewelBoardModel::MarkBonusColour(int32_t x, int32_t y)
{
    const BoardCell* pressed = GetCell(x, y);
    const uint32_t type = pressed != nullptr ? pressed->GetJewelTypeIndex() : kNoJewelType;
    for (const BoardRow& row : m_board)
        for (const BoardCell& cell : row)
            if (cell.GetJewelTypeIndex() == type)
                m_rules.MarkForExplosion(int32_t(cell.x), int32_t(cell.y));
}

// True only when the cell really changed, so the counter rises once per cell however often it is
// asked.
bool JewelBoardModel::MakeGold(int32_t x, int32_t y)
{
    BoardCell* cell = GetCell(x, y);
    if (cell == nullptr || cell->goldTile || cell->IsTorch())
        return false;
    cell->goldTile = true;
    ++m_goldTilesMade;
    return true;
}

bool JewelBoardModel::CollectMoondust(size_t jewels)
{
    if (m_rules.moondustRemaining <= 0)
        return false;
    // Each jewel takes off one unit and the rest stops at zero: 4 remaining and 5 jewels give 0.
    // ReleaseMoondustJewels depends on that exact zero.
    m_rules.moondustRemaining = std::max<int32_t>(0, m_rules.moondustRemaining - int32_t(jewels));
    return true;
}

// Phases run from 1 to 10. With 100 needed and a step of 10, 35 collected gives 35 / 10 + 1 = 4,
// and 100 would give 11 but is held at 10.
int32_t JewelBoardModel::GetMoonPhase() const
{
    const int32_t collected = m_moondustNeeded - m_rules.moondustRemaining;
    return std::min(kMoonPhases, collected / std::max<int32_t>(m_moondustStep, 1) + 1);
}

// Acts only once the moondust goal is met, then hands over the moondust jewels still on the board.
// The cells keep ownership; the collection receives plain pointers.
void JewelBoardModel::ReleaseMoondustJewels()
{
    if (!HasFeature(BoardFeature::kMoondust) || m_rules.moondustRemaining != 0)
        return;
    // Any kind of moondust the level lists, wherever it stands in the list.
    bool onBoard = false;
    for (const std::unique_ptr<JewelType>& type : m_jewelTypes)
        onBoard = onBoard || (type->specialPower == SpecialPower::kMoondust && type->onBoardCount > 0);
    if (!onBoard)
        return;
    for (BoardRow& row : m_board)
        for (BoardCell& cell : row)
            if (cell.jewel && GetSpecialPower(int32_t(cell.x), int32_t(cell.y)) == SpecialPower::kMoondust)
                m_jewels.Add(cell.jewel.get());
}

// Returns false while any torch is still in state 0. With all of them lit, the first call hands
// over the remaining ignite jewels.
bool JewelBoardModel::LightAllIgnites()
{
    for (const Torch& torch : m_torchFires.GetTorches())
        if (torch.state == 0)
            return false;
    if (!m_rules.allTorchesLit)
        for (BoardRow& row : m_board)
            for (BoardCell& cell : row)
                if (cell.jewel && GetSpecialPower(int32_t(cell.x), int32_t(cell.y)) == SpecialPower::kIgnite)
                    m_jewels.Add(cell.jewel.get());
    // Set after the loop above, whose condition reads it: later calls return true without adding
    // the same jewels again. IsSolved needs this flag on boards with fire.
    m_rules.allTorchesLit = true;
    return true;
}

} // namespace zandor_interactive
