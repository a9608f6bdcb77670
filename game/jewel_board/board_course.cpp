// The course of one game on the board: its start and first fill, the refill
// at the end of each cascade, handing the board to the player, and its ends.
#include "game/jewel_board/board_course.h"

#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_dialogs.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_swaps.h"
#include "game/jewel_board/board_tips.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jewel_board_model.h"

#include "game/hud/hud_surface.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/core/clock_manager.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/statistics_manager.h"

#include "core/platform/format.h"

#include <algorithm>

using namespace QL50;

namespace zandor_interactive {

BoardCourse::BoardCourse(JBSurface& board, JewelBoardModel& model) : m_board(board), m_model(model)
{
}

BoardCourse::~BoardCourse() = default;

// Nothing starts at once: each step is a Lua call queued with its own delay, counted from this
// call. The start delay has to be shorter than the go delay, because StartJewelBoard does nothing
// once the board is in kAwaitingInput, the state StartPlayerInput sets; in the wrong order the
// board would never be filled.
void BoardCourse::QueueStartSequence(const StartTimes& times)
{
    SceneLogicInterface& logic = GetSceneLogicInterface();
    const auto later = [&](const str& code, uint32_t delay) {
        logic.QueueDelayedLuaCall(code, int(delay), str(), 4, str());
    };
    // The call is built as Lua text, so the script path stands in single quotes and the duration
    // is cast to int for %i. The duration fills both of the last two arguments.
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
    // The player gets the board at the same delay as the go message, not after it has faded.
    later("StartPlayerInput();", times.go);
}

void BoardCourse::OnStart()
{
    // A board that has left kIdle keeps its game: a second countdown queued over it would repeat
    // the messages and call StartPlayerInput again.
    if (m_board.GetBoardState() != BoardState::kIdle)
        return;
    QueueStartSequence({2000, 3000, 2200, 5000, 1000});
    m_board.Dialogs().ShowUpgradesWindow();
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerJewelBoard);
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    // The cast gives null both for a missing HUD and for one of another type, so either way the
    // counters are skipped.
    if (auto* counters = dynamic_cast<HudSurface*>(hud.get())) {
        // A negative board time is raised to 0 before the cast; -1 would otherwise become
        // 4294967295.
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
    explicit QueuedJewels(const JBSurface& board) : m_board(board) {}
    void OnNewJewel(const CellPos& cell, uint32_t delay, bool first) override
    {
        // The flag is written into the Lua text as a literal: cell (3,0) gives
        // "AddSingleJewel(3,0,true)" for a first jewel. The delay is the one the model planned for
        // this cell.
        m_board.QueueBoardCall(Format(first ? "AddSingleJewel(%i,%i,true)" : "AddSingleJewel(%i,%i,false)",
                                      int(cell.x), int(cell.y)),
                               delay);
    }

private:
    const JBSurface& m_board;
};

} // namespace

// The model plans the column and reports each new jewel to the sink, which only queues it: on
// return the jewels are still to come. The result is the delay AddNewJewels waits for, 0 when the
// column needs nothing. The sink lives on the stack, so it is good for this call only.
uint32_t BoardCourse::FillColumn(uint32_t column, bool first)
{
    QueuedJewels queued(m_board);
    return m_model.FillColumn(column, first, queued);
}

