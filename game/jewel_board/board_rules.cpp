/*
 * Decides what may happen on the board: which jewels explode, which swaps are moves, which kinds
 * new jewels get and how columns fall and fill. The match checks append cells to explosionList
 * without clearing it, and MarkingExplodes then judges that list, so whoever wants one check's
 * result clears the list first. Searches over many cells run inside a KindsPass on a flat copy of
 * the board, and the paths for the copy and for the real cells must give the same answers.
 * PlanFalls and PlanColumnFill change the grid at once and report each step to a sink.
 */
#include "game/jewel_board/board_rules.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr size_t kLeastPlainKinds = 3;
// Lines this long are never held back by a beetle at their far end.
constexpr size_t kLongLine = 6;

// The distances in rows and columns add up to 1 only for cells that share a side: a diagonal gives
// 2 and the same cell 0.
bool IsNeighbour(const CellPos& a, const CellPos& b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
}

} // namespace

// The types are held by reference, so their list must outlive the rules.
BoardRules::BoardRules(BoardGrid& board, std::vector<std::unique_ptr<JewelType>>& types)
    : m_board(board), m_types(types)
{
}

// Null stands for an empty cell as well as for a place off the board. The cell keeps the jewel;
// the pointer is only borrowed.
GameSet* BoardRules::GetJewelAt(int32_t row, int32_t column)
{
    BoardCell* cell = GetCell(row, column);
    return cell != nullptr ? cell->jewel.get() : nullptr;
}

// Passes may nest: only the outermost one takes the copy and ends its use. The copy is not
// refreshed in between, so the real board must not change while a pass is open.
BoardRules::KindsPass::KindsPass(BoardRules& rules) : m_rules(rules), m_outer(!rules.m_onKinds)
{
    if (m_outer) {
        m_rules.CopyKinds();
        m_rules.m_onKinds = true;
    }
}

BoardRules::KindsPass::~KindsPass()
{
    if (m_outer)
        m_rules.m_onKinds = false;
}

// Copies the board into one array with a border of closed cells around it. An 8 by 8 board takes
// 10 by 10 entries, and cell r, c lies at (r + 1) * 10 + c + 1, so 0, 0 is entry 11.
void BoardRules::CopyKinds()
{
    const int32_t rows = int32_t(GetRows());
    const int32_t columns = int32_t(GetColumns());
    m_kindsRows = rows + 2;
    m_kindsStride = columns + 2;
    m_kinds.assign(size_t(m_kindsRows) * size_t(m_kindsStride), KindsCell{});
    m_typePowers.resize(m_types.size());
    for (size_t i = 0; i < m_types.size(); ++i)
        m_typePowers[i] = m_types[i]->specialPower;
    for (int32_t r = 0; r < rows; ++r) {
        const BoardRow& row = m_board[size_t(r)];
        // A row may be shorter than the board is wide; its missing cells stay closed like the
        // border.
        const int32_t width = std::min(columns, int32_t(row.size()));
        KindsCell* out = &m_kinds[size_t(r + 1) * size_t(m_kindsStride) + 1];
        for (int32_t c = 0; c < width; ++c) {
            const BoardCell& cell = row[size_t(c)];
            KindsCell& kinds = out[c];
            kinds.plays = cell.kind >= CellKind::kPlayable;
            kinds.open = kinds.plays && !cell.IsCovered();
            kinds.torch = cell.IsTorch();
            kinds.blocked = cell.kind == CellKind::kBlocked;
            if (!cell.jewel)
                continue;
            const GameSet& jewel = *cell.jewel;
            kinds.hasJewel = true;
            kinds.jewelType = jewel.typeIndex;
            // A settled jewel is busy and resting at once: it may be part of a line, but a swap
            // with it is refused.
            kinds.busy = jewel.motion != GameSet::kIdle;
            kinds.resting = jewel.motion == GameSet::kIdle || jewel.motion == GameSet::kSettled;
            // A jewel still in motion gets no line type, so it breaks a line running through its
            // cell.
            if (kinds.resting && kinds.plays)
                kinds.lineType = jewel.typeIndex;
        }
    }
}

void BoardRules::SwapKinds(KindsCell& first, KindsCell& second)
{
    // The jewels trade places; whether a cell's kind lets a line through
    // stays with the cell.
    std::swap(first.jewelType, second.jewelType);
    std::swap(first.busy, second.busy);
    std::swap(first.resting, second.resting);
    std::swap(first.hasJewel, second.hasJewel);
    // Worked out anew rather than swapped, because it depends on both the jewel and the cell. A
    // second call with the same cells therefore restores them, which TestSwapOnKinds needs.
    first.lineType = first.resting && first.plays ? first.jewelType : kNoLine;
    second.lineType = second.resting && second.plays ? second.jewelType : kNoLine;
}

