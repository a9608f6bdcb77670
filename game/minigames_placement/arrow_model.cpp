/*
 * Cuts a board of present cells into two-cell pieces, scatters them, and follows the pointer as
 * they are picked up, turned and laid back. Setup runs in order: cells are marked present,
 * TileBoard numbers the pairs, AssignArrows gives each present cell an arrow, and CreatePieces
 * builds pieces from both. In play, Press takes a piece, Move drags it, and OnRelease drops it,
 * keeps it in hand or starts a turn that FinishTurn completes. Each placement is recorded twice,
 * as the cell's occupant and as the half's current cell, and the two must change together.
 */
#include "game/minigames_placement/arrow_model.h"

#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Only a starting capacity for the candidate lists; they may grow past it.
constexpr size_t kReservedCandidates = 161;
constexpr int32_t kStartLeft = 170;
constexpr int32_t kStartWidth = 285;
constexpr int32_t kRescatterWidth = 685;
constexpr int32_t kStartTop = 85;
constexpr int32_t kStartHeight = 446;

// Keys run from -1 (no free neighbour, lowest priority) to 11.
constexpr int kLowestKey = -1;
// A key is -1 plus a draw of 0 to 2 plus 0 to 10 free neighbours, so the extremes are -1 + 0 + 0 =
// -1 and -1 + 2 + 10 = 11, which makes 13 values.
constexpr int kKeyCount = 13;

// A stable sort by key: the keys are few, so candidates are counted into
// their places, equal keys keeping the order they were collected in.
void SortByKey(const std::vector<ArrowPuzzleModel::PairCandidate>& in,
               std::vector<ArrowPuzzleModel::PairCandidate>& out)
{
    // Each key is counted one slot above its own, so that after the running sum a key's slot holds
    // the number of smaller keys, its first place in the output. For keys 2, 0, 2 the places are 0
    // for key 0 and 1 for key 2, giving 0, 2, 2. The extra slot takes the count of the highest
    // key.
    std::array<size_t, kKeyCount + 1> start{};
    for (const auto& pair : in)
        ++start[size_t(pair.key - kLowestKey + 1)];
    for (int k = 1; k <= kKeyCount; ++k)
        start[size_t(k)] += start[size_t(k - 1)];
    out.resize(in.size());
    for (const auto& pair : in)
        out[start[size_t(pair.key - kLowestKey)]++] = pair;
}

} // namespace

// Cells off the board are ignored. Changing presence does not touch a tiling or pieces already
// made, so it belongs before TileBoard.
void ArrowPuzzleModel::SetPresent(int column, int row, bool present)
{
    if (column >= 0 && column < kColumns && row >= 0 && row < kRows)
        m_cells[Index(column, row)].present = present;
}

// The range test comes before the array access, so callers may probe neighbours beyond the edge
// and simply get false.
bool ArrowPuzzleModel::IsPresent(int column, int row) const
{
    return column >= 0 && column < kColumns && row >= 0 && row < kRows && m_cells[Index(column, row)].present;
}

// Free means present and not yet numbered by the tiling. It says nothing about whether a piece
// lies there; that is the cell's occupant.
bool ArrowPuzzleModel::IsFree(int column, int row) const
{
    return IsPresent(column, row) && m_cells[Index(column, row)].tilingId == 0;
}

TVec2 ArrowPuzzleModel::GetCellCentre(int column, int row) const
{
    return TVec2(m_boardPosition.x + kCellSize * float(column) + kHalfSpacing,
                 m_boardPosition.y + kCellSize * float(row) + kHalfSpacing);
}

// Presence and arrows of the cells survive; only the tiling, the pieces and the play state go. The
// held and turning indices are reset along with the list because they point into m_pieces.
void ArrowPuzzleModel::Clear()
{
    m_free.clear();
    m_finished = false;
    m_held = -1;
    m_turning = -1;
    for (BoardCell& cell : m_cells) {
        cell.occupant = -1;
        cell.tilingId = 0;
    }
    m_pieces.clear();
}

