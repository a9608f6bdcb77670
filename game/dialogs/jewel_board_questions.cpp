/*
 * Carries the player's answers to two questions over to the jewel board. Each answer looks the
 * board up afresh through GetJewelBoard, so a question keeps no pointer to it and must be answered
 * while the board is the main surface.
 */
#include "game/dialogs/jewel_board_questions.h"

#include "game/core/fatal_error.h"
#include "game/core/game_window_interface.h"
#include "game/core/script_utilities.h"
#include "game/surfaces/basic_surface.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

JewelBoardAnswers& GetJewelBoard()
{
    const std::shared_ptr<BasicSurface> main = GetGameWindowInterface().GetMainSurface();
    if (!main)
        FatalError("There is no jewel board: the game window has no main surface");
    // The kind is checked before the cast, so a surface that implements the interface but reports
    // another kind is refused as well.
    auto* board = main->IsOfKind(JewelBoardAnswers::kBoardKind) ? dynamic_cast<JewelBoardAnswers*>(main.get())
                                                                : nullptr;
    if (board == nullptr)
        FatalError(Format("The main surface %s is not a jewel board", main->GetName()));
    return *board;
}

JewelExitContent::JewelExitContent()
    : QuestionContent("dialog/kinds/jewel_exit/", "jewel_exit", "button_click3", 0)
{
}

str JewelExitContent::GetTitle() const
{
    return GetLocalizedText("jb@dlg@title");
}

void JewelExitContent::AnswerYes()
{
    CloseDialogue();
    JewelBoardAnswers& board = GetJewelBoard();
    if (board.GetState() != JewelBoardAnswers::kCompleted) {
        board.AbandonGame();
        board.ResetGoldTiles();
    }
    // The action runs for a completed board too; only abandoning it and rebuilding its cells are
    // skipped.
    Invoke(GetYesAction());
}

JewelSkipContent::JewelSkipContent()
    : QuestionContent("dialog/kinds/jewel_skip/", "jewel_skip", "button_click3", 0)
{
}

str JewelSkipContent::GetTitle() const
{
    return GetLocalizedText("jb@dlg@skip_title");
}

void JewelSkipContent::AnswerYes()
{
    CloseDialogue();
    GetJewelBoard().OnSolved(true);
}

void JewelSkipContent::AnswerNo()
{
    JewelBoardAnswers& board = GetJewelBoard();
    board.StartAfterUpgrades();
    // The count is set before the time-up step, which raises it, so that step starts from 1
    // whatever the earlier attempts left.
    board.SetTimeUpCount(1);
    board.OnTimeUp();
    CloseDialogue();
}

} // namespace zandor_interactive