int32_t BoardRules::GetPowerAt(int32_t row, int32_t column) const
{
    return PowerOfType(JewelTypeAt(row, column));
}

// Must run after the types are set up and before a kind is picked: both pickers fall back on this
// list and need it filled.
void BoardRules::CollectPlainTypes()
{
    plainTypes.clear();
    for (uint32_t i = 0; i < m_types.size(); ++i)
        if (m_types[i]->specialPower == SpecialPower::kPlain)
            plainTypes.push_back(i);
    if (plainTypes.size() < kLeastPlainKinds)
        FatalError("Not enough non special jewels to generate the board. Need at least 3 types");
}

// Passes over cells without a jewel but does not look for duplicates, so callers must mark a cell
// once per check. The order counts too, since MarkingExplodes judges by the first entry.
void BoardRules::MarkForExplosion(int32_t row, int32_t column)
{
    if (JewelTypeAt(row, column) != kNoJewelType)
        explosionList.push_back(CellPos{row, column});
}

// A hypothetical check asks about a swap being tried out. Landings and exits that would need the
// jewel to really arrive do not count then. The quick test for the copy must let through whatever
// CheckMatchThrough could accept, or moves would be missed.
bool BoardRules::CheckMatchAt(bool hypothetical, int32_t row, int32_t column)
{
    // Most checks of a pass meet a plain jewel without a line.
    if (m_onKinds && !MayMatchOnKinds(row, column))
        return false;
    return CheckMatchThrough(hypothetical, row, column);
}

// Measures the lines of the cell's own type in both directions, lets special jewels act without a
// line, and otherwise marks each line of three or more that no beetle holds back.
bool BoardRules::CheckMatchThrough(bool hypothetical, int32_t row, int32_t column)
{
    uint32_t type = kNoJewelType;
    if (m_onKinds) {
        const KindsCell& at = KindsAt(row, column);
        if (at.blocked)
            return false;
        type = at.jewelType;
    } else {
        const BoardCell* start = GetCell(row, column);
        if (start == nullptr || start->kind == CellKind::kBlocked)
            return false;
        type = start->GetJewelTypeIndex();
    }
    // No jewel, or a jewel without a kind of this board, never lines up.
    if (type >= m_types.size())
        return false;
    const int32_t power = PowerOfType(type);

    // How far the lines through the cell reach each way.
    int32_t up = 0, down = 0, left = 0, right = 0;
    if (m_onKinds) {
        // The border of the array ends every line, so the walk needs no
        // other bound.
        const KindsCell* at = &KindsAt(row, column);
        const ptrdiff_t stride = m_kindsStride;
        // Safe to run to the border only because the type was found to be one of the board's
        // kinds; the border's line type equals none of them.
        while (at[-(up + 1) * stride].lineType == type)
            ++up;
        while (at[(down + 1) * stride].lineType == type)
            ++down;
        while (at[-(left + 1)].lineType == type)
            ++left;
        while (at[right + 1].lineType == type)
            ++right;
    } else {
        while (Continues(row - up - 1, column, type))
            ++up;
        while (Continues(row + down + 1, column, type))
            ++down;
        while (Continues(row, column - left - 1, type))
            ++left;
        while (Continues(row, column + right + 1, type))
            ++right;
    }
    // The cell itself counts. With two of its type above and one below, nV is 1 + 2 + 1 = 4.
    const size_t nV = size_t(1 + up + down);
    const size_t nH = size_t(1 + left + right);

    // Without a line of three only a special jewel can do something, each under its own condition.
    if (nV < 3 && nH < 3) {
        switch (power) {
        // A white pearl leaves through an exit directly below it, and only once it really lies
        // there.
        case SpecialPower::kWhitePearl: {
            if (hypothetical)
                return false;
            const BoardCell* below = GetCell(row + 1, column);
            if (below != nullptr && below->kind == CellKind::kExit) {
                MarkForExplosion(row, column);
                return true;
            }
            return false;
        }
        case SpecialPower::kFire:
            return CheckFireMatch(row, column, hypothetical);
        case SpecialPower::kBeetle:
            return !hypothetical && CheckBottomLanding(row, column);
        // Counts for a swap being tried as well. Once all torches are lit, an ignite jewel
        // explodes wherever it lies.
        case SpecialPower::kIgnite:
            if (GetCell(row, column)->torchNumber > 0 || allTorchesLit) {
                MarkForExplosion(row, column);
                return true;
            }
            return false;
        case SpecialPower::kMoondust:
            // Marked without a match: the mark survives only when no later
            // check empties the list.
            if (moondustRemaining <= 1)
                MarkForExplosion(row, column);
            return false;
        default:
            return false;
        }
    }

    const bool shortLines = nV < kLongLine && nH < kLongLine;
    // The far end: the last cell below (right), else the last above (left).
    const int32_t farV = GetPowerAt(down > 0 ? row + down : row - up, column);
    const int32_t farH = GetPowerAt(row, right > 0 ? column + right : column - left);
    // A beetle at the bottom lands before its short line is considered, so it is marked alone and
    // the line stays.
    if (shortLines && power == SpecialPower::kBeetle && !hypothetical && CheckBottomLanding(row, column))
        return true;
    // Three to five beetles in a column do not explode; from six on the line is long and does.
    if (nV >= 3 && nH < 3 && nV < kLongLine && farV == SpecialPower::kBeetle)
        return false;
    if (nV < 3 && nH >= 3 && nH <= 5 && farH == SpecialPower::kBeetle)
        return false;
    // The same for short lines crossing in the cell, which the two tests before do not cover.
    if (shortLines && farH == SpecialPower::kBeetle)
        return false;
    // The checked cell goes first, as MarkingExplodes takes the power of the first entry for the
    // whole marking.
    MarkForExplosion(row, column);
    // Each line from its far end below (right) back to the cell, then from
    // its far end above (left) back to it.
    if (nV >= 3 && !(nV < kLongLine && farV == SpecialPower::kBeetle)) {
        for (int32_t i = down; i >= 1; --i)
            MarkForExplosion(row + i, column);
        for (int32_t i = up; i >= 1; --i)
            MarkForExplosion(row - i, column);
    }
    // Each direction is tested by itself. With nV 4 and nH 2 only the column is marked, four
    // cells; with 3 and 3 the crossing counts once and five are marked.
    if (nH >= 3 && !(nH < kLongLine && farH == SpecialPower::kBeetle)) {
        for (int32_t i = right; i >= 1; --i)
            MarkForExplosion(row, column + i);
        for (int32_t i = left; i >= 1; --i)
            MarkForExplosion(row, column - i);
    }
    return true;
}

