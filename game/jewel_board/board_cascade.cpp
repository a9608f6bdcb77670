// The cascade: the matches found after jewels come to rest explode, score
// and turn their cells gold; then the board falls and the course refills it.
#include "game/jewel_board/board_cascade.h"

#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/script/script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr uint32_t kWhitePearlSpecial = 60;
// The explosion of whatever lies on the cell.
constexpr uint32_t kExplosionFromCell = 10000;
constexpr uint32_t kLandedBeetleDelay = 500;
// A fall takes kFallStepMs * (kFallBaseCells + distance): 6 * 56 = 336 ms for one cell and 342 ms
// for two, so a long fall lasts hardly longer than a short one.
constexpr uint32_t kFallStepMs = 6;
constexpr uint32_t kFallBaseCells = 55;
constexpr uint32_t kDropOffMs = 1000;
constexpr float kDropOffDistance = 800.0f;

} // namespace

// The jewel manager's ResultCheckDue event is what starts a check of the board. The model has to
// outlive this object, because the destructor goes back to it to unsubscribe.
BoardCascade::BoardCascade(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
    Subscribe(new SimpleHandler<BoardCascade>(this, &BoardCascade::CheckForResults),
              m_model.GetJewelManager().ResultCheckDue);
}

BoardCascade::~BoardCascade()
{
    Unsubscribe(new SimpleHandler<BoardCascade>(this, &BoardCascade::CheckForResults),
                m_model.GetJewelManager().ResultCheckDue);
}

// CheckForResults queues a board call of this name with the longest explosion as its delay. The
// board's state may have changed by the time it arrives, so an idle or ending board is left alone.
void BoardCascade::ClearExplosions()
{
    if (m_board.GetBoardState() == BoardState::kIdle || m_board.GetBoardState() == BoardState::kEnding)
        return;
    m_board.Cells().DeleteDroppingJewels();
    if (m_board.Tips().IsSwapTipPending())
        m_board.Tips().ShowGoldTip();
}

// Runs one round of the cascade: explodes match after match until none is found, then queues the
// fall and scores the cells. A round without a match looks for jewels that can still fall, and if
// there are none it asks the course for new ones. The board's state is tested first, and
// m_resultsBusy turns away a call that comes in while a round is at work.
void BoardCascade::CheckForResults()
{
    if (m_board.GetBoardState() == BoardState::kIdle || m_board.GetBoardState() == BoardState::kStarting ||
        m_board.GetBoardState() == BoardState::kEnding || m_board.GetBoardState() == BoardState::kSolved ||
        m_resultsBusy)
        return;
    m_resultsBusy = true;
    m_model.SetInitialFill(false);
    uint32_t count = 0;
    for (;;) {
        // Each pass starts with an empty list, so the marks of the match before it do not carry
        // over.
        m_model.GetRules().explosionList.clear();
        if (!m_model.GetRules().FindBestMatch(m_model.GetJewelManager().GetMovedJewels()))
            break;
        // A marking that changes nothing would be found again for ever.
        if (!ExplodeMarked(false))
            break;
        // Below it matters just whether this is zero; the number of matches itself is not used.
        ++count;
    }
    m_model.GetRules().explosionList.clear();
    m_model.GetRules().beetleLanded = false;
    // Waits until the loop is over, because each pass asks the manager for the moved jewels.
    m_model.GetJewelManager().ClearAll();
    m_model.ReleaseMoondustJewels();
    m_board.Tips().StartHintTimer(false);
    if (count == 0) {
        // A trial run that tells whether anything can fall; the real step is left to the queued
        // DoFall.
        if (FallStep(true)) {
            for (BoardRow& row : m_model.GetBoard())
                for (BoardCell& cell : row)
                    m_board.Cells().StopJewelMotion(cell, false);
            m_board.QueueBoardCall("DoFall();", 70);
        } else {
            m_board.Course().AddNewJewels(false);
        }
    } else {
        // At chain level 1 the plain match sound is played, at other levels the one for a further
        // match.
        PlayExplosionSound(m_model.GetChainLevel() == 1);
        const uint32_t d = m_board.Cells().GetLongestExplosion();
        // Lets the fall begin a little before the longest explosion ends: 100 earlier if it lasts
        // more than 100, 50 earlier if more than 50, and otherwise together with it. So 400 gives
        // 300, 80 gives 30 and 50 stays 50. Testing before subtracting keeps the unsigned value
        // from wrapping below zero.
        const uint32_t e = d > 100 ? d - 100 : (d > 50 ? d - 50 : d);
        m_board.QueueBoardCall("ClearExplosions();", d);
        m_board.QueueBoardCall("DoFall();", e);
        ScoreExplodedCells();
        m_board.Cells().TakeLongestExplosion();
    }
    m_resultsBusy = false;
}