// Counts the free cells among the ten that surround the pair, diagonals included. The pair's own
// two cells are not in either table, so the result is the same whether or not they are already
// numbered.
int ArrowPuzzleModel::CountFreeNeighbours(const PairCandidate& pair) const
{
    const int c = pair.first % kColumns;
    const int r = pair.first / kColumns;
    static const int kAcross[10][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {1, -1},
                                       {2, -1},  {2, 0},  {2, 1},  {0, 1},  {1, 1}};
    static const int kAlong[10][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0},
                                      {-1, 1},  {1, 1},  {-1, 2}, {0, 2},  {1, 2}};
    // Relies on first being the left or upper cell, as CollectCandidates stores it; the offsets
    // are measured from that cell.
    const bool across = pair.second % kColumns > c;
    const int(*box)[2] = across ? kAcross : kAlong;
    int count = 0;
    for (int i = 0; i < 10; ++i)
        if (IsFree(c + box[i][0], r + box[i][1]))
            ++count;
    return count;
}

// Lists each free adjacent pair once, by looking only right and down. The small random part of the
// key varies the order among pairs with similar surroundings, so tilings differ from one run of
// draws to the next.
void ArrowPuzzleModel::CollectCandidates(MersenneTwister& random, std::vector<PairCandidate>& out) const
{
    out.clear();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c)
            if (IsFree(c, r) && IsFree(c + 1, r))
                out.push_back({Index(c, r), Index(c + 1, r), -1 + RandomBelow(random, 3)});
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (IsFree(c, r) && IsFree(c, r + 1))
                out.push_back({Index(c, r), Index(c, r + 1), -1 + RandomBelow(random, 3)});
    for (PairCandidate& pair : out)
        pair.key += CountFreeNeighbours(pair);
}

// One step of bipartite matching by augmenting paths: neighbours always have the other chessboard
// colour. A neighbour is taken if it has no mate, or if its mate can find another. Links are
// written only once a path has succeeded, so a false result leaves m_mate as it was.
bool ArrowPuzzleModel::Augment(int cell, std::array<bool, kCellCount>& seen)
{
    const int c = cell % kColumns;
    const int r = cell / kColumns;
    static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : kSteps) {
        const int nc = c + step[0];
        const int nr = r + step[1];
        if (!IsFree(nc, nr))
            continue;
        const int next = Index(nc, nr);
        if (seen[size_t(next)])
            continue;
        // Marked before the recursion, so one search visits a cell at most once and cannot run in
        // circles.
        seen[size_t(next)] = true;
        if (m_mate[size_t(next)] < 0 || Augment(m_mate[size_t(next)], seen)) {
            m_mate[size_t(next)] = cell;
            m_mate[size_t(cell)] = next;
            return true;
        }
    }
    return false;
}

// Searches start from the even-coloured cells only, since each pair holds one cell of each colour.
// The last loop checks both colours: with three free cells in a row, two are even and one is odd,
// so one stays without a mate and the result is false.
bool ArrowPuzzleModel::MatchFreeCells()
{
    m_mate.fill(-1);
    std::array<bool, kCellCount> seen{};
    for (int cell = 0; cell < kCellCount; ++cell) {
        const int c = cell % kColumns;
        const int r = cell / kColumns;
        if ((c + r) % 2 != 0 || !IsFree(c, r))
            continue;
        seen.fill(false);
        Augment(cell, seen);
    }
    for (int cell = 0; cell < kCellCount; ++cell)
        if (IsFree(cell % kColumns, cell / kColumns) && m_mate[size_t(cell)] < 0)
            return false;
    return true;
}

// Expects the pair to be numbered already, so that Augment cannot step on it, and m_mate to cover
// the free cells as they were before. True leaves a matching of the remaining cells; false
// restores the old one. In a lone row of four cells matched 1-2 and 3-4, taking 2-3 strands 1 and
// 4, so it is refused.
bool ArrowPuzzleModel::KeepsCoverable(int first, int second)
{
    const int firstMate = m_mate[size_t(first)];
    const int secondMate = m_mate[size_t(second)];
    m_mate[size_t(first)] = -1;
    m_mate[size_t(second)] = -1;
    // The pair was matched together, so the rest of the matching stands as it is.
    if (firstMate == second)
        return true;
    const std::array<int, kCellCount> saved = m_mate;
    // Taking the pair leaves its two partners uncovered, one of each colour;
    // one alternating path between them mends the matching, or none exists.
    m_mate[size_t(firstMate)] = -1;
    m_mate[size_t(secondMate)] = -1;
    // The search begins at the even-coloured partner, as in MatchFreeCells, and has to end at the
    // other one, the only free cell left without a mate.
    const int start = (firstMate % kColumns + firstMate / kColumns) % 2 == 0 ? firstMate : secondMate;
    std::array<bool, kCellCount> seen{};
    if (Augment(start, seen))
        return true;
    m_mate = saved;
    m_mate[size_t(first)] = firstMate;
    m_mate[size_t(second)] = secondMate;
    return false;
}

