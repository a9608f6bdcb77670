#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

// The rules of the electrical circuit without pictures: a 5 x 5 board over a
// hidden path from the left edge to the right edge, the pieces made for the
// path, the level's explicit pieces and random fillers, the layout of a game,
// the current traced from the left edge and the hand of the player.
//
// Pieces are numbered in creation order (path pieces in path order, explicit
// pieces, fillers); the numbers stay valid until the next generation.
// Direction codes: 0 up, 1 left, 2 down, 3 right; a code is used by its low
// two bits after a piece's turn is added.
class ElectricalCircuitModel
{
public:
    static constexpr int kSize = 5;
    static constexpr int kNoPiece = -1;
    static constexpr int kUp = 0, kLeft = 1, kDown = 2, kRight = 3;
    static constexpr int kNoTurn = 4;
    // Bounds that keep a bad level from searching for ever.
    static constexpr int kMaxAttempts = 1000;

    struct Wire
    {
        int from = 0;
        int to = 0;
        bool lit = false;
    };

    struct PieceType
    {
        std::vector<Wire> green;
        std::vector<Wire> red;
    };

    struct Piece
    {
        QL50::str typeName;
        std::vector<Wire> green;
        std::vector<Wire> red;
        int turn = 0;
        int column = -1;
        int row = -1;
        bool onPath = false;
        bool visible = true;
        bool fixed = false;
        bool boardPiece = true;
        QL50::TVec2 centre;

        bool OnGrid() const { return column >= 0; }
    };

    struct UnplacedPiece
    {
        QL50::str item;
        QL50::str stateSwitch;
        QL50::str piece;
        int rotation = 0;
        int created = kNoPiece;
    };

    struct ExplicitPiece
    {
        int column = 0;
        int row = 0;
        QL50::str piece;
        int rotation = 0;
        int created = kNoPiece;
    };

    struct PathCell
    {
        int piece = kNoPiece;
        int unplaced = -1;
        int column = 0;
        int row = 0;
        QL50::str typeName;
        int solutionTurn = kNoTurn;
        int entry = kNoTurn;
        int exit = 0;
    };

    struct Level
    {
        std::vector<UnplacedPiece> unplaced;
        std::vector<ExplicitPiece> explicitPieces;
        int overallCount = 25;
        float left = 0.0f;
        float right = 0.0f;
        float up = 0.0f;
        float down = 0.0f;
        bool pathOnPlace = false;
        bool pathRotated = true;
        bool emptyFieldsForInventory = false;
    };

    struct Bulbs
    {
        std::array<bool, kSize> leftGreen{};
        std::array<bool, kSize> leftRed{};
        std::array<bool, kSize> rightGreen{};
        std::array<bool, kSize> rightRed{};
    };

    enum class Status
    {
        NotStarted = 0,
        Running = 1,
        Ended = 2,
    };

    // What a placement did.
    enum class Placement
    {
        // No cell under the point and no drop: nothing changed.
        NoCell,
        // A drop outside the board: the piece lies loose where it is.
        Outside,
        // The cell holds a board piece: nothing changed.
        Refused,
        Placed,
        // Placed, and the inventory piece of the cell came into the hand.
        Swapped,
    };

    ElectricalCircuitModel();

    // The surface's name, for the messages of bad levels.
    void SetName(const QL50::str& name) { m_name = name; }
    const QL50::str& GetName() const { return m_name; }

    // Types by name; a later definition of a name rewrites the lists it gives.
    PieceType& DefineType(const QL50::str& name) { return m_types[name]; }
    const std::map<QL50::str, PieceType>& GetTypes() const { return m_types; }
    void SetGeometry(int offsetX, int offsetY, int squareSize);
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    int GetSquareSize() const { return m_squareSize; }
    // Refuses (fatal) levels whose pieces cannot all lie on the board or
    // whose explicit pieces lie off the grid or on one cell.
    void SetLevel(const Level& level);
    const Level& GetLevel() const { return m_level; }
    Level& GetLevelForTests() { return m_level; }

