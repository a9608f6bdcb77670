/*
 * Generates, deals and evaluates a five by five board of wire pieces on which green current has to
 * run from the left edge to the right edge while red must not. Generate draws a random path, gives
 * each path cell a piece type and turn that carry it, and creates the pieces; LayOut then spreads
 * those pieces over the grid and can be repeated without generating again. Pieces are known by
 * their index in m_pieces, and the grid, the free and board lists, the path and the hand all hold
 * such indices. A piece taken into the hand leaves the lists and the grid, and PlacePiece,
 * LetGoToFreeList or StartTurn puts it back into one of them. Evaluate follows the wires over the
 * grid from scratch and sets the lit flags and bulbs.
 */
#include "game/minigames_placement/electrical_circuit_model.h"

#include "game/minigames_common/placement_kit.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cstdlib>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr float kPitch = 69.0f;
constexpr float kHalfPitch = 34.5f;
constexpr uint32_t kDoubleClickMs = 400;
const char* const kFillerTypes[3] = {"tilee", "tileh", "tilei"};
// Both spans count whole pixels, so a returned piece lands at x 740 to 1000 and y 50 to 590.
constexpr int kReturnX = 740, kReturnSpanX = 261;
constexpr int kReturnY = 50, kReturnSpanY = 541;
constexpr float kHeldLeft = 5.0f, kHeldRight = 1019.0f, kHeldTop = 5.0f, kHeldBottom = 609.0f;

// Removes every entry of the piece and does nothing if there is none, so callers need not know
// which list holds it.
void Remove(std::vector<int>& list, int piece)
{
    list.erase(std::remove(list.begin(), list.end(), piece), list.end());
}

} // namespace

ElectricalCircuitModel::ElectricalCircuitModel()
{
    // Zero is the index of the first piece, so an empty cell has to be marked explicitly.
    for (auto& column : m_grid)
        column.fill(kNoPiece);
}

// Callers go straight on after this call without a return of their own, so they rely on the fatal
// error not coming back.
void ElectricalCircuitModel::Fail(const str& what) const
{
    FatalError(Format("Electrical circuit %s: %s", m_name, what));
}

void ElectricalCircuitModel::SetGeometry(int offsetX, int offsetY, int squareSize)
{
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_squareSize = squareSize;
}

// Checks the level before storing it, so the later steps can rely on its limits. With two unplaced
// pieces, overall_piece_count may be up to 27, since those two start off the board; if their cells
// have to stay empty, the limit is 25.
void ElectricalCircuitModel::SetLevel(const Level& level)
{
    const int cells = kSize * kSize;
    const int unplaced = int(level.unplaced.size());
    // Every board piece needs a cell of its own: the scattering of the
    // fillers would look for a free one for ever.
    if (level.overallCount > cells + unplaced)
        Fail(Format("overall_piece_count %d is more than the 25 cells and the %d unplaced pieces hold",
                    level.overallCount, unplaced));
    if (level.emptyFieldsForInventory && level.overallCount > cells)
        Fail(Format(
            "overall_piece_count %d is more than the 25 cells hold with empty_fields_for_inventory_items",
            level.overallCount));
    for (size_t i = 0; i < level.explicitPieces.size(); ++i) {
        const ExplicitPiece& p = level.explicitPieces[i];
        if (p.column < 0 || p.column >= kSize || p.row < 0 || p.row >= kSize)
            Fail(Format("explicitly placed piece %u lies off the board at (%d, %d)", unsigned(i + 1),
                        p.column, p.row));
        // Each pair is compared once, the later piece against the earlier ones. The message counts
        // pieces from 1.
        for (size_t j = 0; j < i; ++j)
            if (level.explicitPieces[j].column == p.column && level.explicitPieces[j].row == p.row)
                Fail(Format("explicitly placed pieces %u and %u lie on one cell (%d, %d)", unsigned(j + 1),
                            unsigned(i + 1), p.column, p.row));
    }
    m_level = level;
}

// Works with the fixed pitch, not with m_squareSize: for column 2 and an offset of 100 the centre
// is 69 * 2 + 100 + 34.5 = 272.5.
TVec2 ElectricalCircuitModel::GetCellCentre(int x, int y) const
{
    return TVec2(kPitch * float(x) + float(m_offsetX) + kHalfPitch,
                 kPitch * float(y) + float(m_offsetY) + kHalfPitch);
}