// Fills every column, then takes one of two ways. If jewels are coming, the follow-up calls are
// queued behind the slowest column and the board's state stays as it is. If none are, the cascade
// is over: a win is looked for first, then a time-up that had to wait, and only then does the
// player get the board.
void BoardCourse::AddNewJewels(bool first)
{
    if (m_board.GetBoardState() == BoardState::kIdle || m_board.GetBoardState() == BoardState::kEnding ||
        m_board.GetBoardState() == BoardState::kSolved)
        return;
    uint32_t longest = 0;
    // The test comes before the decrement, so the unsigned index never wraps: 3 columns give 2, 1,
    // 0, and no columns give no pass.
    for (uint32_t column = m_model.GetColumns(); column-- > 0;)
        longest = std::max(longest, FillColumn(column, first));
    if (first && m_model.GetRows() > 0) {
        uint32_t sum = 0;
        // The first is heard at once, the others spread over the fall.
        PlaySoundFromDatabase("jb_startfall", 1.0f, false, 0, 0);
        for (uint32_t i = 1; i < m_model.GetRows(); ++i) {
            // Adding up first and dividing afterwards spreads the sounds evenly: with 5 rows and a
            // longest delay of 1000 they come at 200, 400, 600 and 800.
            sum += longest;
            GetSceneLogicInterface().QueueDelayedLuaCall("PlayActionSound('jb_startfall',1)",
                                                         int(sum / m_model.GetRows()), "hud", 4, str());
        }
    }
    if (longest != 0) {
        // JewelStartGameplay comes 100 ms before CheckForResults, so the board has left kStarting
        // by the time the results are checked. With a longest delay of 900 they run at 1500 and
        // 1600.
        if (first)
            m_board.QueueBoardCall("JewelStartGameplay()", longest + 600);
        m_board.QueueBoardCall("CheckForResults()", longest + 700);
        m_board.QueueBoardCall("JewelsFallenSound(false)", longest + 600);
        return;
    }
    // During the start neither a win nor a time-up is looked at. Afterwards the win goes first, so
    // a last cascade that solves the board counts even when the time ran out during it.
    if (m_board.GetBoardState() != BoardState::kStarting) {
        if (m_board.OnSolved(false))
            return;
        if (m_timeUpPending) {
            // The state has to leave kBusy before the call: OnTimeUp on a busy board only notes
            // the time-up again and returns, and the game would never end.
            m_board.SetBoardState(BoardState::kEnding);
            m_board.OnTimeUp();
            return;
        }
    }
    if (!m_board.IsActive())
        return;
    // Jewels are brought to rest before the state lets the player touch them.
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            m_board.Cells().StopJewelMotion(cell, false);
    m_board.SetBoardState(BoardState::kAwaitingInput);
    m_board.Tips().OfferFeatureTips();
}

// Queued by QueueStartSequence, so the board may have moved on by the time it runs; a game already
// starting or under way is left alone. The clean-up of the last game comes before the fill, which
// needs the restored shape and the initial-fill flag.
void BoardCourse::StartJewelBoard()
{
    if (m_board.GetBoardState() >= BoardState::kAwaitingInput ||
        m_board.GetBoardState() == BoardState::kStarting)
        return;
    // A pause taken in the last game does not carry over.
    m_board.Frame().SetPaused(false);
    m_model.SetInitialFill(true);
    m_board.Cells().DeleteDroppingJewels();
    m_model.ReleaseAwaitedCells();
    m_board.Cells().RestoreBoardShape();
    // The fill below falls in from high above.
    m_board.SetBoardState(BoardState::kStarting);
    // kStarting is already set here because AddNewJewels returns at once on a board that is still
    // kIdle.
    m_model.GetTorchFires().ResetAll();
    if (m_model.HasFeature(BoardFeature::kStorms))
        m_board.Powers().StartStormTimer();
    AddNewJewels(true);
    if (m_model.GetRules().coversPresent)
        m_board.Cells().CreateStartCovers();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->ShowStatusMessage(GetLocalizedText("hud@msg@jewelboard_started"), false);
    m_board.Tips().StartHintTimer(m_model.GetBoardScore() == 0 &&
                                  m_board.GetName() == str("jb_merchants_backroom"));
    // Set again because AddNewJewels goes straight to kAwaitingInput when no column needs a jewel.
    // The player still has to wait for StartPlayerInput.
    m_board.SetBoardState(BoardState::kStarting);
}

