// The course of one game on the board: its start and first fill, the refill
// at the end of each cascade, handing the board to the player, and
// abandoning a game.
#include "core/platform/format.h"
#include "game/animation/animation_manager.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/hud/hud_surface.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/jb_surface.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <algorithm>

using namespace QL50;

namespace zandor_interactive {

// Runs nothing at once: each step is queued as a Lua call with its own delay, counted from the
// moment of this call. OnStart and Restart both use it with their own times.
void JBSurface::QueueStartSequence(const StartTimes& times)
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    const auto later = [&](const str& code, uint32_t delay) {
        logic.QueueDelayedLuaCall(code, int(delay), str(), 4, str());
    };
    const auto particles = [&](const char* script, uint32_t duration, uint32_t delay) {
        later(Format("SpawnParticles(%f,%f,%i,'%s',%i,%i)", 512.0, 307.0, 1, script, int(duration),
                     int(duration)),
              delay);
    };
    later("StartJewelBoard();", times.start);
    particles("particles/message_ready.lua", times.readyMs, times.ready);
    later("PlayActionSound('ready',1);", times.ready);
    particles("particles/message_go.lua", times.goMs, times.go);
    later("PlayActionSound('go',1);", times.go);
    // Shares its delay with the "go" message, so the player's turn begins as that message appears.
    later("StartPlayerInput();", times.go);
}

void JBSurface::OnStart()
{
    MiniGameSurface::OnStart();
    // Only an idle board starts a game. ShowUpgradesWindow below moves the state to kUpgrades, so
    // a second OnStart returns here and does not queue the sequence twice.
    if (m_state != BoardState::kIdle)
        return;
    QueueStartSequence({2000, 3000, 2200, 5000, 1000});
    ShowUpgradesWindow();
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerJewelBoard);
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    // The cast gives null both without a HUD and for a HUD of another type, and the counters are
    // then left alone.
    if (auto* counters = dynamic_cast<HudSurface*>(hud.get())) {
        // A negative board time is raised to 0 before the cast; -1 would otherwise turn into a
        // huge unsigned count.
        counters->UpdateTimeCounter(unsigned(std::max(m_model.GetBoardTime(), 0)));
        counters->SetInventoryShown(false);
    }
    // The countdown waits for the player's turn.
    if (SceneHud* sceneHud = FindBoardHud())
        sceneHud->SetTimeCounterPaused(true);
}

namespace {

// The new jewels the rules plan, queued on the board as Lua steps.
class QueuedJewels : public BoardStepSink
{
public:
    // Keeps only a reference to the board, so a sink must not outlive the call it is made for.
    explicit QueuedJewels(const JBSurface& board) : m_board(board) {}
    void OnNewJewel(const CellPos& cell, uint32_t delay, bool first) override
    {
        m_board.QueueBoardCall(Format(first ? "AddSingleJewel(%i,%i,true)" : "AddSingleJewel(%i,%i,false)",
                                      int(cell.x), int(cell.y)),
                               delay);
    }

private:
    const JBSurface& m_board;
};

} // namespace

// Places no jewel itself. The model plans the column and reports each new jewel to the sink, which
// queues it; the result is what AddNewJewels takes as the column's fall time.
uint32_t JBSurface::FillColumn(uint32_t column, bool first)
{
    QueuedJewels queued(*this);
    return m_model.FillColumn(column, first, queued);
}

// Ends each step of a cascade. If a column reports a fall time, the next check is queued for after
// the landing. If none does, the board has settled, and a win, a postponed time-up and the
// player's turn are tried in that order.
void JBSurface::AddNewJewels(bool first)
{
    // A refill that arrives after the game was abandoned or won must not put jewels back on the
    // board.
    if (m_state == BoardState::kIdle || m_state == BoardState::kEnding || m_state == BoardState::kSolved)
        return;
    uint32_t longest = 0;
    // Counts down without going below zero in an unsigned type: 8 columns are visited as 7 to 0,
    // and 0 columns not at all.
    for (uint32_t column = m_model.GetColumns(); column-- > 0;)
        longest = std::max(longest, FillColumn(column, first));
    if (first && m_model.GetRows() > 0) {
        uint32_t sum = 0;
        // The first is heard at once, the others spread over the fall.
        PlaySoundFromDatabase("jb_startfall", 1.0f, false, 0, 0);
        for (uint32_t i = 1; i < m_model.GetRows(); ++i) {
            // Summing first and dividing last keeps rounding errors from piling up. With 8 rows
            // and a longest fall of 1600 the sounds come at 200, 400 and so on up to 1400.
            sum += longest;
            GetSceneLogicInterface().QueueDelayedLuaCall("PlayActionSound('jb_startfall',1)",
                                                         int(sum / m_model.GetRows()), "hud", 4, str());
        }
    }
    if (longest != 0) {
        if (first)
            QueueBoardCall("JewelStartGameplay()", longest + 600);
        // Runs 100 ms after the two calls queued at longest + 600, so the landing is dealt with
        // before results are checked. A longest fall of 1000 gives 1600 and 1700.
        QueueBoardCall("CheckForResults()", longest + 700);
        QueueBoardCall("JewelsFallenSound(false)", longest + 600);
        return;
    }
    // While the board is starting, a fill that adds nothing counts neither as a win nor as the end
    // of the time.
    if (m_state != BoardState::kStarting) {
        // Asked before the time-up, so a board solved by its last cascade is won even if the time
        // ran out meanwhile.
        if (OnSolved(false))
            return;
        if (m_timeUpPending) {
            // OnTimeUp postpones itself while the state is kBusy, so the state has to change
            // before the call.
            m_state = BoardState::kEnding;
            OnTimeUp();
            return;
        }
    }
    if (!IsActive())
        return;
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            m_cells->StopJewelMotion(cell, false);
    m_state = BoardState::kAwaitingInput;
    OfferFeatureTips();
}