namespace {

// The explosions of the model's cells as the board shows and sounds them.
class ShownExplosions : public BoardExplosionView
{
public:
    // Made for a single ExplodeMarked call: the model reports what happens to its cells, and these
    // callbacks do the visible and audible part.
    ShownExplosions(JBSurface& board, BoardCascade& cascade) : m_board(board), m_cascade(cascade) {}
    void OnPowerApplied(int32_t power) override { m_board.Powers().ApplySpecialPower(power); }
    // Takes away the cover and leaves the jewel on the cell, unlike OnJewelExploded. A cell that
    // is both buried and iced plays both sounds.
    void OnCoverBroken(BoardCell& cell) override
    {
        if (cell.buried)
            PlaySoundFromDatabase("jb_unburry", 1.0f, false, 0, 0);
        if (cell.iced)
            PlaySoundFromDatabase("jb_icemelt", 1.0f, false, 0, 0);
        VisualItemManager* items = m_board.GetItemManager();
        if (cell.coverSet != nullptr && items != nullptr) {
            VisualItemSet* cover = cell.coverSet;
            // The cell lets go of the cover before the set is deleted, so it is not left pointing
            // at a deleted set.
            cell.coverSet = nullptr;
            cover->StopAllAnimations();
            items->DeleteSet(cover);
        }
        m_board.Cells().SpawnExplosion(kExplosionFromCell, cell, true);
    }
    void OnJewelExploded(BoardCell& cell, bool whitePearlAtExit) override
    {
        if (whitePearlAtExit) {
            // x counts rows and y columns, so x + 1 is the cell below, here the exit under the
            // pearl. It may be null at the board's edge.
            if (BoardCell* below = m_board.GetModel().GetCell(int32_t(cell.x) + 1, int32_t(cell.y)))
                m_board.Cells().RestoreBaseTile(*below);
            m_board.Cells().SpawnExplosion(kWhitePearlSpecial, cell, false);
        } else {
            m_board.Cells().SpawnExplosion(kExplosionFromCell, cell, false);
        }
        // Comes after the explosion, since kExplosionFromCell needs the jewel still lying on the
        // cell.
        m_cascade.RemoveJewelFrom(cell);
    }
    void OnGapClosed(BoardCell& cell) override { m_cascade.RestoreGapAt(cell); }
    void OnGapOpened(BoardCell& cell) override
    {
        if (cell.tileSet != nullptr)
            cell.tileSet->FadeOut(50);
    }
    void OnBeetleLanded() override { m_board.Cells().HoldExplosionsFor(kLandedBeetleDelay); }

private:
    JBSurface& m_board;
    BoardCascade& m_cascade;
};

} // namespace

// Passes on the model's answer whether anything changed; CheckForResults ends its loop on false.
bool BoardCascade::ExplodeMarked(bool bonus)
{
    ShownExplosions shown(m_board, *this);
    return m_model.ExplodeMarked(bonus, shown);
}

// The order matters: the set's pointer is read and the manager forgets the jewel while it still
// exists, then the jewel is destroyed, and its set is deleted last, when the cell no longer refers
// to it. The manager's Remove also runs for a cell that holds no jewel.
void BoardCascade::RemoveJewelFrom(BoardCell& cell)
{
    m_model.GetJewelManager().Remove(int32_t(cell.x), int32_t(cell.y));
    if (!cell.jewel)
        return;
    m_board.Cells().StopJewelMotion(cell, true);
    VisualItemSet* set = cell.jewel->set;
    m_model.GetJewelManager().Forget(cell.jewel.get());
    cell.jewel.reset();
    if (set != nullptr)
        if (VisualItemManager* items = m_board.GetItemManager())
            items->DeleteSet(set);
}