// The bottom is the last row or a cell whose lower neighbour is not playable. Landing also raises
// beetleLanded, so this may run only for jewels that are really there.
bool BoardRules::CheckBottomLanding(int32_t row, int32_t column)
{
    const BoardCell* below = GetCell(row + 1, column);
    if (row != int32_t(GetRows()) - 1 && (below == nullptr || below->kind >= CellKind::kPlayable))
        return false;
    MarkForExplosion(row, column);
    beetleLanded = true;
    return true;
}

// A fire jewel without a line needs a board with covers. It then goes off anywhere once the ice is
// gone, beside ice together with the iced neighbours, or else at the bottom of its column.
bool BoardRules::CheckFireMatch(int32_t row, int32_t column, bool hypothetical)
{
    if (!coversPresent)
        return false;
    if (iceRemaining == 0) {
        MarkForExplosion(row, column);
        return true;
    }
    bool found = false;
    const CellPos neighbours[] = {{row - 1, column}, {row, column - 1}, {row + 1, column}, {row, column + 1}};
    // An iced neighbour counts as found even when it holds no jewel and is therefore not marked.
    // Marked ice comes before the fire jewel, which leads MarkingExplodes into its branch for ice.
    for (const CellPos& n : neighbours) {
        const BoardCell* cell = GetCell(n.x, n.y);
        if (cell != nullptr && cell->iced) {
            found = true;
            MarkForExplosion(n.x, n.y);
        }
    }
    if (found) {
        MarkForExplosion(row, column);
        return true;
    }
    const BoardCell* below = GetCell(row + 1, column);
    if (row != int32_t(GetRows()) - 1 && below != nullptr && below->kind >= CellKind::kPlayable)
        return false;
    // Burning out at the bottom is no reason to offer a swap, so it counts only for a jewel that
    // has arrived.
    if (hypothetical)
        return false;
    MarkForExplosion(row, column);
    return true;
}

// The whole last row counts as lying above an exit, whatever its cells are.
bool BoardRules::IsAboveExit(int32_t row, int32_t column) const
{
    const int32_t last = int32_t(GetRows()) - 1;
    if (row == last)
        return true;
    if (row > last)
        return false;
    const BoardCell* below = GetCell(row + 1, column);
    return below != nullptr && below->kind == CellKind::kExit;
}