// Brings the board back to its starting shape and then fills it. The test on the state relies on
// the order of the BoardState values: kAwaitingInput and whatever is declared after it refuse a
// start.
void JBSurface::StartJewelBoard()
{
    if (m_state >= BoardState::kAwaitingInput || m_state == BoardState::kStarting)
        return;
    // A pause taken in the last game does not carry over.
    m_paused = false;
    m_model.SetInitialFill(true);
    m_cells->DeleteDroppingJewels();
    m_model.ReleaseAwaitedCells();
    m_cells->RestoreBoardShape();
    // The fill below falls in from high above.
    m_state = BoardState::kStarting;
    m_model.GetTorchFires().ResetAll();
    if (m_model.HasFeature(BoardFeature::kStorms))
        StartStormTimer();
    // Needs the state set above, since AddNewJewels returns at once on an idle board.
    AddNewJewels(true);
    if (m_model.GetRules().coversPresent)
        m_cells->CreateStartCovers();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->ShowStatusMessage(GetLocalizedText("hud@msg@jewelboard_started"), false);
    StartHintTimer(m_model.GetBoardScore() == 0 && GetName() == str("jb_merchants_backroom"));
    // Set again because AddNewJewels moves on to kAwaitingInput when no jewel had to fall. The
    // turn must still wait for StartPlayerInput.
    m_state = BoardState::kStarting;
}

void JBSurface::StartPlayerInput()
{
    m_state = BoardState::kAwaitingInput;
    // Setting the mode again would take the HUD's count back to the stored
    // time.
    if (GameStateStore* store = GetGameStateStore())
        if (store->TimerMode->Peek() != kTimerJewelBoard)
            store->SetTimerMode(kTimerJewelBoard);
    UnlockInput();
    if (AnimationManager* animations = GetAnimationManager()) {
        animations->PatternHalfAnimShow("TimeCounterVisibility");
        animations->PatternHalfAnimHide("LocationNameVisibility");
    }
    // A board paused meanwhile starts its time when the game resumes.
    if (SceneHud* sceneHud = FindBoardHud())
        if (sceneHud->IsTimeCounterPaused() && !m_paused) {
            sceneHud->ResetTimeCounter();
            sceneHud->SetTimeCounterPaused(false);
        }
    if (m_hintTimer)
        m_hintTimer->Resume();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetResetButtonVisible(true);
        hud->SetBackButtonVisible(true);
    }
}

// Passes through kEnding and finishes in kIdle, from where StartJewelBoard accepts a new game. The
// jewels go later, through the calls queued here.
void JBSurface::AbandonGame()
{
    if (m_state == BoardState::kEnding)
        return;
    m_state = BoardState::kEnding;
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerNone);
    LockInput();
    if (m_model.AnyPieceOnBoard())
        QueueBoardCall("ClearBoard();", 200);
    // Follows two seconds after ClearBoard, which is queued at 200 ms; OnSolved keeps the same gap
    // with 2200 and 4200.
    QueueBoardCall("ClearJewels();", 2200);
    m_jewelsClearPending = true;
    if (m_model.GetRules().coversPresent)
        m_cells->RemoveCoverSets();
    if (m_fireSound) {
        m_fireSound->Stop();
        m_fireSound.reset();
        PlaySoundFromDatabase("jb_torch_end", 1.0f, false, 0, 0);
    }
    m_model.ForgetStorms();
    m_model.GetTorchFires().AdvanceAll();
    m_model.ResetMoondust();
    if (m_model.HasFeature(BoardFeature::kMoondust))
        for (int phase = 1; phase <= 10; ++phase)
            if (VisualItemSet* set =
                    GetItemManager()->GetSet(Format("%s_ef_moonphase%i", GetName(), phase), true))
                set->SetEnabled(false);
    m_model.ReleaseAwaitedCells();
    // Adding the negated score cancels it: 350 becomes 350 - 350 = 0.
    AddBoardScore(-m_model.GetBoardScore());
    m_model.SetShapeRestoreNeeded(true);
    SetSelection(-1, -1);
    m_paused = false;
    m_state = BoardState::kIdle;
}

