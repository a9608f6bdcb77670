/*
 * Builds and checks a pipe puzzle on a grid. `GenerateLevel` lays random pieces from the input
 * towards the output and takes back those that lead nowhere; `CreatePathVisuals` then stores each
 * path piece's solution and turns it at random, and `FillDecoys` fills free cells. `TracePath`
 * follows the pieces as they are turned now and tells whether they join input and output.
 * `m_path`, `m_decoys` and `m_deadEnds` own the pieces, while the grid, `m_all`, `m_pathView` and
 * `m_flow` hold plain pointers to them. A board used before must go through `Clear` ahead of a new
 * `GenerateLevel`, which does not empty the grid.
 */
#include "game/minigames_board/pipe_board.h"

#include "game/core/fatal_error.h"

#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

namespace {

// `size` is the side of the piece in cells. `rotationBase` is the shown rotation at which the
// piece is entered from the top, so entry side and picture can be worked out from each other.
struct KindTraits
{
    int size;
    int rotationBase;
    // Added to the entry side, modulo 4.
    int exitTurn;
};

// Routes as written for a top entry; other entries turn with the side.
constexpr KindTraits kKinds[PipeKind::Count] = {
    {2, 3, -1}, // BigJCorner: top of the top-right square to the left of the bottom-left one
    {2, 0, 1},  // BigLCorner: top of the top-left square to the right of the bottom-right one
    {2, 1, 2},  // ZCurve: top-right square's top to bottom-left square's bottom
    {2, 0, 2},  // SCurve: top-left square's top to bottom-right square's bottom
    {1, 3, -1}, // SmallJCorner: top to left
    {1, 0, 1},  // SmallLCorner: top to right
    {1, 1, 2},  // Straight
};

// Out-of-range kinds are clamped: -1 reads as BigJCorner and 9 as Straight.
const KindTraits& TraitsOf(int kind)
{
    return kKinds[std::clamp(kind, 0, PipeKind::Count - 1)];
}

constexpr int kHalfCell = kPipeCellSize / 2;

} // namespace

// Turns an offset given for a top entry clockwise by as many quarter turns as the side stands for,
// with y growing downwards. For Right, (0, -1) becomes (1, 0): up turns into right.
PipeCell RotateOffset(int side, int dx, int dy)
{
    switch (side) {
    case PipeSide::Top:
        return {dx, dy};
    case PipeSide::Right:
        return {-dy, dx};
    case PipeSide::Bottom:
        return {-dx, -dy};
    case PipeSide::Left:
        return {dy, -dx};
    default:
        FatalError("Unknown orientation");
    }
}

// The result may lie outside the grid, so callers check it or look it up through `At`. Above (2,
// 3) is (2, 2).
PipeCell NeighbourCell(int x, int y, int side)
{
    switch (side) {
    case PipeSide::Top:
        return {x, y - 1};
    case PipeSide::Right:
        return {x + 1, y};
    case PipeSide::Bottom:
        return {x, y + 1};
    case PipeSide::Left:
        return {x - 1, y};
    default:
        FatalError("Unknown direction");
    }
}

void PipePiece::SetKind(int pieceKind)
{
    kind = pieceKind;
    size = TraitsOf(pieceKind).size;
    rotationBase = TraitsOf(pieceKind).rotationBase;
}

// Needs the kind set first, as the size decides whether squares are worked out. A 2x2 piece is
// placed by its centre, which lies half a cell off the cell centres, so rounding down and up gives
// its two columns and rows. A centre 1.5 cells right and 2.5 down covers columns 1 and 2, rows 2
// and 3. The squares run clockwise from the bottom right: (2,3), (1,3), (1,2), (2,2).
void PipePiece::SetPosition(int x, int y, int originX, int originY)
{
    px = x;
    py = y;
    if (size != 2)
        return;
    const float fx = float(x - originX) * (1.0f / float(kPipeCellSize));
    const float fy = float(y - originY) * (1.0f / float(kPipeCellSize));
    const int lx = int(std::floor(fx));
    const int hx = int(std::ceil(fx));
    const int ly = int(std::floor(fy));
    const int hy = int(std::ceil(fy));
    squares[0] = {hx, hy};
    squares[1] = {lx, hy};
    squares[2] = {lx, ly};
    squares[3] = {hx, ly};
}