// Checks each moved jewel on its own and keeps the one that marks the most cells. When none
// matches, the list is left as the last check made it, so a lone moondust mark can still be
// judged.
bool BoardRules::FindBestMatch(const std::vector<GameSet*>& moved)
{
    const KindsPass pass(*this);
    const GameSet* best = nullptr;
    CellPos bestCell;
    size_t bestCount = 0;
    for (const GameSet* jewel : moved) {
        explosionList.clear();
        // Strictly more, so the first of equals wins: with markings of 3, 5 and 5 cells the second
        // jewel is taken.
        if (CheckMatchAt(false, jewel->x, jewel->y) && explosionList.size() > bestCount) {
            best = jewel;
            bestCell = CellPos{jewel->x, jewel->y};
            bestCount = explosionList.size();
        }
    }
    if (best != nullptr) {
        // Only the chosen marking may say that a beetle landed.
        beetleLanded = false;
        // The list holds the last jewel's marking by now, so the best one has to be marked again.
        explosionList.clear();
        CheckMatchAt(false, bestCell.x, bestCell.y);
    }
    return MarkingExplodes();
}

// Looks at the jewels where they lie now, so the swap must already have been made in the data. The
// list is emptied between the checks and afterwards; earlier marks are lost.
bool BoardRules::TestSwapMatch(const CellPos& a, const CellPos& b)
{
    explosionList.clear();
    const bool first = CheckMatchAt(true, a.x, a.y);
    explosionList.clear();
    const bool second = CheckMatchAt(true, b.x, b.y);
    explosionList.clear();
    return first || second;
}

bool BoardRules::MarkingChangesBoard() const
{
    // Searched for beforehand, since the fire jewel may stand behind the ice in the list.
    bool fire = false;
    for (const CellPos& marked : explosionList)
        fire = fire || GetPowerAt(marked.x, marked.y) == SpecialPower::kFire;
    for (const CellPos& marked : explosionList) {
        const BoardCell* cell = GetCell(marked.x, marked.y);
        if (cell == nullptr || cell->clouded)
            continue;
        // Ice gives way only to a marking with fire in it; without ice, a buried cell or a jewel
        // is enough.
        if (cell->iced ? fire : (cell->buried || cell->jewel))
            return true;
    }
    return false;
}

uint32_t BoardRules::CountIcedCells() const
{
    uint32_t count = 0;
    for (const BoardRow& row : m_board)
        for (const BoardCell& cell : row)
            count += cell.iced ? 1 : 0;
    return count;
}

// Call it once for each marking: besides judging the list it takes the melting ice off
// iceRemaining.
bool BoardRules::MarkingExplodes()
{
    if (explosionList.empty())
        return false;
    const CellPos first = explosionList.front();
    const BoardCell* firstCell = GetCell(first.x, first.y);
    if (coversPresent && firstCell != nullptr && firstCell->iced) {
        bool fire = false;
        bool allClouded = true;
        for (const CellPos& marked : explosionList) {
            const BoardCell* cell = GetCell(marked.x, marked.y);
            fire = fire || GetPowerAt(marked.x, marked.y) == SpecialPower::kFire;
            allClouded = allClouded && cell != nullptr && cell->clouded;
        }
        // On a fire board a marking that lies wholly under clouds does nothing.
        if ((specialFeatures & kFireBoardFeature) != 0 && allClouded)
            return false;
        if (fire)
            for (const CellPos& marked : explosionList) {
                const BoardCell* cell = GetCell(marked.x, marked.y);
                // Each iced cell counts, so ice, ice and fire take 2 off. The lower bound keeps
                // the count from going past 0.
                if (cell != nullptr && cell->iced && iceRemaining > 0)
                    --iceRemaining;
            }
        return true;
    }
    switch (GetPowerAt(first.x, first.y)) {
    case SpecialPower::kIgnite:
    case SpecialPower::kFire:
    case SpecialPower::kBeetle:
    case SpecialPower::kMoondust:
        return true;
    case SpecialPower::kBlackPearl:
    case SpecialPower::kWhitePearl:
        // A pearl that has not reached the exit explodes only in a line.
        if (IsAboveExit(first.x, first.y))
            return true;
        break;
    default:
        break;
    }
    // Other markings need the three cells of a line; a jewel marked alone is not enough.
    return explosionList.size() >= 3;
}

// The list must not be empty, as there is no last index to fall back on. A draw of 0.74 among four
// kinds gives 2.96 and so index 2; the bound keeps a product rounded up to 4 inside the list.
uint32_t BoardRules::PickAmong(const std::vector<uint32_t>& kinds) const
{
    std::unique_ptr<MersenneTwister> random = NewBoardRandom();
    const size_t index = size_t(random->NextDouble53() * double(kinds.size()));
    return kinds[std::min(index, kinds.size() - 1)];
}

