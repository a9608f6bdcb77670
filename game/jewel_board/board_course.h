#pragma once

#include <cstdint>
#include <functional>

namespace zandor_interactive {

class JBSurface;
class JewelBoardModel;

// The course of one game on the board: its start and first fill, the refill
// at the end of each cascade, handing the board to the player, its score,
// and its ends: won, out of time, restarted or abandoned.
class BoardCourse
{
public:
    BoardCourse(JBSurface& board, JewelBoardModel& model);
    ~BoardCourse();

    // The board's first update: the upgrades window and the start of the
    // first game.
    void OnStart();
    void StartJewelBoard();
    void JewelStartGameplay();
    void StartPlayerInput();
    void AddNewJewels(bool first);
    // Queues a jewel for every cell of the column that needs one; the delay
    // of the last, 0 when none.
    uint32_t FillColumn(uint32_t column, bool first);
    void JewelsFallenSound(bool silent);
    void ClearBoard();
    void ClearJewels();

    // Into the act's statistics (never below 0 there), the HUD's counter and
    // this game's score.
    void AddBoardScore(int32_t points);

    bool OnSolved(bool skipped);
    bool IsFinished() const { return m_finished; }
    void OnTimeUp();
    bool IsTimeUpPending() const { return m_timeUpPending; }
    void SetTimeUpCount(uint32_t count) { m_timeUpCount = count; }
    void Restart();
    void AbandonGame();

    // The exit question's yes: runs what the asker confirmed once the
    // abandoned game's jewels are gone.
    void OnExitConfirmed();
    void SetExitConfirmation(std::function<void()> confirm) { m_exitConfirm = std::move(confirm); }
    // A board going away runs no confirmation any more.
    void ForgetPendingExit() { m_jewelsClearPending = false; }

private:
    // "StartJewelBoard", "ready" a second later, then "go" and the player's
    // turn, all queued on no surface.
    struct StartTimes
    {
        uint32_t start;
        uint32_t ready;
        uint32_t readyMs;
        uint32_t go;
        uint32_t goMs;
    };
    void QueueStartSequence(const StartTimes& times);

    JBSurface& m_board;
    JewelBoardModel& m_model;
    bool m_finished = false;
    bool m_timeUpPending = false;
    uint32_t m_timeUpCount = 0;
    // An abandon has queued "ClearJewels();" that has not run yet.
    bool m_jewelsClearPending = false;
    std::function<void()> m_exitConfirm;
};

} // namespace zandor_interactive