int PipePiece::SquareIndex(int x, int y) const
{
    for (int i = 0; i < 4; ++i)
        if (squares[i].x == x && squares[i].y == y)
            return i;
    FatalError("Square not found");
}

// For a 2x2 piece the squares must be set already and include the given cell, otherwise the lookup
// is fatal. Its exit is two steps round the square, the diagonally opposite one: entering at index
// 2, top left, it leaves at index 0, bottom right.
void PipePiece::SetEntry(int x, int y, int side)
{
    entry = {x, y};
    entrySide = side;
    exitSide = WrapSide(side + TraitsOf(kind).exitTurn);
    exit = size == 2 ? squares[(SquareIndex(x, y) + 2) % 4] : entry;
}

// Derives the entry from the shown rotation. The entry square moves round the block by as many
// steps as the entry side turns. A BigLCorner entered at the top of its top-left square, index 2,
// and turned once is entered from the right at index 3, the top-right square. `SetEntry` then
// works out the exit.
void PipePiece::SyncFromRotation()
{
    const int side = WrapSide(shownRotation - rotationBase);
    if (size != 2) {
        SetEntry(entry.x, entry.y, side);
        return;
    }
    const PipeCell square = squares[WrapSide(SquareIndex(entry.x, entry.y) + side - entrySide)];
    SetEntry(square.x, square.y, side);
}

// Takes an entry side, not a rotation; the piece's base makes up the difference.
void PipePiece::ShowRotation(int side)
{
    SetShownRotation(RotationFor(side));
}

void PipePiece::Rotate()
{
    SetShownRotation(shownRotation + 1);
    settled = false;
}

// Entry and exit are renewed with each change, because `TracePath` reads those and not the
// rotation.
void PipePiece::SetShownRotation(int rotation)
{
    shownRotation = WrapSide(rotation);
    SyncFromRotation();
}

bool PipePiece::Covers(int x, int y) const
{
    if (size != 2)
        return entry.x == x && entry.y == y;
    for (const PipeCell& square : squares)
        if (square.x == x && square.y == y)
            return true;
    return false;
}

PipeBoard::PipeBoard(QL50::MersenneTwister& random, RotationSource scramble)
    : m_random(random), m_scramble(std::move(scramble))
{
}

// The pictures are dropped while the pieces still exist, in the reverse of the order they were
// added. After that the owning lists are emptied, and the grid is reset so that no cell points to
// a deleted piece.
void PipeBoard::Clear(const std::function<void(PipePiece&)>& dropPicture)
{
    m_flow.clear();
    if (dropPicture)
        for (auto it = m_all.rbegin(); it != m_all.rend(); ++it)
            dropPicture(**it);
    m_all.clear();
    m_pathView.clear();
    m_path.clear();
    m_decoys.clear();
    m_deadEnds.clear();
    m_deadEndKeys.clear();
    std::fill(std::begin(m_grid), std::end(m_grid), nullptr);
}

// Scales a 32-bit draw by 2^32. The division is done in double, but the largest draws round to
// exactly 1.0 as a float.
float PipeBoard::Draw()
{
    return float(double(m_random.Next()) / 4294967296.0);
}

// Picks the first kind whose bound lies above the draw, so the thresholds are running totals. With
// bounds 0.1, 0.3 and so on, 0.2 gives kind 1. A draw at or above all six bounds, 1.0 included,
// gives Straight.
int PipeBoard::KindForDraw(float r) const
{
    for (int kind = 0; kind < 6; ++kind)
        if (m_level.thresholds[kind] > r)
            return kind;
    return PipeKind::Straight;
}

PipeCell PipeBoard::PixelToCell(int px, int py) const
{
    // Left of or above the first centre lies outside, never in cell 0.
    const auto axis = [](int p, int origin) {
        // Subtracts in 64 bits so that far-apart values cannot overflow.
        const int64_t d = int64_t(p) - int64_t(origin);
        return d < 0 ? -1 : int(d / kPipeCellSize);
    };
    return {axis(px, m_level.startX), axis(py, m_level.startY)};
}

bool PipeBoard::IsInsideGrid(int x, int y) const
{
    return x >= 0 && x < m_level.gridWidth && y >= 0 && y < m_level.gridHeight;
}

PipeCell PipeBoard::CellCentre(int x, int y) const
{
    return {m_level.startX + kPipeCellSize * x, m_level.startY + kPipeCellSize * y};
}