// Takes one pair per round, lowest key first, so cells hemmed in by edges and taken pairs tend to
// go early. Each pair is kept only if the rest can still be covered, so there is never a need to
// undo earlier rounds. False means no tiling, with every number back at 0; a board without present
// cells gives true and no pairs.
bool ArrowPuzzleModel::TileBoard(MersenneTwister& random)
{
    for (BoardCell& cell : m_cells)
        cell.tilingId = 0;
    if (!MatchFreeCells())
        return false;
    std::vector<PairCandidate> candidates;
    std::vector<PairCandidate> sorted;
    candidates.reserve(kReservedCandidates);
    sorted.reserve(kReservedCandidates);
    // Numbers start at 1 because 0 marks a free cell.
    for (uint32_t depth = 1;; ++depth) {
        CollectCandidates(random, candidates);
        // The matching covers every free cell, so no pair left means no free
        // cell left.
        if (candidates.empty())
            return true;
        SortByKey(candidates, sorted);
        bool taken = false;
        for (const PairCandidate& pair : sorted) {
            // Both cells are numbered before the check because KeepsCoverable searches through
            // IsFree; a refused pair is set back to 0.
            m_cells[size_t(pair.first)].tilingId = depth;
            m_cells[size_t(pair.second)].tilingId = depth;
            if (KeepsCoverable(pair.first, pair.second)) {
                taken = true;
                break;
            }
            m_cells[size_t(pair.first)].tilingId = 0;
            m_cells[size_t(pair.second)].tilingId = 0;
        }
        // A pair of the matching always passes; this guards the invariant.
        if (!taken) {
            for (BoardCell& cell : m_cells)
                cell.tilingId = 0;
            return false;
        }
    }
}

// Has to run before CreatePieces, which copies the arrows into the pieces.
void ArrowPuzzleModel::AssignArrows(MersenneTwister& random)
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (m_cells[Index(c, r)].present)
                m_cells[Index(c, r)].arrow = uint32_t(RandomBelow(random, 4));
}

// Turns each tiling number into a piece, number 1 becoming piece 0. The pieces start loose at
// random places and turns, and all enter m_free; no cell gets an occupant here.
void ArrowPuzzleModel::CreatePieces(MersenneTwister& random)
{
    uint32_t count = 0;
    std::array<int, kCellCount + 1> firstCell{};
    firstCell.fill(-1);
    for (int cell = 0; cell < kCellCount; ++cell) {
        const uint32_t id = m_cells[size_t(cell)].tilingId;
        if (id == 0)
            continue;
        count = std::max(count, id);
        // Cells are scanned row by row, so the first one met with a number is the pair's left or
        // upper cell.
        if (firstCell[id] < 0)
            firstCell[id] = cell;
    }
    m_pieces.assign(count, Piece());
    m_free.clear();
    for (uint32_t id = 1; id <= count; ++id) {
        Piece& piece = m_pieces[id - 1];
        const int c = firstCell[id] % kColumns;
        const int r = firstCell[id] / kColumns;
        const bool across = c + 1 < kColumns && m_cells[Index(c + 1, r)].tilingId == id;
        const Cell home0{c, r};
        const Cell home1 = across ? Cell{c + 1, r} : Cell{c, r + 1};
        // Arrows are stored as they look at turn 0, and ShownArrow adds the turn. An upright piece
        // is at home at turn 3, so one is added here: a cell arrow of 2 is stored as 3, and at
        // home shows (3 + 3) & 3 = 2.
        const uint32_t raise = across ? 0 : 1;
        piece.halves[0].home = home0;
        piece.halves[1].home = home1;
        piece.halves[0].arrow = (m_cells[Index(home0.column, home0.row)].arrow + raise) & 3u;
        piece.halves[1].arrow = (m_cells[Index(home1.column, home1.row)].arrow + raise) & 3u;
        piece.homeTurn = across ? 0 : 3;
        const TVec2 a = GetCellCentre(home0.column, home0.row);
        const TVec2 b = GetCellCentre(home1.column, home1.row);
        piece.homeCentre = TVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
        m_free.push_back(id - 1);
        const int x = kStartLeft + RandomBelow(random, kStartWidth);
        const int y = kStartTop + RandomBelow(random, kStartHeight);
        piece.centre = TVec2(float(x), float(y));
        piece.turn = uint32_t(RandomBelow(random, 4));
    }
}