// Ends the countdown: it undoes the input lock and the hidden buttons a restart left behind, and
// lets the time and the hint timer run.
void BoardCourse::StartPlayerInput()
{
    m_board.SetBoardState(BoardState::kAwaitingInput);
    // Setting the mode again would take the HUD's count back to the stored
    // time.
    if (GameStateStore* store = GetGameStateStore())
        if (store->TimerMode->Peek() != kTimerJewelBoard)
            store->SetTimerMode(kTimerJewelBoard);
    m_board.UnlockInput();
    if (AnimationManager* animations = GetAnimationManager()) {
        animations->PatternHalfAnimShow("TimeCounterVisibility");
        animations->PatternHalfAnimHide("LocationNameVisibility");
    }
    // A board paused meanwhile starts its time when the game resumes.
    if (SceneHud* sceneHud = FindBoardHud())
        if (sceneHud->IsTimeCounterPaused() && !m_board.Frame().IsPaused()) {
            // The count is reset while it still stands, and only then released.
            sceneHud->ResetTimeCounter();
            sceneHud->SetTimeCounterPaused(false);
        }
    if (m_board.Tips().GetHintTimer())
        m_board.Tips().GetHintTimer()->Resume();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetResetButtonVisible(true);
        hud->SetBackButtonVisible(true);
    }
}

// Ends the game without a result. State, score and effects are reset at once, but the jewels go
// later through the two queued calls, and the input stays locked until ClearJewels or
// StartPlayerInput opens it. kEnding during the work keeps a second call out; kIdle at the end
// lets OnStart begin anew.
void BoardCourse::AbandonGame()
{
    if (m_board.GetBoardState() == BoardState::kEnding)
        return;
    m_board.SetBoardState(BoardState::kEnding);
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerNone);
    m_board.LockInput();
    if (m_model.AnyPieceOnBoard())
        m_board.QueueBoardCall("ClearBoard();", 200);
    // Queued even for an empty board, since ClearJewels also unlocks the input and runs a waiting
    // exit confirmation. The 2000 ms after ClearBoard leave the jewels time to go.
    m_board.QueueBoardCall("ClearJewels();", 2200);
    m_jewelsClearPending = true;
    if (m_model.GetRules().coversPresent)
        m_board.Cells().RemoveCoverSets();
    if (m_board.Powers().GetFireSound()) {
        m_board.Powers().GetFireSound()->Stop();
        m_board.Powers().SetFireSound(nullptr);
        PlaySoundFromDatabase("jb_torch_end", 1.0f, false, 0, 0);
    }
    m_model.ForgetStorms();
    m_model.GetTorchFires().AdvanceAll();
    m_model.ResetMoondust();
    if (m_model.HasFeature(BoardFeature::kMoondust))
        for (int phase = 1; phase <= 10; ++phase)
            if (VisualItemSet* set = m_board.GetItemManager()->GetSet(
                    Format("%s_ef_moonphase%i", m_board.GetName(), phase), true))
                set->SetEnabled(false);
    m_model.ReleaseAwaitedCells();
    // Taking the score back through AddBoardScore corrects the act's statistics and the HUD as
    // well: a score of 450 is booked as -450.
    AddBoardScore(-m_model.GetBoardScore());
    m_model.SetShapeRestoreNeeded(true);
    m_board.Swaps().SetSelection(-1, -1);
    m_board.Frame().SetPaused(false);
    m_board.SetBoardState(BoardState::kIdle);
}

