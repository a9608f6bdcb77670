// The cascade: the matches found after jewels come to rest explode, score
// and turn their cells gold; then the board falls and refills.
#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/script/script.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <algorithm>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr uint32_t kWhitePearlSpecial = 60;
// The explosion of whatever lies on the cell.
constexpr uint32_t kExplosionFromCell = 10000;
constexpr uint32_t kLandedBeetleDelay = 500;

} // namespace

// Each pass of the loop explodes one best match, so several matches made by the same move are
// handled in a single call. With none found, the board falls a step or takes new jewels; otherwise
// the clearing and the fall are queued to follow the explosions, and the cells are scored at once.
void JBSurface::CheckForResults()
{
    // m_resultsBusy turns away a nested call while the loop below is still working on the
    // explosion list. A call refused here leaves the moved jewels as they are.
    if (m_state == BoardState::kIdle || m_state == BoardState::kStarting || m_state == BoardState::kEnding ||
        m_state == BoardState::kSolved || m_resultsBusy)
        return;
    m_resultsBusy = true;
    m_model.SetInitialFill(false);
    uint32_t count = 0;
    for (;;) {
        m_model.GetRules().explosionList.clear();
        if (!m_model.GetRules().FindBestMatch(m_model.GetJewelManager().GetMovedJewels()))
            break;
        // A marking that changes nothing would be found again for ever.
        if (!ExplodeMarked(false))
            break;
        ++count;
    }
    // The loop can end on a marking that changed nothing, which would otherwise stay in the list
    // for the next explosion.
    m_model.GetRules().explosionList.clear();
    m_model.GetRules().beetleLanded = false;
    // This waits until the loop is over because every pass searches the moved jewels of this same
    // manager.
    m_model.GetJewelManager().ClearAll();
    m_model.ReleaseMoondustJewels();
    StartHintTimer(false);
    if (count == 0) {
        // While something could still fall, the next step is queued; new jewels come only once
        // FallStep reports nothing left to move.
        if (FallStep(true)) {
            for (BoardRow& row : m_model.GetBoard())
                for (BoardCell& cell : row)
                    m_cells->StopJewelMotion(cell, false);
            QueueBoardCall("DoFall();", 70);
        } else {
            AddNewJewels(false);
        }
    } else {
        PlayExplosionSound(m_model.GetChainLevel() == 1);
        const uint32_t d = m_cells->GetLongestExplosion();
        // The fall starts a little before the longest explosion ends: 400 gives 300, 80 gives 30,
        // and 40 stays 40. The two thresholds also keep the unsigned subtraction from wrapping
        // round.
        const uint32_t e = d > 100 ? d - 100 : (d > 50 ? d - 50 : d);
        QueueBoardCall("ClearExplosions();", d);
        QueueBoardCall("DoFall();", e);
        ScoreExplodedCells();
        m_cells->TakeLongestExplosion();
    }
    m_resultsBusy = false;
}

namespace {

// The explosions of the model's cells as the board shows and sounds them.
class ShownExplosions : public BoardExplosionView
{
public:
    explicit ShownExplosions(JBSurface& board) : m_board(board) {}
    void OnPowerApplied(int32_t power) override { m_board.ApplySpecialPower(power); }
    void OnCoverBroken(BoardCell& cell) override
    {
        if (cell.buried)
            PlaySoundFromDatabase("jb_unburry", 1.0f, false, 0, 0);
        if (cell.iced)
            PlaySoundFromDatabase("jb_icemelt", 1.0f, false, 0, 0);
        VisualItemManager* items = m_board.GetItemManager();
        // Without an item manager the cover stays on the cell, since nothing could delete it.
        // Otherwise the cell lets go of the pointer before the set is deleted, so it is not left
        // pointing at a deleted set.
        if (cell.coverSet != nullptr && items != nullptr) {
            VisualItemSet* cover = cell.coverSet;
            cell.coverSet = nullptr;
            cover->StopAllAnimations();
            items->DeleteSet(cover);
        }
        m_board.Cells().SpawnExplosion(kExplosionFromCell, cell, true);
    }
    void OnJewelExploded(BoardCell& cell, bool whitePearlAtExit) override
    {
        if (whitePearlAtExit) {
            // The first coordinate grows downwards, so a pearl at x 4 restores the tile at x 5. A
            // null cell there is skipped.
            if (BoardCell* below = m_board.GetCell(int32_t(cell.x) + 1, int32_t(cell.y)))
                m_board.Cells().RestoreBaseTile(*below);
            m_board.Cells().SpawnExplosion(kWhitePearlSpecial, cell, false);
        } else {
            m_board.Cells().SpawnExplosion(kExplosionFromCell, cell, false);
        }
        // The jewel goes last because kExplosionFromCell picks the explosion by what still lies on
        // the cell.
        m_board.RemoveJewelFrom(cell);
    }
    void OnGapClosed(BoardCell& cell) override { m_board.RestoreGapAt(cell); }
    void OnGapOpened(BoardCell& cell) override
    {
        if (cell.tileSet != nullptr)
            cell.tileSet->FadeOut(50);
    }
    void OnBeetleLanded() override { m_board.Cells().HoldExplosionsFor(kLandedBeetleDelay); }

private:
    JBSurface& m_board;
};

} // namespace

