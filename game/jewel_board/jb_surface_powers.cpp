// What special jewels do when they explode, the torches of a fire board, the
// moon of a moondust board and the storms of a desert board.
#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "game/animation/animation_manager.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/hud/hud_surface.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <algorithm>

using namespace QL50;

namespace zandor_interactive {

namespace {

constexpr int kHudKind = 4;
constexpr int kSpecialAddedDelay = 1550;
constexpr uint32_t kStormCoverDelay = 1000;
const char* const kCoinScript = "particles/rotating_coin.lua";
constexpr int kCoinTime = 1500;

} // namespace

// Works on the explosion list: the clock and the torch go by its first cell, the coins and the
// moondust by the whole list. With an empty list nothing happens.
void JBSurface::ApplySpecialPower(int32_t power)
{
    const std::vector<CellPos>& list = m_model.GetRules().explosionList;
    if (list.empty())
        return;
    const CellPos first = list.front();
    switch (power) {
    case SpecialPower::kClock: {
        const BoardCell* cell = GetCell(first.x, first.y);
        // A missing cell gives the largest index, which fails the range test below just as an
        // unknown type does, so the table is not read out of range.
        const uint32_t type = cell != nullptr ? cell->GetJewelTypeIndex() : uint32_t(-1);
        if (m_course->IsTimeUpPending() || type >= m_model.GetJewelTypes().size())
            break;
        // The type's bonus counts once for each exploded cell: a bonus of 1000 with 4 cells adds
        // 4000 ms. The product is taken in 64 bits, and a negative one is cut to 0 so that it
        // cannot turn into a huge unsigned time.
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
        const BoardCell* cell = GetCell(first.x, first.y);
        if (cell == nullptr || cell->torchNumber == 0 || !m_model.GetTorchFires().Ignite(first.x, first.y))
            break;
        // The sound is kept in m_fireSound so that a second torch does not start another on top of
        // it.
        if (!m_fireSound)
            m_fireSound = PlaySoundFromDatabase("jb_torch", 1.0f, true, 0, 0);
        break;
    }
    default:
        break;
    }
}

void JBSurface::AddTime(uint32_t ms)
{
    // A countdown at 0 has ended: it only flashes.
    auto hud = std::dynamic_pointer_cast<HudSurface>(GetGameWindowInterface().GetHud(true));
    if (hud && hud->GetRemainingMs() != 0)
        hud->SetRemainingMs(hud->GetRemainingMs() + ms);
    if (AnimationManager* animations = GetAnimationManager())
        animations->RestartAnimation("FlashTimer");
}

void JBSurface::CollectCoinsOfExplosion()
{
    std::vector<TVec2> coins;
    for (const CellPos& at : m_model.GetRules().explosionList) {
        BoardCell* cell = GetCell(at.x, at.y);
        if (cell == nullptr || !cell->jewel || cell->jewel->set == nullptr)
            continue;
        m_cells->StopJewelMotion(*cell, true);
        coins.push_back(cell->jewel->set->GetCenter());
    }
    CollectCoins(coins);
    GetSceneLogicInterface().QueueDelayedLuaCall("SpecialAdded()", kSpecialAddedDelay, "hud", kHudKind,
                                                 str());
}

// Hides the picture of the phase before and shows the present one: at phase 3, set 2 goes off and
// set 3 comes on. Older pictures are not touched, so this has to run at each step of the phase.
void JBSurface::ShowMoonPhase()
{
    const int32_t phase = m_model.GetMoonPhase();
    VisualItemManager* items = GetItemManager();
    if (items == nullptr)
        return;
    if (phase > 1)
        if (VisualItemSet* set = items->GetSet(Format("%s_ef_moonphase%i", GetName(), int(phase - 1)), true))
            set->SetEnabled(false);
    if (VisualItemSet* set = items->GetSet(Format("%s_ef_moonphase%i", GetName(), int(phase)), true))
        set->SetEnabled(true);
}

void JBSurface::StartStormTimer()
{
    m_stormTimer =
        CreateBasicSequencer(uint32_t(std::max<int32_t>(m_model.maximumStormInterval, 0)), true, false);
    m_stormDue = false;
}

// An ended timer leaves m_stormDue set, so a storm that falls due during a pause or outside play
// waits for a later update. The interval to the next storm begins when this one starts.
void JBSurface::UpdateSpecials()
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
    if (!m_stormDue || m_paused || (m_state != BoardState::kAwaitingInput && m_state != BoardState::kBusy))
        return;
    m_tips->ShowSandstormTip(1);
    m_tips->ShowSandstormTip(3);
    PlayActionSound("jb_sandstorm", 1.0f);
    QueueBoardCall("StormObscurers()", kStormCoverDelay);
    SpawnParticles(512.0f, 350.0f, 2, "particles/jewelboard_storm_effect_simple.lua", 6000, 6000);
    StartStormTimer();
}

void JBSurface::StormObscurers()
{
    // The call was queued 1000 ms earlier, and the board may have been solved or ended in the
    // meantime.
    if (m_state == BoardState::kIdle || m_state == BoardState::kEnding || m_state == BoardState::kSolved)
        return;
    std::unique_ptr<MersenneTwister> random = NewRandom();
    for (const CellPos& at : m_model.BuryStormCells(*random))
        m_cells->MakeCoverSet(m_model.GetBoard()[size_t(at.x)][size_t(at.y)], 1);
}

// The whole queue is sorted again, so a new coin higher up overtakes the waiting ones. A running
// timer is not restarted, which keeps the gap between coins when more are added.
void JBSurface::CollectCoins(const std::vector<TVec2>& positions)
{
    m_coinQueue.insert(m_coinQueue.end(), positions.begin(), positions.end());
    // Top-most first, then left-most.
    std::sort(m_coinQueue.begin(), m_coinQueue.end(),
              [](const TVec2& a, const TVec2& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    if (m_coinTimer && !m_coinQueue.empty() && !m_coinTimer->IsRunning())
        m_coinTimer->Restart();
}

void JBSurface::OnCoinTimerEnd(std::shared_ptr<Sequencer>)
{
    if (m_coinQueue.empty())
        return;
    const TVec2 coin = m_coinQueue.front();
    m_coinQueue.erase(m_coinQueue.begin());
    SpawnParticles(coin.x, coin.y, 2, kCoinScript, kCoinTime, kCoinTime);
    // Restarted after the last coin too: a coin that comes in soon afterwards waits out the rest
    // of the gap, and if none comes, the next end finds the queue empty and the timer stays
    // stopped.
    m_coinTimer->Restart();
}

// The board's own activation comes first because it sets up the HUD as well; the adventure parts
// are hidden afterwards so that they stay hidden.
void PremiumJewelboardSurface::Activate()
{
    JBSurface::Activate();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false))
        hud->HideAdventureHud();
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow("HudStatePremiumJewelboard");
}

} // namespace zandor_interactive