// Picks a plain kind that does not complete a line of three with the jewels around the cell.
uint32_t BoardRules::PickPlainType(int32_t row, int32_t column)
{
    std::vector<uint32_t> forbidden;
    // Two cells of the same type rule that type out. Two empty cells match as well, which is
    // harmless because their value is not among the plain kinds.
    auto forbidPair = [&](int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
        const BoardCell* first = GetCell(r1, c1);
        const BoardCell* second = GetCell(r2, c2);
        if (first != nullptr && second != nullptr &&
            first->GetJewelTypeIndex() == second->GetJewelTypeIndex())
            forbidden.push_back(first->GetJewelTypeIndex());
    };
    forbidPair(row + 1, column, row + 2, column);
    forbidPair(row, column + 1, row, column + 2);
    forbidPair(row - 1, column, row - 2, column);
    forbidPair(row, column - 1, row, column - 2);
    // The new jewel may also close a gap: red on the left and red on the right rule out red just
    // as two reds on one side do.
    forbidPair(row, column - 1, row, column + 1);
    forbidPair(row - 1, column, row + 1, column);
    std::vector<uint32_t> candidates;
    for (uint32_t type : plainTypes)
        if (std::find(forbidden.begin(), forbidden.end(), type) == forbidden.end())
            candidates.push_back(type);
    if (candidates.empty()) {
        // Only possible with three plain kinds; the first result check
        // resolves the line this leaves.
        if (!m_plainFallbackReported) {
            m_plainFallbackReported = true;
            LogWarning("JEWELBOARD",
                       Format("Every plain kind would complete a line at (%i, %i): one is picked anyway",
                              int(row), int(column)));
        }
        candidates = plainTypes;
    }
    if (candidates.empty())
        FatalError("Not enough non special jewels to generate the board. Need at least 3 types");
    return PickAmong(candidates);
}

// Gives each type its weight or 0, then draws in proportion to the weights. A type ruled out keeps
// 0 and cannot be drawn.
uint32_t BoardRules::PickWeightedType(int32_t row, int32_t column)
{
    std::unique_ptr<MersenneTwister> random = NewBoardRandom();
    std::vector<float> weights(m_types.size(), 0.0f);
    float total = 0.0f;
    auto holds = [this](int32_t r, int32_t c, uint32_t type) {
        const BoardCell* cell = GetCell(r, c);
        return cell != nullptr && cell->GetJewelTypeIndex() == type;
    };
    for (uint32_t i = 0; i < m_types.size(); ++i) {
        // Keeps the same type from being drawn twice running; the plain fallback below does not
        // look at this.
        if (int32_t(i) == lastGeneratedType)
            continue;
        const JewelType& type = *m_types[i];
        // The draw comes first and so is made for each type that gets here, neighbour or not. A
        // type lying below or beside the cell drops out about half the time, which makes ready
        // pairs rarer.
        if (random->NextDouble53() >= 0.5 &&
            (holds(row + 1, column, i) || holds(row, column + 1, i) || holds(row, column - 1, i)))
            continue;
        if (int64_t(type.onBoardCount) >= int64_t(type.limit))
            continue;
        const int32_t power = type.specialPower;
        // Ignite jewels stop once all torches burn and fire jewels once the ice is gone. Moondust
        // comes only after the torches are lit and while some is still needed.
        if ((power == SpecialPower::kIgnite && allTorchesLit) ||
            (power == SpecialPower::kFire && iceRemaining == 0) ||
            (power == SpecialPower::kMoondust && (!allTorchesLit || moondustRemaining <= 0)))
            continue;
        // A black pearl comes only while some white pearl type has more on the board: with two
        // white and one black it may, with two and two it may not.
        if (power == SpecialPower::kBlackPearl) {
            bool morePearls = false;
            for (const std::unique_ptr<JewelType>& other : m_types)
                morePearls = morePearls || (other->specialPower == SpecialPower::kWhitePearl &&
                                            other->onBoardCount > type.onBoardCount);
            if (!morePearls)
                continue;
        }
        // A negative weight (the default) never draws.
        weights[i] = std::max(type.weight, 0.0f);
        total += weights[i];
    }
    // Nothing could be drawn, so an even pick is made among the plain kinds below their limit. If
    // all are at it the limit is ignored, because the cell has to get a jewel.
    if (total <= 0.0f) {
        std::vector<uint32_t> belowLimit;
        for (uint32_t type : plainTypes)
            if (int64_t(m_types[type]->onBoardCount) < int64_t(m_types[type]->limit))
                belowLimit.push_back(type);
        return PickAmong(belowLimit.empty() ? plainTypes : belowLimit);
    }
    // Scales a 32-bit number to between 0 and the total. With weights 1, 2 and 1 an r of 2.5
    // passes the first sum, 1, and stops at the second, 3.
    const float r = float(random->Next()) * (1.0f / 4294967296.0f) * total;
    float sum = 0.0f;
    uint32_t lastDrawable = 0;
    for (uint32_t i = 0; i < m_types.size(); ++i) {
        // Without this an r of 0 would pick the first type even if it had been ruled out.
        if (weights[i] <= 0.0f)
            continue;
        lastDrawable = i;
        sum += weights[i];
        if (sum >= r)
            return i;
    }
    // Catches an r that rounding left above the last sum, and still returns a type that may be
    // drawn.
    return lastDrawable;
}