// Moves x and y one step in place and does not check the board's edge; ExtendPath and TraceCurrent
// test the result themselves.
void ElectricalCircuitModel::GetNeighbourCell(int d, int& x, int& y)
{
    switch (d) {
    case kUp:
        --y;
        break;
    case kLeft:
        --x;
        break;
    case kDown:
        ++y;
        break;
    case kRight:
        ++x;
        break;
    default:
        FatalError("Invalid value");
    }
}

// Forgets the held and the turning piece without putting them into a list. Callers must therefore
// rebuild the lists, as ClearBoard and LayOut do.
void ElectricalCircuitModel::ClearHand()
{
    m_held = kNoPiece;
    m_turning = kNoPiece;
    m_grabOffset = TPoint(0, 0);
    m_firstPress = m_secondPress = m_pickTime = 0;
    m_pressPoint = m_releasePoint = TPoint(0, 0);
    m_clickState = 0;
}

void ElectricalCircuitModel::ClearBoard()
{
    m_freeList.clear();
    m_boardList.clear();
    m_pieces.clear();
    m_path.clear();
    m_boardPieces.clear();
    m_fillers.clear();
    // The created indices point into m_pieces, which has just been emptied, so they have to go
    // with it.
    for (UnplacedPiece& p : m_level.unplaced)
        p.created = kNoPiece;
    for (ExplicitPiece& p : m_level.explicitPieces)
        p.created = kNoPiece;
    ClearHand();
    // A game that has not started stays so; one that has ended runs again.
    if (m_status != Status::NotStarted)
        m_status = Status::Running;
    for (auto& column : m_grid)
        column.fill(kNoPiece);
}

// Tries whole boards until one fits the level. The three direction values are rising thresholds on
// one draw from 0 to 1: 0.2, 0.4 and 0.7 give left 20, right 20, up 30 and down 30 percent.
void ElectricalCircuitModel::Generate(MersenneTwister& random)
{
    const Level& l = m_level;
    // The path search draws directions until it has all four: each needs a
    // chance.
    if (!(0.0f < l.left && l.left < l.right && l.right < l.up && l.up < 1.0f))
        Fail(Format(
            "left_direction %g, right_direction %g and up_direction %g must rise strictly between 0 and 1",
            double(l.left), double(l.right), double(l.up)));
    // An attempt can fail because the drawn path has no cell for an inventory piece or is too
    // long; another path may do better, so each attempt starts from a cleared board.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        ClearBoard();
        if (TryAttempt(random)) {
            CreatePieces(random);
            return;
        }
    }
    Fail(Format("no board fits the level in %d attempts", kMaxAttempts));
}

// A missing path is fatal at once, because the search has tried everything and a retry would find
// nothing either. A false result means that this path does not suit the pieces.
bool ElectricalCircuitModel::TryAttempt(MersenneTwister& random)
{
    if (!GeneratePath(random))
        Fail("no path leads from the left edge to the right edge past the explicit pieces");
    return AssignUnplacedPieces() && AssignPathPieceTypes();
}

// Starts from random rows of the left column. A row may be drawn again after it failed, which
// costs time but changes nothing, and the loop ends when all five are marked.
bool ElectricalCircuitModel::GeneratePath(MersenneTwister& random)
{
    m_path.clear();
    m_path.reserve(size_t(kSize * kSize));
    // The search from a row is exhaustive: a row that failed once fails
    // again, and when all have failed there is no path at all.
    std::array<bool, kSize> failed{};
    for (;;) {
        const int row = RandomBelow(random, kSize);
        if (ExtendPath(random, 0, row))
            break;
        failed[size_t(row)] = true;
        if (std::all_of(failed.begin(), failed.end(), [](bool f) { return f; }))
            return false;
    }
    // The search stores exits for the cells it leaves, but none for the cell in the last column,
    // and no entries at all. Both are filled in here.
    m_path.front().entry = kLeft;
    m_path.back().exit = kRight;
    for (size_t i = 1; i < m_path.size(); ++i)
        m_path[i].entry = (m_path[i - 1].exit - 2) & 3;
    return true;
}

// Depth-first search with backtracking: adds the cell, tries its four neighbours in a random order
// and removes the cell again if none leads to the right edge. On success m_path holds the whole
// way, on failure it is as it was before the call.
bool ElectricalCircuitModel::ExtendPath(MersenneTwister& random, int x, int y)
{
    // The cast turns -1 into a very large number, so one comparison covers both sides.
    if (unsigned(x) > 4u || unsigned(y) > 4u)
        return false;
    if (IsOnPath(x, y) || IsExplicitCell(x, y))
        return false;
    PathCell cell;
    cell.column = x;
    cell.row = y;
    m_path.push_back(cell);
    // The path ends at the first cell it reaches in the last column, so it has exactly one cell
    // there.
    if (x == kSize - 1)
        return true;
    const std::array<int, 4> order = DrawDirectionOrder(random);
    const size_t index = m_path.size() - 1;
    for (int d : order) {
        m_path[index].exit = d;
        int nx = x, ny = y;
        GetNeighbourCell(d, nx, ny);
        if (ExtendPath(random, nx, ny))
            return true;
    }
    // Failed deeper calls have removed their own cells, so the last entry is this one.
    m_path.pop_back();
    return false;
}

