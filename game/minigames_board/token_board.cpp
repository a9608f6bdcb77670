/*
 * Deals the cells of a grid out to token kinds as target points, then works out how a kind's
 * tokens spread while dragged or at rest and whether they lie on their targets. Deal must come
 * before TrayOffset and Judge, which use the targets and flags it sizes and do not check the kind.
 * The solved flag is the caller's to set; neither a deal nor a verdict touches it.
 */
#include "game/minigames_board/token_board.h"

#include "core/platform/mersenne_twister.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

uint32_t TokenBoard::CountCells() const
{
    uint32_t cells = 0;
    for (const std::vector<int32_t>& row : m_board)
        for (size_t c = 0; c < GetColumnCount() && c < row.size(); ++c)
            cells += row[c] != 0 ? 1 : 0;
    return cells;
}

void TokenBoard::Deal(uint32_t kindCount, MersenneTwister& random,
                      const std::function<TVec2(uint32_t row, uint32_t column)>& centreOf)
{
    m_targets.assign(kindCount, {});
    // Both lists are sized before the early return, so a deal to 0 kinds forgets the last deal but
    // leaves the board's codes as they were.
    m_placed.assign(kindCount, false);
    if (kindCount == 0)
        return;
    const uint32_t columns = GetColumnCount();
    // Code 1 marks a cell still to be dealt; codes left by an earlier deal go back to it.
    for (std::vector<int32_t>& row : m_board)
        for (size_t c = 0; c < columns; ++c)
            if (row[c] != 0)
                row[c] = 1;
    // With 12 cells and 5 kinds this is 2, so each kind may take 3. That makes 15 places for 12
    // cells: some kind always has room, and the redrawing below can end.
    const uint32_t perKind = CountCells() / kindCount;
    for (uint32_t r = 0; r < GetRowCount(); ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            if (m_board[r][c] != 1)
                continue;
            uint32_t kind = 0;
            do
                kind = uint32_t(random.NextDouble53() * double(kindCount));
            while (m_targets[kind].size() >= perKind + 1);
            // Kind 0 is stored as 2, which keeps dealt cells apart from 0 (no cell) and 1
            // (undealt).
            m_board[r][c] = int32_t(kind) + 2;
            m_targets[kind].push_back(centreOf(r, c));
        }
}

// The horizontal part is found first and the vertical part scales it. With the tray at x 80, a
// left margin of 320 and a top of 44, the point (140, 11) gives 60 / 240 = 0.25, then a quarter of
// that, 0.0625.
float TokenBoard::FanOutFactor(float x, float y, const TVec2& tray, const Margins& margins, float traySpread)
{
    float t = 0.0f;
    if (x > tray.x && x < margins.left)
        t = (x - tray.x) / (margins.left - tray.x);
    if (x >= margins.left)
        t = 1.0f;
    if (x > margins.right)
        t = (kScreenWidth - x) / (kScreenWidth - margins.right);
    if (y >= margins.bottom)
        t = t * (kFanOutBottom - y) / (kFanOutBottom - margins.bottom);
    if (y <= margins.top)
        t = t * y / margins.top;
    return traySpread + (1.0f - traySpread) * t;
}

TVec2 TokenBoard::TrayOffset(uint32_t kind, size_t token, float traySpread) const
{
    const std::vector<TVec2>& targets = m_targets[kind];
    TVec2 corner = targets[token];
    // The smallest x and the smallest y are taken separately, so the corner need not be any cell
    // of the kind.
    for (const TVec2& target : targets)
        corner = TVec2(std::fmin(corner.x, target.x), std::fmin(corner.y, target.y));
    return TVec2((targets[token].x - corner.x) * traySpread, (targets[token].y - corner.y) * traySpread);
}

bool TokenBoard::Clamp(TVec2& point, const Area& area)
{
    const TVec2 inside(std::fmin(std::fmax(point.x, area.left), area.right),
                       std::fmin(std::fmax(point.y, area.top), area.bottom));
    const bool clamped = inside.x != point.x || inside.y != point.y;
    point = inside;
    return clamped;
}

bool TokenBoard::Judge(uint32_t kind, const std::vector<TVec2>& centres)
{
    const std::vector<TVec2>& targets = m_targets[kind];
    // Unequal counts fail before any target is read. A kind that was dealt no cells is placed when
    // judged with no tokens.
    bool placed = centres.size() == targets.size();
    for (size_t i = 0; placed && i < centres.size(); ++i)
        placed = std::fabs(centres[i].x - targets[i].x) <= kPlaceDistance &&
                 std::fabs(centres[i].y - targets[i].y) <= kPlaceDistance;
    m_placed[kind] = placed;
    return placed;
}

// True as well when there are no kinds, as before the first deal.
bool TokenBoard::AllPlaced() const
{
    for (bool placed : m_placed)
        if (!placed)
            return false;
    return true;
}

} // namespace zandor_interactive
