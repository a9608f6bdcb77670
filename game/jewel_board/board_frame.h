#pragma once

#include "core/platform/rect.h"

namespace QL50 {
struct TPoint;
} // namespace QL50

namespace zandor_interactive {

class JBSurface;
class JewelBoardModel;
class Session;
class VisualItemSet;

// What the board shows over its cells from frame to frame: the hovered
// jewel with the bonuses' highlights and previews, the fog over unlit
// torches; and the pause that hides the jewels while the board is covered.
class BoardFrame
{
public:
    BoardFrame(JBSurface& board, JewelBoardModel& model);
    ~BoardFrame();

    // The bonuses' preview sets, hidden until a bonus is held; fatal without
    // them.
    void TakeBonusCursors();
    void ComputeBoardRect();
    const QL50::TRect& GetBoardRect() const { return m_boardRect; }
    bool IsInBoardRect(float px, float py) const;
    // The torches' fog and the shown bonus preview, over the board.
    void Draw();

    // The hovered jewel, the highlights of the held bonus, and the shape
    // bonus's preview under the cursor.
    void FollowPointer(const QL50::TPoint& point);
    void HighlightRow(VisualItemSet* tileSet);
    void HighlightSameType(VisualItemSet* jewelSet);
    void ClearHoverHighlight();
    void ShowShapePreview();
    void HideBonusPreviews();
    VisualItemSet* GetHoveredSet() const { return m_hoveredSet; }
    bool IsHighlightShown() const { return m_highlightShown; }

    // Hides the jewels and holds the countdown and the hint while the board
    // is covered; StartAfterUpgrades shows them again.
    void PauseBoard();
    void StartAfterUpgrades();
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

private:
    void ListenForSessionPause();
    void StopListeningForSessionPause();

    JBSurface& m_board;
    JewelBoardModel& m_model;
    QL50::TRect m_boardRect;
    VisualItemSet* m_bonusCursors[3] = {nullptr, nullptr, nullptr};
    // The jewel under the mouse; only compared, never reached through.
    VisualItemSet* m_hoveredSet = nullptr;
    bool m_highlightShown = false;
    bool m_paused = false;
    Session* m_session = nullptr;
};

} // namespace zandor_interactive