// Returns all four directions in a random order in which the likelier ones tend to come first.
// Draws that repeat a direction are thrown away, which is why each direction must have some
// chance.
std::array<int, 4> ElectricalCircuitModel::DrawDirectionOrder(MersenneTwister& random) const
{
    std::array<int, 4> order{};
    int count = 0;
    while (count < 4) {
        const double v = RandomUnitFloat(random);
        const int code = double(m_level.left) > v    ? kLeft
                         : double(m_level.right) > v ? kRight
                         : double(m_level.up) > v    ? kUp
                                                     : kDown;
        // The search covers just the entries filled so far; the rest are still zero and could be
        // mistaken for a drawn direction.
        if (std::find(order.begin(), order.begin() + count, code) == order.begin() + count)
            order[size_t(count++)] = code;
    }
    return order;
}

bool ElectricalCircuitModel::IsOnPath(int x, int y) const
{
    return std::any_of(m_path.begin(), m_path.end(),
                       [&](const PathCell& c) { return c.column == x && c.row == y; });
}

bool ElectricalCircuitModel::IsExplicitCell(int x, int y) const
{
    return std::any_of(m_level.explicitPieces.begin(), m_level.explicitPieces.end(),
                       [&](const ExplicitPiece& p) { return p.column == x && p.row == y; });
}

// Tells whether the solution needs an inventory piece on this cell. DrawFreeCell uses it to keep
// such cells empty.
bool ElectricalCircuitModel::IsUnplacedPathCell(int x, int y) const
{
    return std::any_of(m_path.begin(), m_path.end(),
                       [&](const PathCell& c) { return c.unplaced >= 0 && c.column == x && c.row == y; });
}

// Tests whether a wire, after a number of quarter turns, joins the cell's two sides. Which end the
// current enters by does not matter: a wire from 0 to 1 turned three times joins 3 and 0 and fits
// both entry 3 with exit 0 and the reverse.
bool ElectricalCircuitModel::WireFits(const Wire& wire, int turn, const PathCell& cell)
{
    const int a = (wire.from + turn) & 3;
    const int b = (wire.to + turn) & 3;
    return (a == cell.entry && b == cell.exit) || (a == cell.exit && b == cell.entry);
}

// Gives each inventory piece the first untaken path cell that one of its green wires fits, and
// notes the turn that solves it. Earlier choices are not undone; if a later piece finds no cell,
// the attempt fails and a new path is drawn. A type missing from m_types never fits.
bool ElectricalCircuitModel::AssignUnplacedPieces()
{
    for (size_t u = 0; u < m_level.unplaced.size(); ++u) {
        const auto type = m_types.find(m_level.unplaced[u].piece);
        bool fitted = false;
        for (PathCell& cell : m_path) {
            if (cell.unplaced >= 0 || type == m_types.end())
                continue;
            for (const Wire& wire : type->second.green) {
                for (int t = 0; t < 4 && !fitted; ++t)
                    if (WireFits(wire, t, cell)) {
                        cell.unplaced = int(u);
                        cell.solutionTurn = t;
                        cell.typeName = m_level.unplaced[u].piece;
                        fitted = true;
                    }
                if (fitted)
                    break;
            }
            if (fitted)
                break;
        }
        if (!fitted)
            return false;
    }
    // The path cells and explicit pieces must not exceed the level's total: with a total of 12 and
    // 3 explicit pieces, a path of 10 cells is refused. The path length already counts the
    // inventory pieces' cells.
    return int(m_level.explicitPieces.size() + m_path.size()) <= m_level.overallCount;
}

// Finds a type and a turn for the path cells that no inventory piece has taken.
bool ElectricalCircuitModel::AssignPathPieceTypes()
{
    bool all = true;
    for (PathCell& cell : m_path) {
        if (cell.unplaced >= 0)
            continue;
        // The loops do not stop at a match, so the last type and turn that fit overwrite the
        // earlier ones.
        for (const auto& [name, type] : m_types)
            for (const Wire& wire : type.green)
                for (int t = 0; t < 4; ++t)
                    if (WireFits(wire, t, cell)) {
                        cell.solutionTurn = t;
                        cell.typeName = name;
                    }
        // A cell no type carries would make a board nobody can solve.
        all = all && cell.typeName.IsNotEmpty();
    }
    return all;
}