// Writes both sides of the placement but does not clear the half's previous cell; a piece already
// on the board has to go through FreeCells first.
void ArrowPuzzleModel::OccupyHalf(size_t piece, int half, const Cell& cell)
{
    m_pieces[piece].halves[half].current = cell;
    m_cells[Index(cell.column, cell.row)].occupant = int(piece);
}

void ArrowPuzzleModel::FreeCells(size_t piece)
{
    for (Half& half : m_pieces[piece].halves) {
        if (half.current.IsOnBoard())
            m_cells[Index(half.current.column, half.current.row)].occupant = -1;
        half.current = Cell();
    }
}

// Picks one piece at random to point out and lays another on its own home cells the wrong way
// round, until one shows a wrong arrow. That piece stays on the board and in m_free, so it can
// still be picked up. Fields of the result are left at their defaults when there are no pieces or
// no piece can serve.
ArrowPuzzleModel::TutorialExamples ArrowPuzzleModel::PlaceTutorialExamples(MersenneTwister& random)
{
    TutorialExamples examples;
    const int n = int(m_pieces.size());
    if (n == 0)
        return examples;
    const int k = RandomBelow(random, n);
    examples.onePiece = k;
    // A piece whose arrows point opposite ways shows the right arrows either
    // way round; without any other piece the search would never end.
    bool anyWrong = false;
    // Turning by two swaps the halves and adds 2 to each arrow. Arrows 1 and 3 become 3 and 1 over
    // cells wanting 3 and 1, so both look right; arrows 1 and 2 become 3 and 0 over cells wanting
    // 2 and 1, so both are wrong.
    for (int j = 0; j < n && !anyWrong; ++j)
        anyWrong = j != k &&
                   ((m_pieces[size_t(j)].halves[0].arrow - m_pieces[size_t(j)].halves[1].arrow) & 3u) != 2u;
    if (!anyWrong)
        return examples;
    for (;;) {
        int j = 0;
        do
            j = RandomBelow(random, n);
        while (j == k);
        Piece& piece = m_pieces[size_t(j)];
        const uint32_t remembered = piece.turn;
        piece.turn = (piece.homeTurn + 2) & 3u;
        piece.centre = piece.homeCentre;
        OccupyHalf(size_t(j), 0, piece.halves[1].home);
        OccupyHalf(size_t(j), 1, piece.halves[0].home);
        TintByMatch(size_t(j));
        for (int half = 0; half < 2; ++half) {
            if (piece.halves[half].match == kWrong) {
                examples.wrongPiece = j;
                examples.wrongHalf = half;
                return examples;
            }
        }
        // This piece looked right, so it is taken off, scattered again with its earlier turn, and
        // another draw is made.
        FreeCells(size_t(j));
        const int x = kStartLeft + RandomBelow(random, kRescatterWidth);
        const int y = kStartTop + RandomBelow(random, kStartHeight);
        piece.centre = TVec2(float(x), float(y));
        piece.turn = remembered;
        piece.halves[0].match = kUnjudged;
        piece.halves[1].match = kUnjudged;
    }
}

// At turn 0 half 0 lies to the left of the centre and half 1 to the right; other turns rotate that
// offset.
TVec2 ArrowPuzzleModel::HalfOffset(uint32_t turn, int half)
{
    return TurnQuarters(TVec2(half == 0 ? -kHalfSpacing : kHalfSpacing, 0.0f), int(turn));
}

TVec2 ArrowPuzzleModel::GetHalfCentre(size_t piece, int half) const
{
    const Piece& p = m_pieces[piece];
    const TVec2 side = HalfOffset(p.turn, half);
    return TVec2(p.centre.x + side.x, p.centre.y + side.y);
}

uint32_t ArrowPuzzleModel::ShownArrow(size_t piece, int half) const
{
    const Piece& p = m_pieces[piece];
    return (p.halves[half].arrow + p.turn) & 3u;
}