    // On the fixed 69-pixel pitch, whatever the square size.
    QL50::TVec2 GetCellCentre(int x, int y) const;
    static void GetNeighbourCell(int d, int& x, int& y);

    // Generation: weights refused (fatal) unless 0 < left < right < up < 1;
    // attempts of path, fitting and types until one succeeds, at most
    // kMaxAttempts (fatal past it); then the pieces, fillers drawn last.
    void Generate(QL50::MersenneTwister& random);
    // One attempt, for tests: path, unplaced fitting, path types. True when
    // every path cell got a type.
    bool TryAttempt(QL50::MersenneTwister& random);
    // Forgets the board: pieces, path, hand; a running or ended status
    // becomes running.
    void ClearBoard();
    // Draws a path; false when no start row leads to the right edge.
    bool GeneratePath(QL50::MersenneTwister& random);
    // The order in which a path step tries the four directions: cumulative
    // weights, left, right, up, the rest down.
    std::array<int, 4> DrawDirectionOrder(QL50::MersenneTwister& random) const;
    bool AssignUnplacedPieces();
    // False when a path cell got no type.
    bool AssignPathPieceTypes();
    void CreatePieces(QL50::MersenneTwister& random);
    static QL50::str PickFillerType(QL50::MersenneTwister& random);
    bool IsOnPath(int x, int y) const;
    bool IsExplicitCell(int x, int y) const;
    bool IsUnplacedPathCell(int x, int y) const;
    // Whether a type's green wire carries the current through the cell with
    // the turn.
    static bool WireFits(const Wire& wire, int turn, const PathCell& cell);

    // Lays a game out on the generated pieces, up to the held-back pieces:
    // lists, explicit pieces, path pieces, fillers. brought tells, for an
    // unplaced piece's index, whether its state switch says it is on the
    // board.
    void LayOut(QL50::MersenneTwister& random, const std::function<bool(size_t)>& brought);
    // Lays the held-back pieces at the side of the board; returns the
    // indexes of the unplaced pieces that had been brought and go back.
    std::vector<size_t> ReturnUnplacedPieces(QL50::MersenneTwister& random);
    // The visible piece that comes first; kNoPiece with none.
    int FirstVisiblePiece() const;

    // Traces both currents from the left edge; lights wires and left bulbs.
    // Red current reaching the right edge starts the short circuit unless it
    // is held back (a layout before the start, a skip): the result tells.
    struct Evaluation
    {
        bool complete = false;
        bool greenReached = false;
        bool redReached = false;
        bool shortCircuit = false;
    };
    Evaluation Evaluate(bool allowShortCircuit);
    // Bulbs of a short circuit, status ended.
    void StartShortCircuit();
    // Bulbs of success.
    void LightSuccessBulbs();
    // The solution onto the path cells, every other piece off the grid.
    void LaySolution();

    // The hand.
    // Takes the piece into the hand (out of its cell and lists).
    void TakePiece(int piece, const QL50::TPoint& point);
    Placement PlacePiece(int piece, const QL50::TPoint& point, bool drop);
    // The piece appended to the free list where it lies; the hand empties.
    void LetGoToFreeList();
    // Moves a held inventory piece after the pointer, clamped to the play
    // area; false when no inventory piece is held.
    bool MoveHeld(const QL50::TPoint& point);
    // The cursor item's name brings its unplaced piece into the hand at the
    // point; the index of the entry, or -1. A held board piece goes back to
    // its cell first.
    // putBack tells whether a held board piece went back onto the board.
    int BringUnplacedPiece(const QL50::str& item, const QL50::TPoint& point, bool* putBack = nullptr);
    // Starts a quarter turn of the held piece: it goes to the free list as
    // the turning piece.
    void StartTurn();
    // Completes the turn: the piece's turn advances and it goes back to a
    // cell (a board piece to its own, an inventory piece to the release
    // point). Returns the piece, or kNoPiece when no turn was under way.
    int FinishTurn();
    void RemoveFromLists(int piece);
    // Every wire of the piece dark.
    void ClearLit(int piece);

