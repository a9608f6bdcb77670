#pragma once

#include "game/dialogs/question_contents.h"

namespace zandor_interactive {

// What the jewel board's questions do to the board. The board, the game
// window's main surface, implements it.
class JewelBoardAnswers
{
public:
    // The surface kind of a jewel board.
    static constexpr int kBoardKind = 20;
    // The board's state when it is completed.
    static constexpr int kCompleted = 7;

    virtual ~JewelBoardAnswers() = default;

    virtual int GetState() const = 0;
    // Ends the running board.
    virtual void AbandonGame() = 0;
    // Rebuilds the pictures of the board's cells.
    virtual void ResetGoldTiles() = 0;
    // Completes the board as won; skipped leaves its goal unchecked. True
    // when the board ended.
    virtual bool OnSolved(bool skipped) = 0;
    // Starts a board that waits to start.
    virtual void StartAfterUpgrades() = 0;
    // The attempt counter its time-up step raises.
    virtual void SetTimeUpCount(int count) = 0;
    // The time-up step, which grants the next time allowance.
    virtual void OnTimeUp() = 0;
};

// The game window's main surface as a jewel board. Fatal when there is no
// main surface or it is no jewel board (naming it).
JewelBoardAnswers& GetJewelBoard();

// The question before leaving the jewel board: "Yes" ends the board unless it
// is completed already, then runs the action.
class JewelExitContent : public QuestionContent
{
public:
    JewelExitContent();
    QL50::str GetTitle() const override;

protected:
    void AnswerYes() override;
};

// The question once the board's time has run out: "Yes" completes the board
// unchecked; "No" starts it again with the next time allowance and closes
// the dialog last.
class JewelSkipContent : public QuestionContent
{
public:
    JewelSkipContent();
    QL50::str GetTitle() const override;

protected:
    void AnswerYes() override;
    void AnswerNo() override;
};

} // namespace zandor_interactive