// m_free holds the pieces that can be picked up, those on the board included. The check keeps a
// piece from being listed twice, and adding at the back makes it the first one Press tests.
void ArrowPuzzleModel::ReturnToFreeList(size_t piece)
{
    if (std::find(m_free.begin(), m_free.end(), piece) == m_free.end())
        m_free.push_back(piece);
}

// Takes the hit piece nearest the back of m_free, so the one put down last wins where pieces
// overlap. The click time and point are noted even when a piece is already in hand, because the
// release that follows is judged by them.
bool ArrowPuzzleModel::Press(const TPoint& point, uint32_t now, const HitTest& hit)
{
    m_clicks.Press(now);
    m_pressPoint = point;
    if (m_held >= 0 || m_turning >= 0)
        return false;
    for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
        const size_t index = *it;
        if (!hit(index, 0, point) && !hit(index, 1, point))
            continue;
        Piece& piece = m_pieces[index];
        piece.halves[0].match = kUnjudged;
        piece.halves[1].match = kUnjudged;
        // A reverse iterator's base is one element further on, so it is advanced once to erase the
        // very piece it refers to.
        m_free.erase(std::next(it).base());
        m_grabOffset = TPoint(int32_t(piece.centre.x) - point.x, int32_t(piece.centre.y) - point.y);
        m_pickTime = now;
        // Must be read before FreeCells, which resets the current cells; FinishTurn needs them to
        // put the piece back.
        m_pickedFrom[0] = piece.halves[0].current;
        m_pickedFrom[1] = piece.halves[1].current;
        // The piece's own cells are emptied so that TryPlace, which skips occupied cells, can lay
        // it there again.
        FreeCells(index);
        m_held = int(index);
        return true;
    }
    return false;
}

bool ArrowPuzzleModel::Move(const TPoint& point)
{
    if (m_held < 0)
        return false;
    m_pieces[size_t(m_held)].centre = TVec2(ClampTo(float(point.x + m_grabOffset.x), kDragLeft, kDragRight),
                                            ClampTo(float(point.y + m_grabOffset.y), kDragTop, kDragBottom));
    return true;
}

// A quick click close to the press point starts a turn. Any other release within kHoldMs of
// picking up leaves the piece in hand, so it follows the pointer until a later release. After that
// the piece is dropped, and stays loose where it is if no cells fit.
ArrowPuzzleModel::Release ArrowPuzzleModel::OnRelease(const TPoint& point, uint32_t now)
{
    if (m_finished || m_held < 0)
        return Release::Nothing;
    if (m_clicks.TakeRelease(now) && IsWithinClickRadius(m_pressPoint, point)) {
        if (m_turning >= 0)
            return Release::KeptHeldUnhandled;
        m_grabOffset = TPoint(0, 0);
        // The turn itself is not changed yet: FinishTurn does that, and until it runs Press takes
        // no piece.
        m_turning = m_held;
        ReturnToFreeList(size_t(m_held));
        m_held = -1;
        return Release::Turned;
    }
    // Unsigned subtraction, so the elapsed time stays right when the clock wraps round.
    if (now - m_pickTime <= kHoldMs)
        return Release::KeptHeld;
    const size_t piece = size_t(m_held);
    const bool placed = TryPlace(piece);
    ReturnToFreeList(piece);
    m_held = -1;
    return placed ? Release::Placed : Release::NotPlaced;
}

// The piece is put down loose at its present centre, without trying to place it.
void ArrowPuzzleModel::Leave()
{
    if (m_held < 0)
        return;
    ReturnToFreeList(size_t(m_held));
    m_held = -1;
}

// A pending turn is dropped as well, so a later FinishTurn does nothing and the piece keeps its
// old turn.
void ArrowPuzzleModel::LetGo()
{
    Leave();
    m_turning = -1;
}