// The model decides what explodes and reports each effect through the view, which lives only for
// this call. False means the marking changed nothing, which is what ends the loop in
// CheckForResults.
bool JBSurface::ExplodeMarked(bool bonus)
{
    ShownExplosions shown(*this);
    return m_model.ExplodeMarked(bonus, shown);
}

// The position is taken out of the manager even when the cell holds no jewel.
void JBSurface::RemoveJewelFrom(BoardCell& cell)
{
    m_model.GetJewelManager().Remove(int32_t(cell.x), int32_t(cell.y));
    if (!cell.jewel)
        return;
    m_cells->StopJewelMotion(cell, true);
    // The set is noted before the reset, after which it can't be reached through the cell. Forget
    // likewise needs the jewel's pointer while the cell still holds it.
    VisualItemSet* set = cell.jewel->set;
    m_model.GetJewelManager().Forget(cell.jewel.get());
    cell.jewel.reset();
    if (set != nullptr)
        if (VisualItemManager* items = GetItemManager())
            items->DeleteSet(set);
}

// One outcome stands for the whole explosion, so its cells don't each sound. Only outcome 0
// depends on first, and it plays two sounds together.
void JBSurface::PlayExplosionSound(bool first)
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

void JBSurface::ScoreExplodedCells()
{
    if (m_model.GetExplodedCells().empty())
        return;
    // Without a current clock the popups are stamped with time 0.
    uint32_t now = 0;
    if (ClockManager* clocks = GetClockManager())
        if (std::shared_ptr<TClock> clock = clocks->GetCurrentClock())
            now = clock->GetTime();
    // The model calls back with a cell and its points, so the popup and the gold tile are made
    // while the total is still being added up.
    const int32_t total = m_model.ScoreExplodedCells([this, now](BoardCell& cell, int32_t points) {
        m_cells->ShowScorePopup(points, cell, now);
        MakeGoldTile(int32_t(cell.x), int32_t(cell.y));
    });
    AddBoardScore(total);
    GetSceneLogicInterface().QueueDelayedLuaCall("ClearScorePopups();", 600, str(), 4, str());
    GetSceneLogicInterface().QueueDelayedLuaCall("ClearScorePopups();", 800, str(), 4, str());
}

// The result tells UseBonusOnCell whether the bonus was spent: when the model refuses the change,
// nothing is shown and the bonus is kept.
bool JBSurface::MakeGoldTile(int32_t x, int32_t y)
{
    if (!m_model.MakeGold(x, y))
        return false;
    m_cells->TurnGold(*GetCell(x, y));
    if (m_model.IsLastGold())
        if (TScript* lua = GetGameScript())
            lua->DoLuaString("PlayActionSound('jb_lastgold',1)");
    return true;
}

void JBSurface::RestoreGapAt(BoardCell& cell)
{
    m_cells->RestoreBaseTile(cell);
    // The centre is read after the base tile is restored, so the particles appear where the
    // restored tile stands.
    if (cell.tileSet != nullptr) {
        const TVec2 centre = cell.tileSet->GetCenter();
        SpawnParticles(centre.x, centre.y, 1, "particles/explosion.lua", 1000, 1000);
    }
}

} // namespace zandor_interactive