// A cell outside the grid gives null just as an empty one does, so a caller that must tell them
// apart asks `IsInsideGrid` first. Cells are stored column by column.
PipePiece* PipeBoard::At(int x, int y) const
{
    return IsInsideGrid(x, y) ? m_grid[x * kPipeMostRows + y] : nullptr;
}

// Passing null as the occupant frees the cells again. Squares outside the grid are skipped.
void PipeBoard::Occupy(PipePiece& piece, PipePiece* occupant)
{
    if (piece.size != 2) {
        if (IsInsideGrid(piece.entry.x, piece.entry.y))
            m_grid[piece.entry.x * kPipeMostRows + piece.entry.y] = occupant;
        return;
    }
    for (const PipeCell& square : piece.squares)
        if (IsInsideGrid(square.x, square.y))
            m_grid[square.x * kPipeMostRows + square.y] = occupant;
}

bool PipeBoard::IsBlockFree(int px, int py) const
{
    const int corners[4][2] = {
        {-kHalfCell, -kHalfCell}, {-kHalfCell, kHalfCell}, {kHalfCell, kHalfCell}, {kHalfCell, -kHalfCell}};
    for (const auto& corner : corners) {
        // The block's centre is half a cell off, so each corner lands exactly on a cell centre,
        // and `PixelToCell` counts a cell from its centre onwards. A centre at 1.5 cells gives
        // corners at 1 and 2, the two columns the block covers.
        const PipeCell cell = PixelToCell(px + corner[0], py + corner[1]);
        if (!IsInsideGrid(cell.x, cell.y) || At(cell.x, cell.y) != nullptr)
            return false;
    }
    return true;
}

uint64_t PipeBoard::DeadEndKey(const PipePiece& piece)
{
    // Centres of one board lie a few hundred pixels apart: 29 bits of each
    // tell them apart.
    constexpr uint64_t kMask = (uint64_t(1) << 29) - 1;
    // Kind takes bits 0 to 2, the entry side bits 3 and 4, x bits 5 to 33 and y bits 34 to 62, so
    // the fields do not overlap.
    return uint64_t(piece.kind & 7) | (uint64_t(piece.entrySide & 3) << 3) |
           ((uint64_t(uint32_t(piece.px)) & kMask) << 5) | ((uint64_t(uint32_t(piece.py)) & kMask) << 34);
}

bool PipeBoard::IsDeadEnd(const PipePiece& piece) const
{
    return m_deadEndKeys.count(DeadEndKey(piece)) != 0;
}

// Returns null when a 2x2 block does not fit. A single-cell piece is not checked, so the caller
// must make sure the cell is free. The piece is not yet in the grid or in any list.
std::unique_ptr<PipePiece> PipeBoard::MakePiece(int kind, PipeCell cell, int side) const
{
    const PipeCell centre = CellCentre(cell.x, cell.y);
    auto piece = std::make_unique<PipePiece>();
    piece->SetKind(kind);
    if (piece->size == 2) {
        // The block lies so that the cell is the square the route enters.
        const int dx = kind == PipeKind::BigJCorner || kind == PipeKind::ZCurve ? -kHalfCell : kHalfCell;
        // The offset leads from the entered cell to the block's centre. A BigLCorner entered from
        // the top has its centre half a cell right and down, making the cell its top-left square;
        // entered from the right the offset turns to left and down, making it the top-right one.
        const PipeCell offset = RotateOffset(side, dx, kHalfCell);
        const int px = centre.x + offset.x;
        const int py = centre.y + offset.y;
        if (!IsBlockFree(px, py))
            return nullptr;
        piece->SetPosition(px, py, m_level.startX, m_level.startY);
    } else {
        piece->SetPosition(centre.x, centre.y, m_level.startX, m_level.startY);
    }
    piece->SetEntry(cell.x, cell.y, side);
    return piece;
}

bool PipeBoard::TryKind(int kind, std::unique_ptr<PipePiece>& made)
{
    std::unique_ptr<PipePiece> piece = MakePiece(kind, m_cursor, m_cursorSide);
    if (!piece || IsDeadEnd(*piece))
        return false;
    made = std::move(piece);
    return true;
}

