#pragma once

#include "core/platform/vec.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

// The rules of the token placing puzzle, without pictures: the board's cells
// (any code but 0), their random deal to the token kinds, how far a dragged
// kind fans out towards its cells' layout, and the verdict on a dropped kind.
// Token i of kind k belongs to the i-th cell dealt to k.
class TokenBoard
{
public:
    using Grid = std::vector<std::vector<int32_t>>;

    // Where the fan-out is complete: between left and right, below top and
    // above bottom.
    struct Margins
    {
        float left = 320.0f;
        float right = 924.0f;
        float top = 44.0f;
        float bottom = 570.0f;
    };

    // A token within this many pixels of its cell, along both axes, lies on
    // it.
    static constexpr float kPlaceDistance = 40.0f;
    static constexpr float kScreenWidth = 1024.0f;
    // The fan-out shrinks to nothing at this y.
    static constexpr float kFanOutBottom = 614.0f;
    // Where a token's centre may lie; by default a little past the screen's
    // right and the HUD band's top.
    struct Area
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 1034.0f;
        float bottom = 624.0f;
    };

    void SetBoard(Grid board) { m_board = std::move(board); }
    const Grid& GetBoard() const { return m_board; }
    uint32_t GetRowCount() const { return uint32_t(m_board.size()); }
    uint32_t GetColumnCount() const { return m_board.empty() ? 0 : uint32_t(m_board.front().size()); }
    int32_t GetCode(uint32_t row, uint32_t column) const { return m_board[row][column]; }

    // Undeals the board and deals every cell to one of the kinds at random,
    // no kind getting more than cells / kinds + 1; every kind's placed flag
    // clears. The centre of each cell, rows first, becomes its kind's next
    // target.
    void Deal(uint32_t kindCount, QL50::MersenneTwister& random,
              const std::function<QL50::TVec2(uint32_t row, uint32_t column)>& centreOf);
    uint32_t GetKindCount() const { return uint32_t(m_targets.size()); }
    uint32_t CountCells() const;
    const std::vector<QL50::TVec2>& GetTargets(uint32_t kind) const { return m_targets[kind]; }

    // How far a kind held at (x, y) fans out: from the spread it lies in on
    // the tray (0, a stack, unless the content spreads it) at the tray to 1
    // over the board, shrinking back towards the right edge, the top and the
    // bottom.
    static float FanOutFactor(float x, float y, const QL50::TVec2& tray, const Margins& margins,
                              float traySpread = 0.0f);
    // Where the token lies, off its kind's tray slot, at rest on the tray:
    // its cell's place from the top left corner of the kind's cells, times
    // the spread; so the kind shows the shape it will take over the board.
    QL50::TVec2 TrayOffset(uint32_t kind, size_t token, float traySpread) const;
    // The point pulled into the area; true when it had to be.
    static bool Clamp(QL50::TVec2& point, const Area& area);

    // Judges the kind by its tokens' centres, in token order, and keeps the
    // verdict: a placed kind dropped elsewhere is unplaced again.
    bool Judge(uint32_t kind, const std::vector<QL50::TVec2>& centres);
    bool IsPlaced(uint32_t kind) const { return m_placed[kind]; }
    bool AllPlaced() const;

    // A completed board, by its last drop or by a skip.
    bool IsSolved() const { return m_solved; }
    void SetSolved(bool solved) { m_solved = solved; }

private:
    Grid m_board;
    std::vector<std::vector<QL50::TVec2>> m_targets;
    std::vector<bool> m_placed;
    bool m_solved = false;
};

} // namespace zandor_interactive