// Takes the outcome from the model and plays what belongs to it. Outcome 0 plays two sounds and is
// the one that heeds first; an outcome without a case is silent.
void BoardCascade::PlayExplosionSound(bool first)
{
    const auto play = [](const char* name) { PlaySoundFromDatabase(name, 1.0f, false, 0, 0); };
    switch (m_model.TakeExplosionOutcome()) {
    case 0:
        play(first ? "jb_match" : "jb_matchmore");
        play("jb_jwin");
        break;
    case 1:
    case 8:
        play("jb_gold_exploded");
        break;
    case 2:
        play("jb_time_exploded");
        break;
    case 3:
    case 7:
        play("jb_fire_exploded");
        break;
    case 4:
        play("jb_bpearl_exploded");
        break;
    case 5:
        play("jb_wpearl_exploded");
        break;
    case 6:
        play("jb_beetle_explode");
        break;
    case ExplosionOutcome::kLandedBeetle:
        play("jb_beetle_fall");
        break;
    case ExplosionOutcome::kBlackPearlUsed:
        play("jb_bpearl_used");
        break;
    case ExplosionOutcome::kWhitePearlUsed:
        play("jb_wpearl_used");
        break;
    case ExplosionOutcome::kTorchStart:
        play("jb_torch_start");
        break;
    case ExplosionOutcome::kAllFires:
        play("jb_fire_explodedall");
        break;
    default:
        break;
    }
}

void BoardCascade::ScoreExplodedCells()
{
    if (m_model.GetExplodedCells().empty())
        return;
    // Without a clock the popups are given the time 0.
    uint32_t now = 0;
    if (ClockManager* clocks = GetClockManager())
        if (std::shared_ptr<TClock> clock = clocks->GetCurrentClock())
            now = clock->GetTime();
    // The model works out the points and calls back for a cell; the callback shows them and turns
    // the tile gold. The sum is added to the board's score once, after the last cell.
    const int32_t total = m_model.ScoreExplodedCells([this, now](BoardCell& cell, int32_t points) {
        m_board.Cells().ShowScorePopup(points, cell, now);
        MakeGoldTile(int32_t(cell.x), int32_t(cell.y));
    });
    m_board.Course().AddBoardScore(total);
    GetSceneLogicInterface().QueueDelayedLuaCall("ClearScorePopups();", 600, str(), 4, str());
    GetSceneLogicInterface().QueueDelayedLuaCall("ClearScorePopups();", 800, str(), 4, str());
}

bool BoardCascade::MakeGoldTile(int32_t x, int32_t y)
{
    if (!m_model.MakeGold(x, y))
        return false;
    // The model has just accepted this position, so the cell exists and is dereferenced without a
    // test.
    m_board.Cells().TurnGold(*m_model.GetCell(x, y));
    // Asked after MakeGold, so the tile that has just turned is already counted.
    if (m_model.IsLastGold())
        if (TScript* lua = GetGameScript())
            lua->DoLuaString("PlayActionSound('jb_lastgold',1)");
    return true;
}

void BoardCascade::RestoreGapAt(BoardCell& cell)
{
    m_board.Cells().RestoreBaseTile(cell);
    // Read after the base tile is restored, so the particles appear at the centre of the tile the
    // cell shows now.
    if (cell.tileSet != nullptr) {
        const TVec2 centre = cell.tileSet->GetCenter();
        SpawnBoardParticles(centre.x, centre.y, 1, "particles/explosion.lua", 1000, 1000);
    }
}

namespace {

// The falls the rules plan, shown as moves of the jewels' sets.
class FallMoves : public BoardStepSink
{
public:
    explicit FallMoves(BoardCascade& cascade) : m_cascade(cascade) {}
    void OnFall(const CellPos& from, const CellPos& to, bool first) override
    {
        // Calls ShowFall and not FallJewel: the plan has already put the jewel's data in the
        // target cell, and swapping again would undo that.
        m_cascade.ShowFall(first, from, to);
    }

private:
    BoardCascade& m_cascade;
};

} // namespace

// Does one step of the fall and tells whether a jewel moved. The test mode is handed to the rules
// and leaves out the new jewels, but specials at the exits are dropped in both modes.
bool BoardCascade::FallStep(bool testMode)
{
    // A first-use tip is on its way: the board holds still until it is done.
    if (m_board.Tips().IsSwapTipPending()) {
        // Tries again after 300; until then the caller is told that nothing moved.
        m_board.QueueBoardCall("DoFall();", 300);
        return false;
    }
    // Before the planning, so the cells these jewels leave can be filled in the same step.
    DropSpecialsAtExits();
    FallMoves moves(*this);
    const bool moved = m_model.GetRules().PlanFalls(testMode, &moves);
    if (!testMode)
        m_board.Course().AddNewJewels(false);
    return moved;
}

