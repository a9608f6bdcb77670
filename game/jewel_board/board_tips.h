#pragma once

#include "game/jewel_board/board_rules.h"

#include "core/platform/str.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zandor_interactive {

class Balloon;
class GuideManager;
class JBSurface;
class JewelBoardModel;
class Sequencer;

// What the board tells the player: the hint that shines a possible move
// while the player waits, the owned bonus it offers once no move is left,
// the first-use tips of its features, and the hold of the board while a
// guide balloon is open over it.
class BoardTips
{
public:
    BoardTips(JBSurface& board, JewelBoardModel& model);
    ~BoardTips();

    // The hint timer: a possible move shines when it ends.
    void StartHintTimer(bool shortDelay);
    void OnHintTimer(std::shared_ptr<Sequencer> sequencer);
    const std::shared_ptr<Sequencer>& GetHintTimer() const { return m_hintTimer; }
    const BoardMove& GetLastHint() const { return m_lastHint; }
    void ForgetLastHint() { m_lastHint.from = CellPos{-1, -1}; }
    BoardMove FindRandomMove();
    // Without a move: an owned bonus is offered, or the board is lost.
    void OnNoMoves();
    // The bonus sequencer that pulses an advertised HUD button.
    const std::shared_ptr<Sequencer>& GetBonusPulse() const { return m_bonusPulse; }

    // First-use tips. The gold tip follows the swap tip on the merchants'
    // backroom board; the falls wait for it while the swap-tip flag is set.
    void ShowGoldTip();
    // At rest after a turn, in this order: quick match, Ctrl, upgrades,
    // buried jewels, ignite jewels, torches, moondust, the second storm tip.
    void OfferFeatureTips();
    void ShowQuickMatchTip();
    void ShowControlKeyTip();
    void ShowUpgradesTip();
    void ShowBuriedTip();
    // The ignite and moondust tips: the last jewel of the first kind of the
    // power on the board, only while every jewel rests.
    void ShowSpecialJewelTip(uint32_t feature, bool condition, const char* item, int32_t power,
                             const char* guide);
    void ShowTorchTip();
    // 1 and 3 when a storm begins, 2 at rest.
    void ShowSandstormTip(int stage);
    // A swap of neighbours that made no match, at its second cell.
    void ShowSwapTip(int32_t row, int32_t column);
    // On the underground river's board, while its tip is pending, points
    // at the first jewel that is not on gold yet.
    void ShowUndergroundRiverTip();
    // A hint pointed at the swap tutorial's dot; the falls wait for it.
    bool IsSwapTipPending() const { return m_hintDotShown; }
    bool IsHintDotShown() const { return m_hintDotShown; }
    void ClearSwapTipPending() { m_hintDotShown = false; }

    // While a guide balloon is open over the shown board, its input, the
    // HUD countdown and the hint stand still.
    void OnGuideBalloonShown(std::shared_ptr<Balloon> balloon);
    void OnGuideBalloonClosing(std::shared_ptr<Balloon> balloon);
    // The closing of the balloon with the text key; the gold balloon's ends
    // the hold of the gold tip.
    void AfterGuideBalloon(const QL50::str& textKey);

private:
    friend class JBSurfaceTestPeer;

    // The first cell in scan order that passes the test; null for none.
    const BoardCell* FirstCell(const std::function<bool(const BoardCell&)>& test) const;
    static GuideManager* WindowGuides();
    void ListenForGuideBalloons();
    void StopListeningForGuideBalloons();

    JBSurface& m_board;
    JewelBoardModel& m_model;
    std::shared_ptr<Sequencer> m_hintTimer;
    BoardMove m_lastHint;
    // A hint pointed at the swap tutorial's dot; also the swap tip's flag.
    bool m_hintDotShown = false;
    std::shared_ptr<Sequencer> m_bonusPulse;
    GuideManager* m_guides = nullptr;
};

} // namespace zandor_interactive
