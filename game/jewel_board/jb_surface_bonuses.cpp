// The HUD's jewel-board bonuses on the board: one cell, a shape, a row or a
// colour blown up at once, scored and cascaded like a match.
#include "game/core/game_window_interface.h"
#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_set.h"

using namespace QL50;

namespace zandor_interactive {

namespace {

void ForgetBonus(bool refund)
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->CancelJbBonus(refund, false);
}

} // namespace

void JBSurface::UseBonusOnCell(int32_t x, int32_t y)
{
    BoardCell* cell = GetCell(x, y);
    if (cell == nullptr || cell->iced || cell->clouded)
        return;
    if (cell->IsOccupied()) {
        // A buried jewel only loses its cover.
        m_model.GetRules().MarkForExplosion(x, y);
        SpendBonusOnExplosion();
        return;
    }
    // An empty or blocked cell turns gold without an explosion.
    if (m_cascade->MakeGoldTile(x, y))
        ForgetBonus(false);
}

void JBSurface::UseBonusShape(int32_t x, int32_t y)
{
    m_model.MarkBonusShape(x, y);
    SpendBonusOnExplosion();
    m_model.AdvanceBonusShape();
    HideBonusPreviews();
}

void JBSurface::UseBonusRow(int32_t x)
{
    for (const CellPos& at : m_model.MarkBonusRow(x))
        m_cascade->MakeGoldTile(at.x, at.y);
    SpendBonusOnExplosion();
}

void JBSurface::UseBonusColour(int32_t x, int32_t y)
{
    m_model.MarkBonusColour(x, y);
    SpendBonusOnExplosion();
}

void JBSurface::ResolveBonusExplosion()
{
    m_cascade->ExplodeMarked(true);
    // A marking that changed nothing is left behind by the explosion.
    m_model.GetRules().explosionList.clear();
    m_cascade->PlayExplosionSound(true);
    // Even a bonus that exploded nothing ends its turn through the fall:
    // the board steps never come at once.
    const uint32_t longest = m_cells->GetLongestExplosion();
    QueueBoardCall("ClearExplosions();", longest);
    QueueBoardCall("DoFall();", longest);
    m_cascade->ScoreExplodedCells();
    m_cells->TakeLongestExplosion();
}

void JBSurface::SpendBonusOnExplosion()
{
    ResolveBonusExplosion();
    m_state = BoardState::kBusy;
    ForgetBonus(false);
}

void JBSurface::HideBonusPreviews()
{
    for (VisualItemSet* preview : m_bonusCursors)
        if (preview != nullptr)
            preview->SetEnabled(false);
}

} // namespace zandor_interactive