// Swaps the data first, because ShowFall looks for the jewel in the target cell.
void BoardCascade::FallJewel(bool first, const CellPos& from, const CellPos& to)
{
    m_model.GetRules().SwapJewelData(from, to);
    ShowFall(first, from, to);
}

void BoardCascade::ShowFall(bool first, const CellPos& from, const CellPos& to)
{
    BoardCell* target = m_model.GetCell(to.x, to.y);
    if (target == nullptr || !target->jewel)
        return;
    m_board.Cells().StopJewelMotion(*target, false);
    VisualItemSet* fromSet = m_board.Cells().GetCellSet(from.x, from.y);
    VisualItemSet* toSet = m_board.Cells().GetCellSet(to.x, to.y);
    // The way runs from the old cell's centre to the new one's. If either set is missing, 52 per
    // row straight down is used instead, so two rows give (0, 104), and a change of column is not
    // counted.
    const TVec2 way = fromSet != nullptr && toSet != nullptr ? toSet->GetCenter() - fromSet->GetCenter()
                                                             : TVec2(0.0f, 52.0f * float(to.x - from.x));
    const uint32_t distance = uint32_t(std::abs(to.x - from.x) + std::abs(to.y - from.y));
    target->jewel->Move(kFallStepMs * (kFallBaseCells + distance), first, false, false, way);
    // -1 is no place on the board, so a fallen jewel keeps no partner from before.
    target->jewel->partnerX = target->jewel->partnerY = -1;
}

// Finds special jewels that have nothing under them but an exit or a cell of kind kNone and lets
// them fall out of the board.
void BoardCascade::DropSpecialsAtExits()
{
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (cell.kind < CellKind::kPlayable || cell.kind == CellKind::kBlocked || !cell.jewel)
                continue;
            const int32_t x = int32_t(cell.x);
            const int32_t y = int32_t(cell.y);
            // In the last row there is no cell below, so GetCell gives null and IsAboveExit alone
            // decides.
            if (!m_model.GetRules().IsAboveExit(x, y) &&
                !(m_model.GetCell(x + 1, y) != nullptr && m_model.GetCell(x + 1, y)->kind == CellKind::kNone))
                continue;
            const int32_t power = m_model.GetSpecialPower(x, y);
            // Plain jewels, fires and beetles stay on the board. A jewel that is still moving
            // stays for now and is looked at again in the next fall step.
            if (power == SpecialPower::kPlain || cell.jewel->set == nullptr ||
                cell.jewel->motion != GameSet::kIdle || power == SpecialPower::kFire ||
                power == SpecialPower::kBeetle)
                continue;
            const BoardCell* below = m_model.GetCell(x + 1, y);
            // A white pearl right above an exit stays, because it has an explosion of its own
            // there, shown by OnJewelExploded. Over a cell of kind kNone it drops like the others.
            if (power == SpecialPower::kWhitePearl && below != nullptr && below->kind == CellKind::kExit)
                continue;
            DropJewelOffBoard(x, y);
        }
}

// Takes the jewel out of the cell and the manager at once, while its set goes on moving down as a
// picture without a jewel.
void BoardCascade::DropJewelOffBoard(int32_t x, int32_t y)
{
    BoardCell* cell = m_model.GetCell(x, y);
    if (cell == nullptr || !cell->jewel)
        return;
    // Read while the jewel is still there, as the sound at the end depends on it.
    const int32_t power = m_model.GetSpecialPower(x, y);
    if (cell->jewel->set != nullptr) {
        cell->jewel->Move(kDropOffMs, false, true, false, TVec2(0.0f, kDropOffDistance));
        // The dropping list keeps the set until ClearExplosions has the dropping jewels deleted.
        m_board.Cells().AddDroppingJewel(cell->jewel->set);
    }
    // Counted before the reset, since the type is read from the cell's jewel.
    m_model.CountJewelGone(cell->GetJewelTypeIndex());
    m_model.GetJewelManager().Remove(x, y);
    m_model.GetJewelManager().Forget(cell->jewel.get());
    // The set now belongs to the dropping list.
    cell->jewel->set = nullptr;
    cell->jewel.reset();
    const char* sound = nullptr;
    // A power without a case falls silently. DropSpecialsAtExits does not pass on kFire, so that
    // case serves other callers.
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