// True only for the call that ends the game; m_finished turns away every later one. A skipped
// board needs no check of the rules but otherwise takes the same path, bonus included.
bool BoardCourse::OnSolved(bool skipped)
{
    if (m_finished || (!skipped && !m_model.IsSolved()))
        return false;
    if (m_board.Powers().GetFireSound()) {
        m_board.Powers().GetFireSound()->Stop();
        m_board.Powers().SetFireSound(nullptr);
    }
    m_board.Powers().ClearStormTimer();
    if (m_model.GetRules().coversPresent)
        m_board.Cells().RemoveCoverSets();
    PlaySoundFromDatabase("jb_win", 1.0f, false, 0, 0);
    m_board.SetBoardState(BoardState::kSolved);
    if (m_board.Tips().GetHintTimer())
        m_board.Tips().GetHintTimer()->Pause();
    std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true);
    if (hud)
        hud->SetResetButtonVisible(false);
    m_finished = true;
    int32_t secondsLeft = 0;
    if (GameStateStore* store = GetGameStateStore()) {
        // Leaving the board's mode hands the HUD's count to the store.
        store->SetTimerMode(kTimerNone);
        // The stored time is in milliseconds and the division drops the rest: 83400 left gives 83,
        // and so a bonus of 1083. Without a store the bonus is 1000.
        secondsLeft = int32_t(store->JbTimerValue->Peek() / 1000);
    }
    AddBoardScore(1000 + secondsLeft);
    m_board.LockInput();
    SpawnBoardParticles(512.0f, 307.0f, 1, "particles/message_jewelboardcompleted.lua", 12000, 12000);
    m_board.QueueBoardCall("ClearBoard();", 2200);
    m_board.QueueBoardCall("ClearJewels();", 4200);
    GetSceneLogicInterface().SetItemState(Format("%s_minigame", m_board.GetName()), 5000);
    m_board.Complete(skipped);
    // A level with its own end script gets no automatic leaving. Otherwise the board is left at
    // 5300 ms, after ClearJewels at 4200.
    if (m_model.GetLuaOnEnd().IsEmpty())
        GetSceneLogicInterface().QueueDelayedLuaCall(Format("LeaveBackFrom('%s');", m_board.GetName()), 5300,
                                                     "hud", 4, str());
    return true;
}

// On a busy board the time-up is only noted, and AddNewJewels calls again once the cascade has
// come to rest. The first two time-ups restart the board with more time; from the third on the
// skip dialog comes instead, unless the game is complete or there is no store.
void BoardCourse::OnTimeUp()
{
    m_timeUpPending = true;
    if (m_board.GetBoardState() == BoardState::kBusy)
        return;
    ++m_timeUpCount;
    GameStateStore* store = GetGameStateStore();
    if (m_timeUpCount > 2 && store != nullptr && !store->IsGameComplete()) {
        ShowJewelSkipDialog();
        return;
    }
    // AddNewJewels arrives here with kEnding, in which Restart would return without doing
    // anything.
    m_board.SetBoardState(BoardState::kBusy);
    m_board.Restart();
    if (store != nullptr) {
        // Has to follow Restart, which writes the plain board time into the same value. Each
        // time-up adds another minute: a board time of 180000 becomes 240000 after the first and
        // 300000 after the second.
        store->JbTimerValue->Get() = unsigned(m_model.GetBoardTime()) + 60000u * m_timeUpCount;
        store->SetTimerMode(kTimerNone);
    }
    SpawnBoardParticles(512.0f, 307.0f, 1, "particles/message_time.lua", 2200, 2200);
    PlaySoundFromDatabase("jb_timesup", 1.0f, false, 0, 0);
    m_timeUpPending = false;
}

// Abandons the running game and queues the next start sequence straight away, without going
// through OnStart.
void BoardCourse::Restart()
{
    if (m_board.GetBoardState() == BoardState::kIdle || m_board.GetBoardState() == BoardState::kEnding ||
        m_board.GetBoardState() == BoardState::kSolved)
        return;
    m_board.Tips().ClearSwapTipPending();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true)) {
        hud->SetResetButtonVisible(false);
        hud->SetBackButtonVisible(false);
    }
    AbandonGame();
    // Comes after the ClearJewels that AbandonGame queued for 2200 ms, so the window opens once
    // the old jewels are gone.
    GetSceneLogicInterface().QueueDelayedLuaCall("ShowUpgradesWindow();", 3100, str(), 4, str());
    QueueStartSequence({4000, 4000, 1000, 6000, 1000});
    m_model.GetRules().allTorchesLit = false;
    if (GameStateStore* store = GetGameStateStore())
        store->JbTimerValue->Get() = unsigned(m_model.GetBoardTime());
    // The rules' memory of the last generated jewel must not reach into the new game's first fill.
    m_model.GetRules().lastGeneratedType = -1;
    m_board.Tips().ForgetLastHint();
}