// The counterpart of FindMoveAt for the copy; a change to one has to be made in the other, or
// hints would depend on the path taken.
BoardMove BoardRules::FindMoveAtOnKinds(int32_t row, int32_t column, unsigned bonus)
{
    const KindsCell& cell = KindsAt(row, column);
    if (!cell.plays || cell.blocked)
        return BoardMove{};
    // An empty torch cell may start a move too, because swapping an ignite jewel onto it lights
    // it.
    const bool typedJewel = cell.jewelType < m_types.size();
    if (!typedJewel && !cell.torch)
        return BoardMove{};
    const CellPos from{row, column};
    // A partner off the board is a closed cell of the border.
    const CellPos partners[] = {{row + 1, column}, {row - 1, column}, {row, column + 1}, {row, column - 1}};
    for (const CellPos& to : partners)
        if (TestSwapOnKinds(false, from, to, bonus) == SwapVerdict::kAllowed)
            return BoardMove{from, to};
    // Only when no swap is allowed does a step into a free cell count: right, left or down, not
    // up.
    if (typedJewel && cell.open) {
        const CellPos free[] = {{row, column + 1}, {row, column - 1}, {row + 1, column}};
        for (const CellPos& to : free) {
            const KindsCell& target = KindsAt(to.x, to.y);
            if (target.plays && !target.hasJewel && !target.blocked && !target.torch)
                return BoardMove{from, to};
        }
    }
    return BoardMove{};
}

BoardMove BoardRules::FindMoveAt(int32_t row, int32_t column, unsigned bonus)
{
    if (m_onKinds)
        return FindMoveAtOnKinds(row, column, bonus);
    const BoardCell* cell = GetCell(row, column);
    if (cell == nullptr || cell->kind < CellKind::kPlayable || cell->kind == CellKind::kBlocked)
        return BoardMove{};
    const bool typedJewel = JewelTypeAt(row, column) < m_types.size();
    if (!typedJewel && !cell->IsTorch())
        return BoardMove{};
    const CellPos from{row, column};
    const CellPos partners[] = {{row + 1, column}, {row - 1, column}, {row, column + 1}, {row, column - 1}};
    // Below, above, right, left: the first allowed partner is the move returned, even if a later
    // one would explode more.
    for (const CellPos& to : partners)
        if (IsOnBoard(to.x, to.y) && TestSwap(false, from, to, bonus) == SwapVerdict::kAllowed)
            return BoardMove{from, to};
    if (typedJewel && !cell->IsCovered()) {
        const CellPos free[] = {{row, column + 1}, {row, column - 1}, {row + 1, column}};
        for (const CellPos& to : free) {
            const BoardCell* target = GetCell(to.x, to.y);
            if (target != nullptr && target->IsFreeForJewel())
                return BoardMove{from, to};
        }
    }
    return BoardMove{};
}

// Orders 0 to 3 start at the top left, bottom left, bottom right and top right corner. Each covers
// the whole board, so whether a move is found does not depend on the order, only which one.
BoardMove BoardRules::FindMoveInOrder(unsigned order, unsigned bonus)
{
    const KindsPass pass(*this);
    const int32_t rows = int32_t(GetRows());
    const int32_t columns = int32_t(GetColumns());
    const bool rowsDown = order == 1 || order == 2;
    const bool columnsDown = order == 2 || order == 3;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t row = rowsDown ? rows - 1 - i : i;
        for (int32_t j = 0; j < columns; ++j) {
            const int32_t column = columnsDown ? columns - 1 - j : j;
            const BoardMove move = FindMoveAt(row, column, bonus);
            if (move.IsFound())
                return move;
        }
    }
    return BoardMove{};
}

// Random is the corner the search starts from, not the move: a draw of 0.6 gives 2.4 and so order
// 2, from the bottom right.
BoardMove BoardRules::FindRandomMove(unsigned bonus)
{
    std::unique_ptr<MersenneTwister> random = NewBoardRandom();
    const unsigned order = std::min(3u, unsigned(random->NextDouble53() * 4.0));
    return FindMoveInOrder(order, bonus);
}