// Returns true only when this call ended the game. Skipping bypasses the test for a solved board,
// but m_finished lets either way through just once.
bool JBSurface::OnSolved(bool skipped)
{
    if (m_finished || (!skipped && !m_model.IsSolved()))
        return false;
    if (m_fireSound) {
        m_fireSound->Stop();
        m_fireSound.reset();
    }
    ClearStormTimer();
    if (m_model.GetRules().coversPresent)
        m_cells->RemoveCoverSets();
    PlaySoundFromDatabase("jb_win", 1.0f, false, 0, 0);
    m_state = BoardState::kSolved;
    if (m_hintTimer)
        m_hintTimer->Pause();
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (hud)
        hud->SetResetButtonVisible(false);
    m_finished = true;
    int32_t secondsLeft = 0;
    if (GameStateStore* store = GetGameStateStore()) {
        // Leaving the board's mode hands the HUD's count to the store.
        store->SetTimerMode(kTimerNone);
        // Read after the mode change, which is what brings the stored value up to date.
        // Milliseconds become whole seconds, so 95400 gives 95 and a bonus of 1095 below.
        secondsLeft = int32_t(store->JbTimerValue->Peek() / 1000);
    }
    AddBoardScore(1000 + secondsLeft);
    LockInput();
    SpawnParticles(512.0f, 307.0f, 1, "particles/message_jewelboardcompleted.lua", 12000, 12000);
    QueueBoardCall("ClearBoard();", 2200);
    QueueBoardCall("ClearJewels();", 4200);
    GetSceneLogicInterface().SetItemState(Format("%s_minigame", GetName()), 5000);
    Complete(skipped);
    // A board with its own end script does not queue the leaving here. The 5300 ms fall after
    // ClearJewels at 4200.
    if (m_model.GetLuaOnEnd().IsEmpty())
        GetSceneLogicInterface().QueueDelayedLuaCall(Format("LeaveBackFrom('%s');", GetName()), 5300, "hud",
                                                     4, str());
    return true;
}

// May be called in the middle of a cascade. It then only leaves m_timeUpPending set, and
// AddNewJewels calls it again once the jewels have settled.
void JBSurface::OnTimeUp()
{
    m_timeUpPending = true;
    if (m_state == BoardState::kBusy)
        return;
    ++m_timeUpCount;
    GameStateStore* store = GetGameStateStore();
    // The first two time-ups restart the board. From the third on the player is offered to skip
    // it, unless the game is already complete or there is no store.
    if (m_timeUpCount > 2 && store != nullptr && !store->IsGameComplete()) {
        ShowJewelSkipDialog();
        return;
    }
    // Restart and AbandonGame both return at once in kEnding, the state AddNewJewels sets before
    // calling here, so it has to be replaced first.
    m_state = BoardState::kBusy;
    Restart();
    if (store != nullptr) {
        // Must follow Restart, which stores the plain board time. Each time-up adds a minute: a
        // board time of 180000 becomes 240000 after the first and 300000 after the second.
        store->JbTimerValue->Get() = unsigned(m_model.GetBoardTime()) + 60000u * m_timeUpCount;
        store->SetTimerMode(kTimerNone);
    }
    SpawnParticles(512.0f, 307.0f, 1, "particles/message_time.lua", 2200, 2200);
    PlaySoundFromDatabase("jb_timesup", 1.0f, false, 0, 0);
    m_timeUpPending = false;
}

void JBSurface::Restart()
{
    if (m_state == BoardState::kIdle || m_state == BoardState::kEnding || m_state == BoardState::kSolved)
        return;
    m_hintDotShown = false;
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetResetButtonVisible(false);
        hud->SetBackButtonVisible(false);
    }
    AbandonGame();
    // At 3100 ms the window opens after the ClearJewels that AbandonGame queued for 2200.
    GetSceneLogicInterface().QueueDelayedLuaCall("ShowUpgradesWindow();", 3100, str(), 4, str());
    QueueStartSequence({4000, 4000, 1000, 6000, 1000});
    m_model.GetRules().allTorchesLit = false;
    if (GameStateStore* store = GetGameStateStore())
        store->JbTimerValue->Get() = unsigned(m_model.GetBoardTime());
    m_model.GetRules().lastGeneratedType = -1;
    m_lastHint.from = CellPos{-1, -1};
}

void JBSurface::ClearBoard()
{
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            m_cells->RemoveSingleJewel(int32_t(cell.x), int32_t(cell.y), false);
}

} // namespace zandor_interactive