// Applies the quarter turn and finds the piece a place: first where it lies, then about either of
// the cells it was picked from, and at last back as it was. True means it ended on the board,
// false that nothing was turning or that it lies loose, already turned.
bool ArrowPuzzleModel::FinishTurn()
{
    if (m_turning < 0)
        return false;
    const size_t piece = size_t(m_turning);
    Piece& p = m_pieces[piece];
    const uint32_t before = p.turn;
    p.turn = (p.turn + 1) & 3u;
    m_turning = -1;
    if (TryPlace(piece))
        return true;
    if (!m_pickedFrom[0].IsOnBoard() || !m_pickedFrom[1].IsOnBoard())
        return false;
    // Turned about its centre, the piece's halves lie between cells: it
    // turns about the cell of one half instead.
    for (int half = 0; half < 2; ++half) {
        const TVec2 cell = GetCellCentre(m_pickedFrom[half].column, m_pickedFrom[half].row);
        const TVec2 side = HalfOffset(p.turn, half);
        // With the centre set this way, the chosen half falls exactly on its old cell and the
        // other half swings to a neighbouring position.
        p.centre = TVec2(cell.x - side.x, cell.y - side.y);
        if (TryPlace(piece))
            return true;
    }
    // No room turned: back onto its cells as it lay.
    p.turn = before;
    // These cells were emptied by Press, which takes no other piece while this one is held or
    // turning.
    for (int half = 0; half < 2; ++half)
        OccupyHalf(piece, half, m_pickedFrom[half]);
    const TVec2 a = GetCellCentre(m_pickedFrom[0].column, m_pickedFrom[0].row);
    const TVec2 b = GetCellCentre(m_pickedFrom[1].column, m_pickedFrom[1].row);
    p.centre = TVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
    TintByMatch(piece);
    return true;
}

// Looks for an empty present cell near each half's centre and needs both before it changes
// anything. On success the piece snaps to the midpoint of the two cells and its arrows are judged;
// on failure its position and cells are untouched.
bool ArrowPuzzleModel::TryPlace(size_t piece)
{
    const TVec2 c0 = GetHalfCentre(piece, 0);
    const TVec2 c1 = GetHalfCentre(piece, 1);
    Cell target0;
    Cell target1;
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            const BoardCell& cell = m_cells[Index(c, r)];
            if (!cell.present)
                continue;
            const TVec2 q = GetCellCentre(c, r);
            if (cell.occupant < 0 && std::fabs(q.x - c0.x) < kSnapDistance &&
                std::fabs(q.y - c0.y) < kSnapDistance)
                target0 = Cell{c, r};
            if (cell.occupant < 0 && std::fabs(q.x - c1.x) < kSnapDistance &&
                std::fabs(q.y - c1.y) < kSnapDistance)
                target1 = Cell{c, r};
            if (target0.IsOnBoard() && target1.IsOnBoard() &&
                std::abs(target0.column - target1.column) <= 1 && std::abs(target0.row - target1.row) <= 1) {
                OccupyHalf(piece, 0, target0);
                OccupyHalf(piece, 1, target1);
                const TVec2 a = GetCellCentre(target0.column, target0.row);
                const TVec2 b = GetCellCentre(target1.column, target1.row);
                m_pieces[piece].centre = TVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
                TintByMatch(piece);
                return true;
            }
        }
    }
    return false;
}

// Both halves must be on the board, since their current cells are used as indices.
void ArrowPuzzleModel::TintByMatch(size_t piece)
{
    for (int half = 0; half < 2; ++half) {
        Half& h = m_pieces[piece].halves[half];
        const uint32_t wanted = m_cells[Index(h.current.column, h.current.row)].arrow;
        h.match = ShownArrow(piece, half) == wanted ? kRight : kWrong;
    }
}

// Judges the arrows shown, not the home cells, so any arrangement that covers every present cell
// with matching arrows counts as solved.
bool ArrowPuzzleModel::IsSolved() const
{
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const BoardCell& cell = m_cells[Index(c, r)];
            if (!cell.present)
                continue;
            if (cell.occupant < 0)
                return false;
            const size_t piece = size_t(cell.occupant);
            // The occupant names only the piece; which half covers this cell is found by comparing
            // with half 0.
            const int half = m_pieces[piece].halves[0].current == Cell{c, r} ? 0 : 1;
            if (ShownArrow(piece, half) != cell.arrow)
                return false;
        }
    }
    return true;
}

// Old cells are not freed first: after a full tiling the homes together cover every present cell,
// so each old occupant is overwritten. Matches are reset to unjudged, and m_free and the held
// piece are left alone.
void ArrowPuzzleModel::MoveAllHome()
{
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        piece.turn = piece.homeTurn;
        piece.centre = piece.homeCentre;
        for (int half = 0; half < 2; ++half) {
            piece.halves[half].match = kUnjudged;
            OccupyHalf(i, half, piece.halves[half].home);
        }
    }
}

} // namespace zandor_interactive