// Goes over every cell, empty ones and gaps included. The cells' jewel objects and sets are
// finally disposed of by ClearJewels, queued 2000 ms later.
void BoardCourse::ClearBoard()
{
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row)
            m_board.Cells().RemoveSingleJewel(int32_t(cell.x), int32_t(cell.y), false);
}

// Keeps the act's statistics, the HUD and the model's own score in step, so points should not be
// given to the model alone. Negative points are valid; AbandonGame uses them.
void BoardCourse::AddBoardScore(int32_t points)
{
    if (StatisticsManager* statistics = GetStatisticsManager())
        statistics->GetCurrentActStatistics().AddJewelboardScore(points);
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->UpdateScoreCounter();
    m_model.AddBoardScore(points);
}

// Queued by the first fill for when its jewels have landed. It changes the state only; unlocking
// the input is left to StartPlayerInput.
void BoardCourse::JewelStartGameplay()
{
    m_board.SetBoardState(BoardState::kAwaitingInput);
}

void BoardCourse::JewelsFallenSound(bool silent)
{
    if (!silent)
        PlaySoundFromDatabase("jb_fall", 1.0f, false, 0, 0);
}

void BoardCourse::ClearJewels()
{
    m_model.GetJewelManager().ClearAll();
    VisualItemManager* items = m_board.GetItemManager();
    for (BoardRow& row : m_model.GetBoard())
        for (BoardCell& cell : row) {
            if (!cell.jewel)
                continue;
            // The set's pointer is taken first, because the jewel that holds it is gone after the
            // reset.
            VisualItemSet* set = cell.jewel->set;
            cell.jewel.reset();
            if (set == nullptr)
                continue;
            // The set leaves the dropping list before it is deleted; otherwise
            // DeleteDroppingJewels would later find a dangling pointer there.
            m_board.Cells().ForgetDroppingJewel(set);
            if (items != nullptr)
                items->DeleteSet(set);
        }
    m_model.ForgetJewelCounts();
    m_board.UnlockInput();
    // What the exit question confirmed waited for the abandoned game's
    // jewels to go.
    if (m_jewelsClearPending) {
        // Cleared before the call, since OnExitConfirmed would otherwise take the jewels as still
        // waiting and not run the confirmation.
        m_jewelsClearPending = false;
        OnExitConfirmed();
    }
}

void BoardCourse::OnExitConfirmed()
{
    // An abandoned game's jewels go first: ClearJewels runs it then. Asked
    // in the pause window, every clock stands and the queued clearing would
    // never come: the player would be left in the pause, and after it on an
    // empty board. The jewels go now instead.
    if (m_jewelsClearPending) {
        ClockManager* clocks = GetClockManager();
        const std::shared_ptr<PausableClock> clock =
            clocks != nullptr ? clocks->FindClock(kGameClock) : nullptr;
        // ClearJewels clears the pending flag and calls back into this method, which then runs the
        // confirmation below; hence the return here. The queued ClearJewels may still come later,
        // but finds the flag down and confirms nothing twice.
        if (clock != nullptr && clock->IsPausedByManager())
            ClearJewels();
        return;
    }
    // Runs once; the question's answer has ended the board's game.
    std::function<void()> confirm = std::move(m_exitConfirm);
    // A moved-from std::function has no specified content, so it is emptied explicitly. This
    // happens before the call, so the confirmation may store a new one without losing it.
    m_exitConfirm = nullptr;
    if (confirm)
        confirm();
}

} // namespace zandor_interactive