// Answers as TestSwap does, but tries the swap in the copy. Marks left in explosionList are lost
// when the swap gets as far as the match checks.
SwapVerdict BoardRules::TestSwapOnKinds(bool intoEmpty, const CellPos& a, const CellPos& b, unsigned bonus)
{
    // Off the board the border's cells are not open either.
    KindsCell& first = const_cast<KindsCell&>(KindsAt(a.x, a.y));
    KindsCell& second = const_cast<KindsCell&>(KindsAt(b.x, b.y));
    if (!first.open || !second.open)
        return SwapVerdict::kRefused;
    // The free swap needs neither neighbours nor a match, but covered cells were refused before
    // it.
    if (bonus == kFreeSwapBonus)
        return SwapVerdict::kAllowed;
    if (!IsNeighbour(a, b))
        return SwapVerdict::kNotNeighbours;
    if (intoEmpty)
        return SwapVerdict::kAllowed;
    if (first.busy || second.busy)
        return SwapVerdict::kRefused;
    // Asks before the swap is tried, since LightsTorch expects each jewel still on its old cell.
    // Pairs without a torch skip the call.
    if ((first.torch || second.torch) && LightsTorch(a, b))
        return SwapVerdict::kAllowed;
    // Swapped for the two checks and then swapped back, so the next test of the same pass starts
    // from the true board.
    SwapKinds(first, second);
    explosionList.clear();
    const bool matchA = CheckMatchAt(true, a.x, a.y);
    explosionList.clear();
    const bool matchB = CheckMatchAt(true, b.x, b.y);
    explosionList.clear();
    SwapKinds(first, second);
    return matchA || matchB ? SwapVerdict::kAllowed : SwapVerdict::kRefused;
}

// True when either jewel is an ignite jewel about to land on the other's torch and that torch is
// not burning. Without a callback a torch counts as unlit.
bool BoardRules::LightsTorch(const CellPos& a, const CellPos& b) const
{
    auto lights = [this](const CellPos& torch, const CellPos& other) {
        const BoardCell* cell = GetCell(torch.x, torch.y);
        if (cell == nullptr || !cell->IsTorch() || GetPowerAt(other.x, other.y) != SpecialPower::kIgnite)
            return false;
        return !(isTorchBurning ? isTorchBurning(*cell) : false);
    };
    return lights(a, b) || lights(b, a);
}

// The order of the tests decides the verdict: a covered cell is refused even when far away, and
// only open cells get kNotNeighbours.
SwapVerdict BoardRules::TestSwap(bool intoEmpty, const CellPos& a, const CellPos& b, unsigned bonus)
{
    if (m_onKinds)
        return TestSwapOnKinds(intoEmpty, a, b, bonus);
    {
        const BoardCell* first = GetCell(a.x, a.y);
        const BoardCell* second = GetCell(b.x, b.y);
        if (first == nullptr || second == nullptr || first->kind < CellKind::kPlayable ||
            second->kind < CellKind::kPlayable || first->IsCovered() || second->IsCovered())
            return SwapVerdict::kRefused;
    }
    if (bonus == kFreeSwapBonus)
        return SwapVerdict::kAllowed;
    if (!IsNeighbour(a, b))
        return SwapVerdict::kNotNeighbours;
    if (intoEmpty)
        return SwapVerdict::kAllowed;
    if (IsBusy(a.x, a.y) || IsBusy(b.x, b.y))
        return SwapVerdict::kRefused;
    if (LightsTorch(a, b))
        return SwapVerdict::kAllowed;
    // The real jewels trade places while both cells are checked, so each exit from here on must
    // come after the swap back.
    SwapJewelData(a, b);
    explosionList.clear();
    const bool matchA = CheckMatchAt(true, a.x, a.y);
    explosionList.clear();
    const bool matchB = CheckMatchAt(true, b.x, b.y);
    explosionList.clear();
    SwapJewelData(b, a);
    return matchA || matchB ? SwapVerdict::kAllowed : SwapVerdict::kRefused;
}

// Moves only data. Either cell may be empty, which is how PlanFalls drops a jewel; if one is off
// the board nothing happens.
void BoardRules::SwapJewelData(const CellPos& a, const CellPos& b)
{
    BoardCell* first = GetCell(a.x, a.y);
    BoardCell* second = GetCell(b.x, b.y);
    if (first == nullptr || second == nullptr)
        return;
    std::swap(first->jewel, second->jewel);
    for (BoardCell* cell : {first, second})
        if (cell->jewel) {
            // A jewel carries its own row and column, and FindBestMatch looks it up by them, so
            // they must follow each exchange.
            cell->jewel->x = int32_t(cell->x);
            cell->jewel->y = int32_t(cell->y);
        }
}

