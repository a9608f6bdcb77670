// The HUD's jewel-board bonuses on the board: one cell, a shape, a row or a
// colour blown up at once, scored and cascaded like a match.
#include "game/core/game_window_interface.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_set.h"

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr uint32_t kShapeCount = 3;

// The four cells a shape adds to its centre, as (row, column) steps.
struct ShapeStep
{
    int32_t dx;
    int32_t dy;
};
constexpr ShapeStep kShapes[kShapeCount][4] = {
    {{-1, 0}, {0, -1}, {1, 0}, {0, 1}},  // plus
    {{-1, 0}, {1, 0}, {1, -1}, {1, -2}}, // hook
    {{0, -1}, {0, 1}, {-1, 1}, {1, 1}},  // tee
};

void ForgetBonus(bool refund)
{
    if (std::shared_ptr<HudInterface> hud = GetDialogsInterface().GetHud(true))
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
        m_rules.MarkForExplosion(x, y);
        SpendBonusOnExplosion();
        return;
    }
    // An empty or blocked cell turns gold without an explosion.
    if (MakeGoldTile(x, y))
        ForgetBonus(false);
}

void JBSurface::UseBonusShape(int32_t x, int32_t y)
{
    m_rules.MarkForExplosion(x, y);
    const uint32_t shape = m_bonusShape >= 1 && m_bonusShape <= kShapeCount ? m_bonusShape : 1;
    m_bonusShape = shape;
    for (const ShapeStep& step : kShapes[shape - 1]) {
        const BoardCell* cell = GetCell(x + step.dx, y + step.dy);
        if (cell != nullptr && cell->IsOccupied())
            m_rules.MarkForExplosion(x + step.dx, y + step.dy);
    }
    SpendBonusOnExplosion();
    AdvanceBonusShape();
    HideBonusPreviews();
}

void JBSurface::AdvanceBonusShape()
{
    m_bonusShape = m_bonusShape >= 1 && m_bonusShape < kShapeCount ? m_bonusShape + 1 : 1;
}

void JBSurface::UseBonusRow(int32_t x)
{
    for (int32_t y = 0; y < int32_t(m_columns); ++y) {
        const BoardCell* cell = GetCell(x, y);
        if (cell == nullptr)
            continue;
        if (cell->IsOccupied())
            m_rules.MarkForExplosion(x, y);
        else if (cell->IsFreeForJewel())
            MakeGoldTile(x, y);
    }
    SpendBonusOnExplosion();
}

void JBSurface::UseBonusColour(int32_t x, int32_t y)
{
    const BoardCell* pressed = GetCell(x, y);
    const uint32_t type = pressed != nullptr ? pressed->GetJewelTypeIndex() : kNoJewelType;
    for (const BoardRow& row : m_board)
        for (const BoardCell& cell : row)
            if (cell.GetJewelTypeIndex() == type)
                m_rules.MarkForExplosion(int32_t(cell.x), int32_t(cell.y));
    SpendBonusOnExplosion();
}

void JBSurface::ResolveBonusExplosion()
{
    ExplodeMarked(true);
    // A marking that changed nothing is left behind by the explosion.
    m_rules.explosionList.clear();
    PlayExplosionSound(true);
    // Even a bonus that exploded nothing ends its turn through the fall:
    // the board steps never come at once.
    QueueBoardCall("ClearExplosions();", m_explosionDelay);
    QueueBoardCall("DoFall();", m_explosionDelay);
    ScoreExplodedCells();
    m_explosionDelay = 0;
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