// Places one given piece with no random choice, and gives null if the cell is taken, outside, or
// the block has no room. The piece is kept with the decoys and shown unscrambled, facing the given
// side.
PipePiece* PipeBoard::LayPiece(int kind, int x, int y, int side)
{
    if (!IsInsideGrid(x, y) || At(x, y) != nullptr)
        return nullptr;
    std::unique_ptr<PipePiece> piece = MakePiece(kind, {x, y}, side);
    if (!piece)
        return nullptr;
    PipePiece& laid = *piece;
    Occupy(laid, &laid);
    m_decoys.push_back(std::move(piece));
    m_all.push_back(&laid);
    laid.ShowRotation(side);
    return &laid;
}

PipePiece* PipeBoard::PlaceNextPiece()
{
    // An earlier piece may have led off the board or into another piece. Null then tells
    // `GenerateLevel` to take that piece back.
    if (!IsInsideGrid(m_cursor.x, m_cursor.y) || At(m_cursor.x, m_cursor.y) != nullptr)
        return nullptr;
    bool tried[PipeKind::Count] = {};
    int triedCount = 0;
    int candidate = KindForDraw(Draw());
    std::unique_ptr<PipePiece> made;
    for (;;) {
        // One draw picks the first candidate; refused kinds are followed by the next lower one,
        // wrapping from 0 to Straight. Starting at 4 the order is 4, 3, 2, 1, 0, 6, 5. Once all
        // seven are refused the walk lands on a tried kind and gives up.
        while (tried[candidate]) {
            if (triedCount == PipeKind::Count)
                return nullptr;
            candidate = candidate == 0 ? PipeKind::Straight : candidate - 1;
        }
        if (TryKind(candidate, made))
            break;
        tried[candidate] = true;
        ++triedCount;
    }
    PipePiece& piece = *made;
    Occupy(piece, &piece);
    m_pathView.push_back(&piece);
    m_path.push_back(std::move(made));
    m_cursor = NeighbourCell(piece.exit.x, piece.exit.y, piece.exitSide);
    // Leaving through one side means arriving at the opposite side of the next cell: out at the
    // right, 1, is in at the left, 3.
    m_cursorSide = WrapSide(piece.exitSide + 2);
    return &piece;
}

// Needs a path that is not empty. The cursor returns to where the piece was entered, and its cells
// are freed. The placement stays barred until the next `GenerateLevel`, even if the path later
// reaches that cell another way, so no placement is taken back twice and the search must end.
void PipeBoard::Backtrack()
{
    std::unique_ptr<PipePiece> piece = std::move(m_path.back());
    m_path.pop_back();
    m_pathView.pop_back();
    m_cursor = piece->entry;
    m_cursorSide = piece->entrySide;
    Occupy(*piece, nullptr);
    m_deadEndKeys.insert(DeadEndKey(*piece));
    m_deadEnds.push_back(std::move(piece));
}

bool PipeBoard::GenerateLevel()
{
    m_path.clear();
    m_pathView.clear();
    m_deadEnds.clear();
    m_deadEndKeys.clear();
    m_cursor = m_level.input;
    m_cursorSide = m_level.inputSide;
    // The output is the cell the last piece leads into, not one it covers. The test comes after
    // the first placement, so a path has at least one piece.
    do {
        while (PlaceNextPiece() == nullptr) {
            // The first step failed with every kind: nothing is left to
            // take back, and no path reaches the output.
            if (m_path.empty())
                return false;
            Backtrack();
        }
    } while (m_cursor != m_level.output);
    return true;
}

void PipeBoard::AddPicture(PipePiece& piece, const VisualHook& visual)
{
    if (visual)
        visual(piece);
    // Shows the piece as it was laid, turned to its entry side. The hook has run by then, so the
    // picture exists before the rotation is set.
    piece.ShowRotation(piece.entrySide);
    m_all.push_back(&piece);
}

void PipeBoard::CreatePathVisuals(const VisualHook& visual)
{
    for (PipePiece* piece : m_pathView) {
        AddPicture(*piece, visual);
        // Stored before scrambling, which overwrites the shown rotation along with entry and exit.
        piece->solutionRotation = piece->shownRotation;
        Scramble(*piece);
    }
}

void PipeBoard::Scramble(PipePiece& piece)
{
    // Without a source the piece goes to rotation 0, which need not be its solution.
    piece.SetShownRotation(m_scramble ? m_scramble() : 0);
}

