// The powers on the board: the HUD's jewel-board bonuses used on it, and
// what special jewels do when they explode, the torches of a fire board, the
// moon of a moondust board and the storms of a desert board.
#include "game/jewel_board/board_powers.h"

#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/hud/hud_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/core/basic_sequencer.h"
#include "game/core/events.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"

#include <algorithm>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int kHudKind = 4;
constexpr int kSpecialAddedDelay = 1550;
constexpr uint32_t kStormCoverDelay = 1000;
constexpr uint32_t kCoinTimerMs = 100;
const char* const kCoinScript = "particles/rotating_coin.lua";
constexpr int kCoinTime = 1500;

// Both callers here pass false for the refund, since by then the bonus has had its effect.
void ForgetBonus(bool refund)
{
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->CancelJbBonus(refund, false);
}

} // namespace

BoardPowers::BoardPowers(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
}

// The coin timer is a shared object and may outlive this one, so its event must not keep a handler
// that points here. The handler is built from the same object and method as in MakeCoinTimer, and
// the two have to stay alike.
BoardPowers::~BoardPowers()
{
    if (m_coinTimer)
        Unsubscribe(new ParametricHandler<BoardPowers, std::shared_ptr<Sequencer>>(
                        this, &BoardPowers::OnCoinTimerEnd),
                    m_coinTimer->Finished);
}

// Without a store the answer is 0, the same as for no bonus held.
unsigned BoardPowers::GetSelectedBonus()
{
    GameStateStore* store = GetGameStateStore();
    return store != nullptr ? store->SelectedJbBonus->Peek() : 0;
}

// Until this has run, CollectCoins only queues its coins, as it has no timer to start.
void BoardPowers::MakeCoinTimer()
{
    m_coinTimer = CreateBasicSequencer(kCoinTimerMs, true, true);
    Subscribe(
        new ParametricHandler<BoardPowers, std::shared_ptr<Sequencer>>(this, &BoardPowers::OnCoinTimerEnd),
        m_coinTimer->Finished);
}

// A missing, iced or clouded cell leaves the bonus in the player's hand, and so does a cell that
// MakeGoldTile refuses. An occupied cell always costs the bonus.
void BoardPowers::UseBonusOnCell(int32_t x, int32_t y)
{
    BoardCell* cell = m_model.GetCell(x, y);
    if (cell == nullptr || cell->iced || cell->clouded)
        return;
    if (cell->IsOccupied()) {
        // A buried jewel only loses its cover.
        m_model.GetRules().MarkForExplosion(x, y);
        SpendBonusOnExplosion();
        return;
    }
    // An empty or blocked cell turns gold without an explosion.
    if (m_board.Cascade().MakeGoldTile(x, y))
        ForgetBonus(false);
}

void BoardPowers::UseBonusShape(int32_t x, int32_t y)
{
    // The marking uses the current shape, so the shape may advance only afterwards, ready for the
    // next bonus.
    m_model.MarkBonusShape(x, y);
    SpendBonusOnExplosion();
    m_model.AdvanceBonusShape();
    m_board.Frame().HideBonusPreviews();
}

void BoardPowers::UseBonusRow(int32_t x)
{
    // The cells returned by the marking are turned gold directly; the marked ones are left to the
    // explosion that follows.
    for (const CellPos& at : m_model.MarkBonusRow(x))
        m_board.Cascade().MakeGoldTile(at.x, at.y);
    SpendBonusOnExplosion();
}

void BoardPowers::UseBonusColour(int32_t x, int32_t y)
{
    m_model.MarkBonusColour(x, y);
    SpendBonusOnExplosion();
}

void BoardPowers::ResolveBonusExplosion()
{
    m_board.Cascade().ExplodeMarked(true);
    // A marking that changed nothing is left behind by the explosion.
    m_model.GetRules().explosionList.clear();
    m_board.Cascade().PlayExplosionSound(true);
    // Even a bonus that exploded nothing ends its turn through the fall:
    // the board steps never come at once.
    const uint32_t longest = m_board.Cells().GetLongestExplosion();
    // Both calls wait for the longest explosion, and the clearing is queued first so that the fall
    // finds the exploded cells already cleared.
    m_board.QueueBoardCall("ClearExplosions();", longest);
    m_board.QueueBoardCall("DoFall();", longest);
    m_board.Cascade().ScoreExplodedCells();
    m_board.Cells().TakeLongestExplosion();
}