// The piece gets its own copy of the type's wires, because lit flags belong to one piece and not
// to the type. An unknown type gives a piece without wires. The returned index holds until
// ClearBoard; references into m_pieces may not survive the next call.
int ElectricalCircuitModel::CreatePiece(const str& type, bool boardPiece)
{
    Piece piece;
    piece.typeName = type;
    piece.boardPiece = boardPiece;
    const auto found = m_types.find(type);
    if (found != m_types.end()) {
        piece.green = found->second.green;
        piece.red = found->second.red;
    }
    for (Wire& w : piece.green)
        w.lit = false;
    for (Wire& w : piece.red)
        w.lit = false;
    m_pieces.push_back(piece);
    return int(m_pieces.size()) - 1;
}

str ElectricalCircuitModel::PickFillerType(MersenneTwister& random)
{
    return kFillerTypes[RandomBelow(random, 3)];
}

// Creates the path's pieces first, then the explicit ones, then fillers up to the level's total,
// and records each index where LayOut will look for it. Nothing gets a cell yet.
void ElectricalCircuitModel::CreatePieces(MersenneTwister& random)
{
    for (PathCell& cell : m_path) {
        const bool board = cell.unplaced < 0;
        const int piece = CreatePiece(cell.typeName, board);
        if (board)
            m_boardPieces.push_back(piece);
        else
            m_level.unplaced[size_t(cell.unplaced)].created = piece;
        m_pieces[size_t(piece)].onPath = true;
        cell.piece = piece;
    }
    for (ExplicitPiece& e : m_level.explicitPieces) {
        const int piece = CreatePiece(e.piece, true);
        m_boardPieces.push_back(piece);
        m_pieces[size_t(piece)].fixed = true;
        e.created = piece;
    }
    // With a total of 20, 3 explicit pieces and a path of 7 cells, 10 fillers are made.
    const int count =
        std::max(0, m_level.overallCount - int(m_level.explicitPieces.size()) - int(m_path.size()));
    if (count > 0)
        for (const char* name : kFillerTypes)
            if (m_types.find(name) == m_types.end())
                LogWarning("CIRCUIT",
                           Format("Electrical circuit %s: no piece type %s: its fillers carry no current",
                                  m_name, name));
    for (int i = 0; i < count; ++i) {
        const int piece = CreatePiece(PickFillerType(random), true);
        m_boardPieces.push_back(piece);
        m_fillers.push_back(piece);
    }
}

// Sets the piece's cell and the grid's entry together, as the two must agree. The old cell is not
// emptied and the centre is not moved; TakePiece and PutOnCell empty the old cell before a piece
// gets a new one.
void ElectricalCircuitModel::PutOnGrid(int piece, int x, int y)
{
    Piece& p = m_pieces[size_t(piece)];
    p.column = x;
    p.row = y;
    m_grid[size_t(x)][size_t(y)] = piece;
}

// Draws until a cell qualifies, so at least one must. The limits in SetLevel see to that: with 25
// pieces, two of them from the inventory, 23 board pieces share the 23 cells that are not kept
// free.
void ElectricalCircuitModel::DrawFreeCell(MersenneTwister& random, int& x, int& y, bool avoidUnplaced)
{
    do {
        x = RandomBelow(random, kSize);
        y = RandomBelow(random, kSize);
    } while (m_grid[size_t(x)][size_t(y)] != kNoPiece || (avoidUnplaced && IsUnplacedPathCell(x, y)));
}