void PipeBoard::FillDecoys(const VisualHook& visual)
{
    // The difficulty is the largest number of decoys; cells are filled row by row from the top
    // until it is used up.
    int left = m_level.difficulty;
    const float* bound = m_level.thresholds;
    for (int y = 0; y < m_level.gridHeight; ++y) {
        for (int x = 0; x < m_level.gridWidth; ++x) {
            // Drawn before the cell is checked, so occupied cells use up a draw too. Moving this
            // below the check would change the layout that a given random state produces.
            const float r = Draw();
            if (At(x, y) != nullptr)
                continue;
            if (left <= 0)
                return;
            const PipeCell centre = CellCentre(x, y);
            auto piece = std::make_unique<PipePiece>();
            // A 2x2 decoy reaches right and down from the current cell, so it needs three more
            // free cells and cannot start in the last column or row.
            const bool big = x < m_level.gridWidth - 1 && y < m_level.gridHeight - 1 &&
                             At(x + 1, y) == nullptr && At(x, y + 1) == nullptr &&
                             At(x + 1, y + 1) == nullptr && r < bound[PipeKind::SCurve];
            if (big) {
                const int kind = r < bound[PipeKind::BigJCorner]   ? PipeKind::BigJCorner
                                 : r < bound[PipeKind::BigLCorner] ? PipeKind::BigLCorner
                                 : r < bound[PipeKind::ZCurve]     ? PipeKind::ZCurve
                                                                   : PipeKind::SCurve;
                piece->SetKind(kind);
                piece->SetPosition(centre.x + kHalfCell, centre.y + kHalfCell, m_level.startX,
                                   m_level.startY);
                // These two kinds are entered through the top-right square, which is one column
                // further right.
                const bool fromRight = kind == PipeKind::BigJCorner || kind == PipeKind::ZCurve;
                piece->SetEntry(fromRight ? x + 1 : x, y, PipeSide::Top);
            } else {
                // With rising bounds, a draw meant for a big piece that found no room is also
                // below the SmallJCorner bound and becomes that kind.
                piece->SetKind(r < bound[PipeKind::SmallJCorner]   ? PipeKind::SmallJCorner
                               : r < bound[PipeKind::SmallLCorner] ? PipeKind::SmallLCorner
                                                                   : PipeKind::Straight);
                piece->SetPosition(centre.x, centre.y, m_level.startX, m_level.startY);
                // Gives a side from 0 to 3; 0.8 becomes 3.2 and is cut to 3.
                piece->SetEntry(x, y, int(4.0 * m_random.NextDouble53()));
            }
            PipePiece& laid = *piece;
            Occupy(laid, &laid);
            m_decoys.push_back(std::move(piece));
            AddPicture(laid, visual);
            // A 2x2 decoy keeps the rotation it was laid with.
            if (!big)
                Scramble(laid);
            --left;
        }
    }
}

// Leaves in `m_flow` the pieces passed, in order, even when the trace fails, so the caller can see
// how far the flow gets. An empty cell and a step off the board both end it.
bool PipeBoard::TracePath()
{
    m_flow.clear();
    PipeCell cell = m_level.input;
    int arrival = m_level.inputSide;
    for (;;) {
        if (cell == m_level.output)
            return true;
        PipePiece* piece = At(cell.x, cell.y);
        if (piece == nullptr)
            return false;
        // Turned pieces can close a ring back into the inlet: a piece met
        // twice ends the trace.
        if (std::find(m_flow.begin(), m_flow.end(), piece) != m_flow.end())
            return false;
        int leaving = 0;
        // A pipe may be passed in either direction, so the arrival is compared with the entry
        // first and then with the exit, and the trace goes on from the other end. Both the cell
        // and the side must match; a piece turned the wrong way stops the flow.
        if (piece->entry == cell && piece->entrySide == arrival) {
            cell = NeighbourCell(piece->exit.x, piece->exit.y, piece->exitSide);
            leaving = piece->exitSide;
        } else if (piece->exit == cell && piece->exitSide == arrival) {
            cell = NeighbourCell(piece->entry.x, piece->entry.y, piece->entrySide);
            leaving = piece->entrySide;
        } else {
            return false;
        }
        arrival = WrapSide(leaving + 2);
        m_flow.push_back(piece);
    }
}

} // namespace zandor_interactive