// The board turns busy here and leaves that state through the queued fall, so the bonus is given
// up only once that fall is queued.
void BoardPowers::SpendBonusOnExplosion()
{
    ResolveBonusExplosion();
    m_board.SetBoardState(BoardState::kBusy);
    ForgetBonus(false);
}

// A power acts once for the whole explosion list, not once per jewel. The clock and the torch look
// only at the first cell of the list, while coins and moondust count them all.
void BoardPowers::ApplySpecialPower(int32_t power)
{
    const std::vector<CellPos>& list = m_model.GetRules().explosionList;
    if (list.empty())
        return;
    const CellPos first = list.front();
    switch (power) {
    case SpecialPower::kClock: {
        const BoardCell* cell = m_model.GetCell(first.x, first.y);
        // A missing cell gives the largest unsigned value, which the range check below rejects
        // like any other bad type.
        const uint32_t type = cell != nullptr ? cell->GetJewelTypeIndex() : uint32_t(-1);
        if (m_board.Course().IsTimeUpPending() || type >= m_model.GetJewelTypes().size())
            break;
        // Four jewels of a type with a bonus of 500 add 2000 ms. The product is made in 64 bits
        // and a negative one counts as 0, as it would otherwise turn into a huge unsigned time.
        const int64_t ms = int64_t(m_model.GetJewelTypes()[type]->bonus) * int64_t(list.size());
        AddTime(uint32_t(std::max<int64_t>(ms, 0)));
        break;
    }
    case SpecialPower::kGoldCoin:
        CollectCoinsOfExplosion();
        break;
    case SpecialPower::kMoondust:
        if (m_model.CollectMoondust(list.size()))
            ShowMoonPhase();
        break;
    case SpecialPower::kIgnite: {
        const BoardCell* cell = m_model.GetCell(first.x, first.y);
        if (cell == nullptr || cell->torchNumber == 0 || !m_model.GetTorchFires().Ignite(first.x, first.y))
            break;
        // The sound is started by the first torch lit and kept, so further torches do not start it
        // again.
        if (!m_fireSound)
            m_fireSound = PlaySoundFromDatabase("jb_torch", 1.0f, true, 0, 0);
        break;
    }
    default:
        break;
    }
}

void BoardPowers::AddTime(uint32_t ms)
{
    // A countdown at 0 has ended: it only flashes.
    auto hud = std::dynamic_pointer_cast<HudSurface>(GetGameWindowInterface().GetHud(true));
    if (hud && hud->GetRemainingMs() != 0)
        hud->SetRemainingMs(hud->GetRemainingMs() + ms);
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation("FlashTimer");
}

void BoardPowers::CollectCoinsOfExplosion()
{
    std::vector<TVec2> coins;
    for (const CellPos& at : m_model.GetRules().explosionList) {
        BoardCell* cell = m_model.GetCell(at.x, at.y);
        if (cell == nullptr || !cell->jewel || cell->jewel->set == nullptr)
            continue;
        // The motion is stopped before the centre is read, because the coin starts from that
        // position.
        m_board.Cells().StopJewelMotion(*cell, true);
        coins.push_back(cell->jewel->set->GetCenter());
    }
    CollectCoins(coins);
    GetSceneLogicInterface().QueueDelayedLuaCall("SpecialAdded()", kSpecialAddedDelay, "hud", kHudKind,
                                                 str());
}