// Deals the pieces that Generate has made. The callback gets an index into the level's unplaced
// pieces and says whether the player has brought that one already; if not, the piece waits
// invisibly in the free list.
void ElectricalCircuitModel::LayOut(MersenneTwister& random, const std::function<bool(size_t)>& brought)
{
    m_freeList.clear();
    m_boardList.clear();
    for (Piece& p : m_pieces)
        p.column = p.row = -1;
    for (auto& column : m_grid)
        column.fill(kNoPiece);
    ClearHand();
    if (m_status != Status::NotStarted)
        m_status = Status::Running;
    m_completed = false;

    for (const PathCell& cell : m_path) {
        if (cell.unplaced < 0) {
            m_boardList.push_back(cell.piece);
        } else {
            m_freeList.push_back(cell.piece);
            m_pieces[size_t(cell.piece)].visible = brought(size_t(cell.unplaced));
        }
    }
    for (const ExplicitPiece& e : m_level.explicitPieces)
        m_boardList.push_back(e.created);
    for (int filler : m_fillers)
        m_boardList.push_back(filler);

    // Explicit pieces come first, since their cells are given. The path's pieces follow and the
    // fillers come last, so that a random draw cannot take a cell one of the earlier groups needs.
    for (const ExplicitPiece& e : m_level.explicitPieces) {
        Piece& p = m_pieces[size_t(e.created)];
        p.centre = GetCellCentre(e.column, e.row);
        PutOnGrid(e.created, e.column, e.row);
        p.turn = e.rotation;
    }
    for (const PathCell& cell : m_path) {
        if (cell.unplaced >= 0)
            continue;
        int x = cell.column, y = cell.row;
        if (!m_level.pathOnPlace)
            DrawFreeCell(random, x, y, false);
        Piece& p = m_pieces[size_t(cell.piece)];
        p.centre = GetCellCentre(x, y);
        PutOnGrid(cell.piece, x, y);
        if (m_level.pathRotated)
            p.turn = RandomBelow(random, 4);
    }
    for (int piece : m_boardPieces) {
        Piece& p = m_pieces[size_t(piece)];
        // Explicit and path pieces already have their cells from the loops above, so just the
        // fillers remain.
        if (p.fixed || p.onPath)
            continue;
        int x = 0, y = 0;
        DrawFreeCell(random, x, y, m_level.emptyFieldsForInventory);
        p.centre = GetCellCentre(x, y);
        PutOnGrid(piece, x, y);
        p.turn = RandomBelow(random, 4);
    }
}

// Hides the inventory pieces and returns the indices of those that were visible, so the caller
// knows which items to hand back. They also get a random place and their starting turn.
std::vector<size_t> ElectricalCircuitModel::ReturnUnplacedPieces(MersenneTwister& random)
{
    std::vector<size_t> returned;
    for (size_t i = 0; i < m_level.unplaced.size(); ++i) {
        // The place is drawn before the check below, so the number of random draws depends on the
        // level alone and not on which pieces exist.
        const int x = kReturnX + RandomBelow(random, kReturnSpanX);
        const int y = kReturnY + RandomBelow(random, kReturnSpanY);
        const UnplacedPiece& u = m_level.unplaced[i];
        if (u.created == kNoPiece)
            continue;
        Piece& p = m_pieces[size_t(u.created)];
        p.centre = TVec2(float(x), float(y));
        p.turn = u.rotation;
        if (p.visible) {
            p.visible = false;
            returned.push_back(i);
        }
    }
    return returned;
}

int ElectricalCircuitModel::FirstVisiblePiece() const
{
    for (size_t i = 0; i < m_pieces.size(); ++i)
        if (m_pieces[i].visible)
            return int(i);
    return kNoPiece;
}

// Traces both colours from the left edge, row by row, after clearing the lit flags of the pieces
// on the grid. Once a colour has reached the right edge, the remaining rows are not traced for it.
// The board is complete when green got through and red did not.
ElectricalCircuitModel::Evaluation ElectricalCircuitModel::Evaluate(bool allowShortCircuit)
{
    for (const auto& column : m_grid)
        for (int piece : column)
            if (piece != kNoPiece) {
                for (Wire& w : m_pieces[size_t(piece)].green)
                    w.lit = false;
                for (Wire& w : m_pieces[size_t(piece)].red)
                    w.lit = false;
            }
    m_bulbs = Bulbs();
    // Cleared once for all the rows: a way one row has already followed without success need not
    // be followed again from another.
    for (auto& colour : m_traced)
        colour.fill(false);
    Evaluation result;
    for (int y = 0; y < kSize; ++y) {
        if (m_grid[0][size_t(y)] == kNoPiece)
            continue;
        if (!result.greenReached)
            result.greenReached = TraceCurrent(true, kLeft, 0, y, allowShortCircuit, result.shortCircuit);
        if (!result.redReached)
            result.redReached = TraceCurrent(false, kLeft, 0, y, allowShortCircuit, result.shortCircuit);
    }
    result.complete = result.greenReached && !result.redReached;
    return result;
}