bool BoardRules::WillRefillCell(int32_t row, int32_t column) const
{
    if (row <= 0 || !IsOnBoard(row, column))
        return true;
    auto playableAtOrAbove = [this, column](int32_t fromRow) {
        for (int32_t r = fromRow; r >= 0; --r)
            if (GetCell(r, column)->kind == CellKind::kPlayable)
                return true;
        return false;
    };
    // Buried jewels and those on a torch stay where they are and so cannot refill a cell below.
    auto jewelFalls = [](const BoardCell& cell) { return !cell.buried && !cell.IsTorch(); };
    for (int32_t r = row - 1; r >= 1; --r) {
        const BoardCell& cell = *GetCell(r, column);
        if (cell.kind == CellKind::kPlayable && !cell.jewel)
            continue;
        if (cell.kind < CellKind::kPlayable || cell.kind == CellKind::kBlocked ||
            (cell.kind == CellKind::kAccepting && !cell.jewel))
            return !playableAtOrAbove(r);
        return jewelFalls(cell);
    }
    // The top row has no cell above it: its jewel must be able to fall, or the cell must be empty
    // and playable to count.
    const BoardCell& top = *GetCell(0, column);
    if (top.kind < CellKind::kPlayable || top.kind == CellKind::kBlocked)
        return false;
    if (top.jewel || top.IsTorch())
        return jewelFalls(top);
    return top.kind == CellKind::kPlayable;
}

// Works upwards in each column, so a cell emptied by one fall is filled by the next. With jewels
// in rows 0 and 1 above two empty cells, row 1 drops to 3 and then row 0 to 2. A test only reports
// whether anything would fall and leaves the board alone.
bool BoardRules::PlanFalls(bool testOnly, BoardStepSink* sink)
{
    const int32_t rows = int32_t(GetRows());
    bool moved = false;
    // The index is unsigned, so it is compared before it is lowered; the loop then ends after
    // column 0 instead of wrapping round.
    for (uint32_t c = GetColumns(); c-- > 0;) {
        bool fell = false;
        for (int32_t x = rows - 1; x >= 0; --x) {
            const BoardCell& target = m_board[size_t(x)][c];
            if (target.jewel || target.IsCovered() || target.IsTorch() ||
                (target.kind != CellKind::kPlayable && target.kind != CellKind::kAccepting))
                continue;
            for (int32_t up = x - 1; up >= 0; --up) {
                const BoardCell& cell = m_board[size_t(up)][c];
                // Holes, covers and torches close the column: nothing above them can reach the
                // target.
                if (cell.kind < CellKind::kPlayable || cell.IsCovered() || cell.IsTorch())
                    break;
                // Jewels fall past blocked cells; one lying on such a cell
                // stays.
                if (!cell.jewel || cell.kind == CellKind::kBlocked)
                    continue;
                // Stops here instead of looking further up, or a higher jewel would overtake the
                // one still moving.
                if (cell.jewel->motion != GameSet::kIdle)
                    break;
                moved = true;
                if (!testOnly) {
                    const CellPos from{up, int32_t(c)};
                    const CellPos to{x, int32_t(c)};
                    SwapJewelData(from, to);
                    // Told after the exchange, so the jewel is already in its new cell. The last
                    // argument is true for the first fall of each column.
                    if (sink != nullptr)
                        sink->OnFall(from, to, !fell);
                    fell = true;
                }
                break;
            }
        }
    }
    return moved;
}

// Plans a new jewel for each entry cell the column offers and returns the delay of the last one, 0
// if none comes.
uint32_t BoardRules::PlanColumnFill(uint32_t column, bool first, BoardStepSink& sink)
{
    constexpr uint32_t kRefillBase = 20;
    constexpr uint32_t kSpacing = 40;
    // Three jewels come at 40, 80 and 120 in the first fill and at 60, 100 and 140 in a refill.
    uint32_t delay = first ? 0 : kRefillBase;
    uint32_t last = 0;
    bool firstOfColumn = true;
    for (;;) {
        // The loop ends when the search gives a place off the board. That relies on each found
        // cell being blocked below; otherwise the same one would come up again and again.
        const CellPos entry = FindEntryCell(m_board, column, false);
        BoardCell* cell = GetCell(entry.x, entry.y);
        if (cell == nullptr)
            break;
        delay += kSpacing;
        // Only the current kind: the next search passes over the cell, and
        // a jewel that never comes leaves its level kind to go back to.
        cell->kind = CellKind::kBlocked;
        sink.OnNewJewel(entry, delay, firstOfColumn);
        firstOfColumn = false;
        last = delay;
    }
    return last;
}

} // namespace zandor_interactive