void BoardPowers::ShowMoonPhase()
{
    const int32_t phase = m_model.GetMoonPhase();
    VisualItemManager* items = m_board.GetItemManager();
    if (items == nullptr)
        return;
    // Phase 1 has no picture before it. For phase 3 the second picture is hidden and the third
    // shown; the first has to be gone already, hidden when phase 2 came.
    if (phase > 1)
        if (VisualItemSet* set =
                items->GetSet(Format("%s_ef_moonphase%i", m_board.GetName(), int(phase - 1)), true))
            set->SetEnabled(false);
    if (VisualItemSet* set = items->GetSet(Format("%s_ef_moonphase%i", m_board.GetName(), int(phase)), true))
        set->SetEnabled(true);
}

// A negative interval becomes 0 before the conversion, which would otherwise make it an enormous
// unsigned wait.
void BoardPowers::StartStormTimer()
{
    m_stormTimer =
        CreateBasicSequencer(uint32_t(std::max<int32_t>(m_model.maximumStormInterval, 0)), true, false);
    m_stormDue = false;
}

// A storm comes in two stages: the timer running out makes it due, and it breaks when the board is
// next in play and not paused. Until then the due flag stays set, so a storm that falls into a
// pause is delayed and not lost. The torches are updated on every call, storms or not.
void BoardPowers::UpdateSpecials()
{
    m_model.GetTorchFires().Update();
    if (!m_model.HasFeature(BoardFeature::kStorms))
        return;
    if (!m_stormDue && m_stormTimer) {
        m_stormTimer->Update();
        if (m_stormTimer->IsAtEnd()) {
            ClearStormTimer();
            m_stormDue = true;
        }
    }
    if (!m_stormDue || m_board.Frame().IsPaused() ||
        (m_board.GetBoardState() != BoardState::kAwaitingInput &&
         m_board.GetBoardState() != BoardState::kBusy))
        return;
    m_board.Tips().ShowSandstormTip(1);
    m_board.Tips().ShowSandstormTip(3);
    PlayActionSound("jb_sandstorm", 1.0f);
    m_board.QueueBoardCall("StormObscurers()", kStormCoverDelay);
    SpawnBoardParticles(512.0f, 350.0f, 2, "particles/jewelboard_storm_effect_simple.lua", 6000, 6000);
    // The next interval counts from the start of this storm, not from the end of its effect.
    StartStormTimer();
}

// This runs from the queue, a second after the storm began, and the game may have been solved or
// ended in between; hence the state is checked again.
void BoardPowers::StormObscurers()
{
    if (m_board.GetBoardState() == BoardState::kIdle || m_board.GetBoardState() == BoardState::kEnding ||
        m_board.GetBoardState() == BoardState::kSolved)
        return;
    std::unique_ptr<MersenneTwister> random = NewBoardRandom();
    for (const CellPos& at : m_model.BuryStormCells(*random))
        m_board.Cells().MakeCoverSet(m_model.GetBoard()[size_t(at.x)][size_t(at.y)], 1);
}

// New coins join those still waiting and the whole queue is sorted again: (300, 100), (100, 200)
// and (200, 100) leave as (200, 100), (300, 100), (100, 200). A running timer is left alone, or
// each new batch would put off the next coin.
void BoardPowers::CollectCoins(const std::vector<TVec2>& positions)
{
    m_coinQueue.insert(m_coinQueue.end(), positions.begin(), positions.end());
    // Top-most first, then left-most.
    std::sort(m_coinQueue.begin(), m_coinQueue.end(),
              [](const TVec2& a, const TVec2& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    if (m_coinTimer && !m_coinQueue.empty() && !m_coinTimer->IsRunning())
        m_coinTimer->Restart();
}

void BoardPowers::OnCoinTimerEnd(std::shared_ptr<Sequencer>)
{
    if (m_coinQueue.empty())
        return;
    const TVec2 coin = m_coinQueue.front();
    m_coinQueue.erase(m_coinQueue.begin());
    SpawnBoardParticles(coin.x, coin.y, 2, kCoinScript, kCoinTime, kCoinTime);
    // The timer also restarts after the last coin; its next end finds the queue empty and the
    // chain stops. Three coins queued while it rests thus appear about 100, 200 and 300 ms later.
    m_coinTimer->Restart();
}

} // namespace zandor_interactive