// Follows one colour into the cell at (x, y) through side entry and returns whether it leaves the
// board on the right. It lights the wires it passes, including those of dead ends. Running off the
// other edges or into an empty cell ends the trace.
bool ElectricalCircuitModel::TraceCurrent(bool green, int entry, int x, int y, bool allowShortCircuit,
                                          bool& shorted)
{
    if (x < 0 || y < 0)
        return false;
    // One column past the board means the current has left through the right edge. For red this
    // sets off the short circuit if the caller allows it.
    if (x == kSize) {
        if (!green && allowShortCircuit) {
            StartShortCircuit();
            shorted = true;
        }
        return true;
    }
    if (y == kSize)
        return false;
    const int piece = m_grid[size_t(x)][size_t(y)];
    if (piece == kNoPiece)
        return false;
    // A loop of wires would lead back here: what a second visit would light
    // and reach, the first one has.
    bool& traced = m_traced[green ? 0 : 1][size_t((x * kSize + y) * 4 + entry)];
    if (traced)
        return false;
    traced = true;
    Piece& p = m_pieces[size_t(piece)];
    std::vector<Wire>& wires = green ? p.green : p.red;
    bool result = false;
    for (size_t i = 0; i < wires.size(); ++i) {
        // The wire's ends are stored for an unturned piece; adding the quarter turns gives the
        // sides they touch now.
        const int a = (wires[i].from + p.turn) & 3;
        const int b = (wires[i].to + p.turn) & 3;
        int exit = -1;
        if (a == entry)
            exit = b;
        else if (b == entry)
            exit = a;
        if (exit >= 0) {
            wires[i].lit = true;
            // Further wires from this side are still lit after a success, but no longer followed.
            if (!result) {
                int nx = x, ny = y;
                GetNeighbourCell(exit, nx, ny);
                result = TraceCurrent(green, (exit - 2) & 3, nx, ny, allowShortCircuit, shorted);
            }
        }
        // The left bulbs belong to the rows where the current enters the board, so they are set
        // just for cells of column 0 entered from the left.
        if (x == 0 && entry == kLeft) {
            bool& bulb = green ? m_bulbs.leftGreen[size_t(y)] : m_bulbs.leftRed[size_t(y)];
            if (!bulb)
                bulb = wires[i].lit;
        }
    }
    return result;
}

// Turns the bulbs on both sides red and ends the game. The status goes back to running with the
// next ClearBoard or LayOut.
void ElectricalCircuitModel::StartShortCircuit()
{
    for (int y = 0; y < kSize; ++y) {
        m_bulbs.leftGreen[size_t(y)] = false;
        m_bulbs.leftRed[size_t(y)] = true;
        m_bulbs.rightGreen[size_t(y)] = false;
        m_bulbs.rightRed[size_t(y)] = true;
    }
    m_status = Status::Ended;
}

void ElectricalCircuitModel::LightSuccessBulbs()
{
    for (int y = 0; y < kSize; ++y) {
        m_bulbs.leftGreen[size_t(y)] = true;
        m_bulbs.leftRed[size_t(y)] = false;
        m_bulbs.rightGreen[size_t(y)] = true;
        m_bulbs.rightRed[size_t(y)] = false;
    }
}

// Clears everything that is not part of the path off the grid, then lays each path piece on its
// own cell with the turn found during generation. The clearing has to come first, or it could
// empty cells the solution has just filled.
void ElectricalCircuitModel::LaySolution()
{
    // The hand and a turn end: the solution stays where it is laid.
    LetGoToFreeList();
    m_turning = kNoPiece;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& p = m_pieces[i];
        for (Wire& w : p.green)
            w.lit = false;
        for (Wire& w : p.red)
            w.lit = false;
        const bool onPathCell =
            std::any_of(m_path.begin(), m_path.end(), [&](const PathCell& c) { return c.piece == int(i); });
        if (onPathCell)
            continue;
        // The cell is emptied if it still names this piece, so another piece's entry is left
        // alone.
        if (p.OnGrid() && m_grid[size_t(p.column)][size_t(p.row)] == int(i))
            m_grid[size_t(p.column)][size_t(p.row)] = kNoPiece;
        Remove(m_boardList, int(i));
        m_freeList.push_back(int(i));
    }
    const float size = float(m_squareSize);
    for (const PathCell& cell : m_path) {
        Piece& p = m_pieces[size_t(cell.piece)];
        p.centre = TVec2(float(cell.column) * size + float(m_offsetX) + size * 0.5f,
                         float(cell.row) * size + float(m_offsetY) + size * 0.5f);
        PutOnGrid(cell.piece, cell.column, cell.row);
        p.turn = cell.solutionTurn;
    }
}

void ElectricalCircuitModel::RemoveFromLists(int piece)
{
    Remove(m_freeList, piece);
    Remove(m_boardList, piece);
}

// Evaluate resets just the pieces on the grid, so a piece that has left it would keep its light
// without this.
void ElectricalCircuitModel::ClearLit(int piece)
{
    Piece& p = m_pieces[size_t(piece)];
    for (Wire& w : p.green)
        w.lit = false;
    for (Wire& w : p.red)
        w.lit = false;
}

