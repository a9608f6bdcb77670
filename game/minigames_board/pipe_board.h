#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

class KeyedAnimation;
class VisualItemSet;

// The four sides of a cell. One more, modulo 4, is a quarter turn
// clockwise; two more is the opposite side. Water entering through the top
// flows downwards, screen y growing down.
struct PipeSide
{
    enum : int
    {
        Top = 0,
        Right = 1,
        Bottom = 2,
        Left = 3,
    };
};

// The seven piece kinds, in the order the cumulative thresholds pick them.
struct PipeKind
{
    enum : int
    {
        BigJCorner = 0,
        BigLCorner = 1,
        ZCurve = 2,
        SCurve = 3,
        SmallJCorner = 4,
        SmallLCorner = 5,
        Straight = 6,
        Count = 7,
    };
};

struct PipeCell
{
    int x = 0;
    int y = 0;
    bool operator==(const PipeCell& other) const { return x == other.x && y == other.y; }
    bool operator!=(const PipeCell& other) const { return !(*this == other); }
};

// Cells are square, this many pixels a side.
constexpr int kPipeCellSize = 48;
// The largest board the grid holds.
constexpr int kPipeMostColumns = 14;
constexpr int kPipeMostRows = 10;

// An offset written for a top entry, turned into the frame of another entry
// side. Fatal "Unknown orientation" for a side outside 0..3.
PipeCell RotateOffset(int side, int dx, int dy);
// The cell across the side. Fatal "Unknown direction" for a side outside
// 0..3.
PipeCell NeighbourCell(int x, int y, int side);
// 0..3 for any whole number, negative ones too.
inline int WrapSide(int side)
{
    return ((side % 4) + 4) % 4;
}

// One pipe piece: its kind, its place, the route the water takes through it
// and the rotation it shows. A 2x2 piece covers four squares, listed
// bottom-right, bottom-left, top-left, top-right (each the one before turned
// a quarter clockwise about the centre); its route enters one square and
// leaves the square diagonally opposite.
struct PipePiece
{
    int kind = PipeKind::Straight;
    int px = 512;
    int py = 512;
    PipeCell entry;
    int entrySide = 0;
    PipeCell exit;
    int exitSide = 0;
    PipeCell squares[4];
    int shownRotation = 0;
    int solutionRotation = 0;
    int rotationBase = 0;
    int size = 1;
    // False while the rotation animation runs.
    bool settled = true;
    // The picture: the surface's cloned set (the item manager owns it) and
    // the turning animation the set runs; the water in its pipe, a cloned
    // set of its own that turns with it.
    VisualItemSet* set = nullptr;
    VisualItemSet* water = nullptr;
    std::shared_ptr<KeyedAnimation> rotation;

    void SetKind(int pieceKind);
    // The centre; a 2x2 piece also derives its squares from the grid's
    // origin (the pixel centre of cell (0, 0)).
    void SetPosition(int x, int y, int originX, int originY);
    // Fatal "Square not found" for a cell that is not one of the squares.
    int SquareIndex(int x, int y) const;
    void SetEntry(int x, int y, int side);
    // The route that follows from the shown rotation.
    void SyncFromRotation();
    // The rotation that shows the route entering through the side.
    int RotationFor(int side) const { return WrapSide(rotationBase + side); }
    void ShowRotation(int side);
    // One quarter turn clockwise; the route changes at once.
    void Rotate();
    void SetShownRotation(int rotation);
    bool Covers(int x, int y) const;
};

// The level as the surface's configuration gives it. The thresholds are the
// cumulative upper bounds of a draw in [0, 1) for the first six kinds.
struct PipeLevel
{
    PipeCell input;
    int inputSide = 0;
    PipeCell output;
    int difficulty = 0;
    int startX = 0;
    int startY = 0;
    int gridWidth = 1;
    int gridHeight = 1;
    float thresholds[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.8f};
};

