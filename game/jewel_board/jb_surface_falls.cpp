// Falling into emptied cells, special jewels dropping off the bottom edge,
// and the board's shape: gaps opened by scripts and put back for a new game.
#include "core/platform/format.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/ready_made_animations.h"
#include "game/core/basic_sequencer.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <cmath>
#include <cstdlib>
#include <utility>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int kPositionAnimation = 3;
// A fall lasts 6 ms times 55 plus the distance in cells, so long falls take only slightly longer:
// 336 ms for one cell, 360 ms for five.
constexpr uint32_t kFallStepMs = 6;
constexpr uint32_t kFallBaseCells = 55;
constexpr uint32_t kDropOffMs = 1000;
constexpr float kDropOffDistance = 800.0f;
constexpr int kTileFadeOutSteps = 50;

} // namespace

namespace {

// The falls the rules plan, shown as moves of the jewels' sets.
class FallMoves : public BoardStepSink
{
public:
    explicit FallMoves(JBSurface& board) : m_board(board) {}
    void OnFall(const CellPos& from, const CellPos& to, bool first) override
    {
        m_board.ShowFall(first, from, to);
    }

private:
    JBSurface& m_board;
};

} // namespace

// Specials leave first, so the cells they empty are already open when the falls are planned; the
// refill comes last and sees the gaps the falls leave. The result tells whether the plan moved a
// jewel. Test mode skips only the refill.
bool JBSurface::FallStep(bool testMode)
{
    // A first-use tip is on its way: the board holds still until it is done.
    if (m_hintDotShown) {
        // Tries again every 300 ms for as long as the tip is marked as shown.
        QueueBoardCall("DoFall();", 300);
        return false;
    }
    DropSpecialsAtExits();
    FallMoves moves(*this);
    const bool moved = m_model.GetRules().PlanFalls(testMode, &moves);
    if (!testMode)
        AddNewJewels(false);
    return moved;
}

void JBSurface::FallJewel(bool first, const CellPos& from, const CellPos& to)
{
    // The data must move first, because ShowFall looks for the jewel in the target cell.
    m_model.GetRules().SwapJewelData(from, to);
    ShowFall(first, from, to);
}

// Expects the jewel's data to be in the target cell already and only moves its picture there.
// Nothing is shown if that cell has no jewel.
void JBSurface::ShowFall(bool first, const CellPos& from, const CellPos& to)
{
    BoardCell* target = GetCell(to.x, to.y);
    if (target == nullptr || !target->jewel)
        return;
    m_cells->StopJewelMotion(*target, false);
    VisualItemSet* fromSet = m_cells->GetCellSet(from.x, from.y);
    VisualItemSet* toSet = m_cells->GetCellSet(to.x, to.y);
    // x counts rows, so it drives the vertical distance. Without both tile sets the way is 52
    // pixels per row: from row 2 to row 4 gives 104 pixels down, with no sideways part.
    const TVec2 way = fromSet != nullptr && toSet != nullptr ? toSet->GetCenter() - fromSet->GetCenter()
                                                             : TVec2(0.0f, 52.0f * float(to.x - from.x));
    const uint32_t distance = uint32_t(std::abs(to.x - from.x) + std::abs(to.y - from.y));
    target->jewel->Move(kFallStepMs * (kFallBaseCells + distance), first, false, false, way);
    target->jewel->partnerX = target->jewel->partnerY = -1;
}

void JBSurface::DropSpecialsAtExits()
{
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.kind < CellKind::kPlayable || cell.kind == CellKind::kBlocked || !cell.jewel)
                continue;
            const int32_t x = int32_t(cell.x);
            const int32_t y = int32_t(cell.y);
            // Passes cells that the rules place above an exit and those whose lower neighbour
            // exists but is of kind kNone. A missing neighbour below is not enough by itself.
            if (!m_model.GetRules().IsAboveExit(x, y) &&
                !(GetCell(x + 1, y) != nullptr && GetCell(x + 1, y)->kind == CellKind::kNone))
                continue;
            const int32_t power = m_model.GetSpecialPower(x, y);
            // A jewel still in motion is left for a later step; plain, fire and beetle jewels do
            // not drop here at all.
            if (power == SpecialPower::kPlain || cell.jewel->set == nullptr ||
                cell.jewel->motion != GameSet::kIdle || power == SpecialPower::kFire ||
                power == SpecialPower::kBeetle)
                continue;
            const BoardCell* below = GetCell(x + 1, y);
            // A white pearl directly over an exit cell stays, though it does drop over a cell of
            // kind kNone.
            if (power == SpecialPower::kWhitePearl && below != nullptr && below->kind == CellKind::kExit)
                continue;
            DropJewelOffBoard(x, y);
        }
}

void JBSurface::DropJewelOffBoard(int32_t x, int32_t y)
{
    BoardCell* cell = GetCell(x, y);
    if (cell == nullptr || !cell->jewel)
        return;
    // Read before the jewel is removed, since the sound at the end is chosen by it.
    const int32_t power = m_model.GetSpecialPower(x, y);
    if (cell->jewel->set != nullptr) {
        cell->jewel->Move(kDropOffMs, false, true, false, TVec2(0.0f, kDropOffDistance));
        // The picture goes on falling after the cell is emptied; StartJewelBoard deletes what is
        // left on this list.
        m_cells->AddDroppingJewel(cell->jewel->set);
    }
    m_model.CountJewelGone(cell->GetJewelTypeIndex());
    m_model.GetJewelManager().Remove(x, y);
    // Has to come before the reset below, after which the cell no longer has the pointer to pass
    // on.
    m_model.GetJewelManager().Forget(cell->jewel.get());
    // The set now belongs to the dropping list.
    cell->jewel->set = nullptr;
    cell->jewel.reset();
    const char* sound = nullptr;
    switch (power) {
    case SpecialPower::kGoldCoin:
    case SpecialPower::kClock:
    case SpecialPower::kMoondust:
        sound = "jb_gold_fall";
        break;
    case SpecialPower::kFire:
    case SpecialPower::kIgnite:
        sound = "jb_fire_fall";
        break;
    case SpecialPower::kWhitePearl:
        sound = "jb_wpearl_exploded";
        break;
    default:
        break;
    }
    if (sound != nullptr)
        PlaySoundFromDatabase(sound, 1.0f, false, 0, 0);
}

} // namespace zandor_interactive