// Takes the piece out of both lists and off its cell. Its centre stays unchanged, which lets a
// board piece find its way back later.
void ElectricalCircuitModel::TakePiece(int piece, const TPoint& point)
{
    RemoveFromLists(piece);
    m_held = piece;
    Piece& p = m_pieces[size_t(piece)];
    // MoveHeld adds this offset again, so the piece does not jump to the pointer: a centre at 300
    // pressed at 290 gives 10, and a move to 400 puts the centre at 410.
    m_grabOffset = TPoint(int32_t(p.centre.x) - point.x, int32_t(p.centre.y) - point.y);
    if (p.OnGrid()) {
        m_grid[size_t(p.column)][size_t(p.row)] = kNoPiece;
        p.column = p.row = -1;
    }
}

// Finds the cell under a point and leaves column and row untouched if there is none. With an
// offset of 100 and squares of 69, half is 34 and the first column covers 100 to 168, the next 169
// to 237. With an even size neighbours share a border pixel, which goes to the lower index.
bool ElectricalCircuitModel::FindCell(const TPoint& point, int& column, int& row) const
{
    const int half = m_squareSize / 2;
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            const int cx = m_offsetX + half + i * m_squareSize;
            const int cy = m_offsetY + half + j * m_squareSize;
            if (std::abs(point.x - cx) <= half && std::abs(point.y - cy) <= half) {
                column = i;
                row = j;
                return true;
            }
        }
    return false;
}

// Tries to lay a piece on the cell under the point. Off the board, a drop lets the held piece go
// into the free list, while without drop nothing changes. A cell held by a board piece refuses and
// also changes nothing, so the caller still has the piece where it was.
ElectricalCircuitModel::Placement ElectricalCircuitModel::PlacePiece(int piece, const TPoint& point,
                                                                     bool drop)
{
    int i = 0, j = 0;
    if (!FindCell(point, i, j)) {
        if (!drop)
            return Placement::NoCell;
        LetGoToFreeList();
        return Placement::Outside;
    }
    const int occupant = m_grid[size_t(i)][size_t(j)];
    bool swapped = false;
    if (occupant != kNoPiece) {
        if (m_pieces[size_t(occupant)].boardPiece)
            return Placement::Refused;
        // The two inventory pieces change places: the one on the cell comes
        // into the hand (a hand holding another piece lets that one go).
        Remove(m_boardList, occupant);
        if (m_held != kNoPiece && m_held != piece)
            LetGoToFreeList();
        Piece& o = m_pieces[size_t(occupant)];
        o.column = o.row = -1;
        m_held = occupant;
        swapped = true;
    }
    Piece& p = m_pieces[size_t(piece)];
    PutOnGrid(piece, i, j);
    // A board piece is not moved by MoveHeld and so already has its cell's centre; an inventory
    // piece has to be snapped to it.
    if (!p.boardPiece) {
        const int half = m_squareSize / 2;
        p.centre =
            TVec2(float(m_offsetX + half + i * m_squareSize), float(m_offsetY + half + j * m_squareSize));
    }
    Remove(m_freeList, piece);
    m_boardList.push_back(piece);
    // After a swap the hand already holds the other piece and must not be emptied. A piece that
    // has just finished turning is not in the hand at all.
    if (!swapped && m_held == piece)
        m_held = kNoPiece;
    return swapped ? Placement::Swapped : Placement::Placed;
}

// Needs no work on the grid, because TakePiece has already emptied the piece's cell. With an empty
// hand it does nothing.
void ElectricalCircuitModel::LetGoToFreeList()
{
    if (m_held == kNoPiece)
        return;
    m_freeList.push_back(m_held);
    m_held = kNoPiece;
}

// Moves a held inventory piece, keeping its centre between 5 and 1019 across and 5 and 609 down.
// Board pieces do not follow the pointer, and for them, as for an empty hand, the result is false.
bool ElectricalCircuitModel::MoveHeld(const TPoint& point)
{
    if (m_held == kNoPiece || m_pieces[size_t(m_held)].boardPiece)
        return false;
    m_pieces[size_t(m_held)].centre = TVec2(ClampTo(float(point.x + m_grabOffset.x), kHeldLeft, kHeldRight),
                                            ClampTo(float(point.y + m_grabOffset.y), kHeldTop, kHeldBottom));
    return true;
}