// The board of one pipe puzzle: its geometry, every piece, the laid path,
// the dead ends of the last generation and the grid. Each board keeps its
// own geometry, so puzzles of different sizes never trace on each other's
// grid. Random numbers come from the owner's generator, drawn in the order
// the level is built; the picture of a piece is made through a hook at the
// point of the build where it is drawn, and scrambles take their rotation
// from a source of their own.
class PipeBoard
{
public:
    // Gives a piece its picture and shows its route (ShowRotation of its
    // entry side); may draw from the board's generator.
    using VisualHook = std::function<void(PipePiece&)>;
    // A random rotation 0..3 for a scramble.
    using RotationSource = std::function<int()>;

    PipeBoard(QL50::MersenneTwister& random, RotationSource scramble);
    PipeBoard(const PipeBoard&) = delete;
    PipeBoard& operator=(const PipeBoard&) = delete;

    // Keeps the level; the caller has checked it. Builds nothing.
    void SetLevel(const PipeLevel& level) { m_level = level; }
    const PipeLevel& GetLevel() const { return m_level; }

    // Empties the grid, the path, the flow and the dead ends and deletes
    // every piece; hands each piece with a picture to the hook first.
    void Clear(const std::function<void(PipePiece&)>& dropPicture = nullptr);
    // Lays a path from the input cell to the output cell; false, with the
    // path empty, when no path reaches the output.
    bool GenerateLevel();
    // Pictures for the path, each then keeping its rotation as the solution
    // and scrambled.
    void CreatePathVisuals(const VisualHook& visual);
    // Scatters "difficulty" decoys over the free cells, row by row.
    void FillDecoys(const VisualHook& visual);
    // Follows the water from the input; true when it reaches the output.
    // Stops, not reaching it, at a piece met a second time.
    bool TracePath();
    void Scramble(PipePiece& piece);

    // The kind a draw in [0, 1) asks for.
    int KindForDraw(float r) const;
    PipeCell PixelToCell(int px, int py) const;
    bool IsInsideGrid(int x, int y) const;
    PipeCell CellCentre(int x, int y) const;
    PipePiece* At(int x, int y) const;

    // Every piece with a picture, in creation order.
    const std::vector<PipePiece*>& GetPieces() const { return m_all; }
    const std::vector<PipePiece*>& GetPath() const { return m_pathView; }
    const std::vector<PipePiece*>& GetFlow() const { return m_flow; }
    size_t GetDeadEndCount() const { return m_deadEnds.size(); }

    // One step of the path: the piece laid at the cursor, or null.
    PipePiece* PlaceNextPiece();
    // Lays a piece of the kind entered at the cell through the side, as a
    // path step would, without a picture; null when a 2x2 piece has no
    // room. For boards set up by hand.
    PipePiece* LayPiece(int kind, int x, int y, int side);
    const std::vector<std::unique_ptr<PipePiece>>& GetDeadEnds() const { return m_deadEnds; }

private:
    float Draw();
    bool IsBlockFree(int px, int py) const;
    bool IsDeadEnd(const PipePiece& piece) const;
    std::unique_ptr<PipePiece> MakePiece(int kind, PipeCell cell, int side) const;
    bool TryKind(int kind, std::unique_ptr<PipePiece>& made);
    void Occupy(PipePiece& piece, PipePiece* occupant);
    void Backtrack();
    void AddPicture(PipePiece& piece, const VisualHook& visual);
    static uint64_t DeadEndKey(const PipePiece& piece);

    QL50::MersenneTwister& m_random;
    RotationSource m_scramble;
    PipeLevel m_level;
    PipePiece* m_grid[kPipeMostColumns * kPipeMostRows] = {};
    std::vector<std::unique_ptr<PipePiece>> m_path;
    std::vector<PipePiece*> m_pathView;
    std::vector<std::unique_ptr<PipePiece>> m_decoys;
    std::vector<PipePiece*> m_all;
    std::vector<std::unique_ptr<PipePiece>> m_deadEnds;
    std::unordered_set<uint64_t> m_deadEndKeys;
    std::vector<PipePiece*> m_flow;
    PipeCell m_cursor;
    int m_cursorSide = 0;
};

} // namespace zandor_interactive