    // The player's clicks: state 0 none, 1 one press, 2 a second press
    // within 400 ms. A press in state 0 or 2 starts over at 1.
    void Press(uint32_t now);
    bool IsDoubleClickRelease(uint32_t now);

    Status GetStatus() const { return m_status; }
    void SetStatus(Status status) { m_status = status; }
    bool HasCompleted() const { return m_completed; }
    void SetCompleted(bool completed) { m_completed = completed; }

    const std::vector<Piece>& GetPieces() const { return m_pieces; }
    Piece& GetPiece(int piece) { return m_pieces[size_t(piece)]; }
    const std::vector<PathCell>& GetPath() const { return m_path; }
    std::vector<PathCell>& GetPathForTests() { return m_path; }
    const std::vector<int>& GetFreeList() const { return m_freeList; }
    const std::vector<int>& GetBoardList() const { return m_boardList; }
    const std::vector<int>& GetBoardPieces() const { return m_boardPieces; }
    const std::vector<int>& GetFillers() const { return m_fillers; }
    int GetGridPiece(int x, int y) const { return m_grid[size_t(x)][size_t(y)]; }
    // Puts a piece on a cell, for tests that build boards by hand.
    void PutOnCell(int piece, int x, int y, int turn);
    // Adds a piece of the type off the grid, for tests; its number.
    int AddPieceForTests(const QL50::str& type, bool boardPiece);
    const Bulbs& GetBulbs() const { return m_bulbs; }
    int GetHeld() const { return m_held; }
    int GetTurning() const { return m_turning; }
    const QL50::TPoint& GetGrabOffset() const { return m_grabOffset; }
    void SetGrabOffset(const QL50::TPoint& offset) { m_grabOffset = offset; }
    uint32_t GetPickTime() const { return m_pickTime; }
    void SetPickTime(uint32_t ms) { m_pickTime = ms; }
    int GetClickState() const { return m_clickState; }
    void SetClickState(int state) { m_clickState = state; }
    const QL50::TPoint& GetPressPoint() const { return m_pressPoint; }
    void SetPressPoint(const QL50::TPoint& point) { m_pressPoint = point; }
    const QL50::TPoint& GetReleasePoint() const { return m_releasePoint; }
    void SetReleasePoint(const QL50::TPoint& point) { m_releasePoint = point; }
    // The cell under the point by the configured square size; false when
    // none.
    bool FindCell(const QL50::TPoint& point, int& column, int& row) const;

private:
    bool ExtendPath(QL50::MersenneTwister& random, int x, int y);
    int CreatePiece(const QL50::str& type, bool boardPiece);
    bool TraceCurrent(bool green, int entry, int x, int y, bool allowShortCircuit, bool& shorted);
    void PutOnGrid(int piece, int x, int y);
    void ClearHand();
    void DrawFreeCell(QL50::MersenneTwister& random, int& x, int& y, bool avoidUnplaced);
    void Fail(const QL50::str& what) const;

    QL50::str m_name;
    std::map<QL50::str, PieceType> m_types;
    Level m_level;
    int m_offsetX = 272;
    int m_offsetY = 108;
    int m_squareSize = 69;

    std::vector<Piece> m_pieces;
    std::vector<PathCell> m_path;
    std::vector<int> m_freeList;
    std::vector<int> m_boardList;
    std::vector<int> m_boardPieces;
    std::vector<int> m_fillers;
    std::array<std::array<int, kSize>, kSize> m_grid{};
    Bulbs m_bulbs;
    // Per colour, the (cell, entry) pairs the running evaluation traced.
    std::array<std::array<bool, kSize * kSize * 4>, 2> m_traced{};

    int m_held = kNoPiece;
    int m_turning = kNoPiece;
    QL50::TPoint m_grabOffset;
    uint32_t m_firstPress = 0;
    uint32_t m_secondPress = 0;
    uint32_t m_pickTime = 0;
    QL50::TPoint m_pressPoint;
    QL50::TPoint m_releasePoint;
    int m_clickState = 0;
    Status m_status = Status::NotStarted;
    bool m_completed = false;
};

} // namespace zandor_interactive