// Puts the piece of an inventory item into the hand at the given point and returns its index among
// the level's unplaced pieces, or -1 if no created piece belongs to the item. If several match,
// the first is taken. putBack may be null and is written only when a board piece was in the hand.
int ElectricalCircuitModel::BringUnplacedPiece(const str& item, const TPoint& point, bool* putBack)
{
    for (size_t i = 0; i < m_level.unplaced.size(); ++i) {
        const UnplacedPiece& u = m_level.unplaced[i];
        if (u.item != item || u.created == kNoPiece)
            continue;
        // The hand is free first: a board piece back onto its cell, anything
        // else loose where it lies, so that no piece ends in no list.
        if (m_held != kNoPiece && m_pieces[size_t(m_held)].boardPiece) {
            const Piece& held = m_pieces[size_t(m_held)];
            const Placement back =
                PlacePiece(m_held, TPoint(int32_t(held.centre.x), int32_t(held.centre.y)), false);
            if (putBack != nullptr)
                *putBack = back == Placement::Placed;
        }
        // Does nothing if the board piece went back onto its cell, since PlacePiece has then
        // emptied the hand.
        LetGoToFreeList();
        Piece& p = m_pieces[size_t(u.created)];
        RemoveFromLists(u.created);
        p.centre = TVec2(float(point.x), float(point.y));
        p.turn = u.rotation;
        p.visible = true;
        m_held = u.created;
        return int(i);
    }
    return -1;
}

// Moves the held piece from the hand to the free list for the length of the turn and remembers it
// in m_turning. The turn itself is counted in FinishTurn, and the light goes out because the piece
// is off the grid meanwhile.
void ElectricalCircuitModel::StartTurn()
{
    if (m_held == kNoPiece)
        return;
    m_grabOffset = TPoint(0, 0);
    m_turning = m_held;
    Piece& p = m_pieces[size_t(m_turning)];
    for (Wire& w : p.green)
        w.lit = false;
    for (Wire& w : p.red)
        w.lit = false;
    m_freeList.push_back(m_turning);
    m_held = kNoPiece;
}

// Adds the quarter turn, with 3 going back to 0, and tries to lay the piece. If there is no cell
// or it is refused, the piece simply stays in the free list, where StartTurn put it. Returns the
// piece, or kNoPiece if none was turning.
int ElectricalCircuitModel::FinishTurn()
{
    const int piece = m_turning;
    if (piece == kNoPiece)
        return kNoPiece;
    Piece& p = m_pieces[size_t(piece)];
    p.turn = (p.turn + 1) & 3;
    // A board piece returns to the cell it came from, an inventory piece goes to where the button
    // was released.
    const TPoint at = p.boardPiece ? TPoint(int32_t(p.centre.x), int32_t(p.centre.y)) : m_releasePoint;
    PlacePiece(piece, at, false);
    m_turning = kNoPiece;
    return piece;
}

// Counts presses for the double click: state 1 is a first press, state 2 a second one less than
// 400 ms later. At 399 ms the two pair, at 400 the press counts as a new first one. The unsigned
// difference stays right when the clock wraps round.
void ElectricalCircuitModel::Press(uint32_t now)
{
    if (m_clickState == 1 && now - m_firstPress < kDoubleClickMs) {
        m_secondPress = now;
        m_clickState = 2;
        return;
    }
    // A lingering second press never pairs with the next one.
    m_clickState = 1;
    m_firstPress = now;
}

// The release must also come within 400 ms of the second press. Setting the state to 0 makes one
// double click count once.
bool ElectricalCircuitModel::IsDoubleClickRelease(uint32_t now)
{
    if (m_clickState != 2 || now - m_secondPress >= kDoubleClickMs)
        return false;
    m_clickState = 0;
    return true;
}

// Lays a piece on a given cell with a given turn, wherever it was before. It does not look for an
// occupant, whose grid entry would be overwritten, so the cell should be empty.
void ElectricalCircuitModel::PutOnCell(int piece, int x, int y, int turn)
{
    Piece& p = m_pieces[size_t(piece)];
    RemoveFromLists(piece);
    // The old cell is emptied before PutOnGrid changes column and row, as afterwards it could no
    // longer be found.
    if (p.OnGrid())
        m_grid[size_t(p.column)][size_t(p.row)] = kNoPiece;
    p.turn = turn;
    p.centre = GetCellCentre(x, y);
    PutOnGrid(piece, x, y);
    m_boardList.push_back(piece);
}

// The new piece is on no list and no cell until it is laid, for example with PutOnCell.
int ElectricalCircuitModel::AddPieceForTests(const str& type, bool boardPiece)
{
    return CreatePiece(type, boardPiece);
}

} // namespace zandor_interactive
