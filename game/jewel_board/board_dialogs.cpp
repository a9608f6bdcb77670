// The windows the board opens (the upgrades window, the lost board's
// question, the exit and skip questions) and the ways out of the board.
#include "game/jewel_board/board_dialogs.h"

#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jb_surface_test_support.h"

#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/jewel_board_questions.h"
#include "game/dialogs/question_contents.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/transition_base.h"
#include "game/surfaces/visual_item_manager.h"

#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/sequencer.h"
#include "game/core/service_slot.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

// These take precedence over the game window while they are set. They own nothing, so a container
// must outlive its stay here.
SurfaceContainer* g_testCurrent = nullptr;
SurfaceContainer* g_testGame = nullptr;

ServiceSlot<UpgradesWindowMaker> g_upgradesMaker;

// In milliseconds. On a won board this falls after the clearing steps at 2200 and 4200.
constexpr uint32_t kLeaveBackDelay = 5300;
// The attempt counter stops at this value, and a board lost while it stands here is on its last
// attempt.
constexpr uint32_t kStateLastAttempt = 4003;
constexpr int kHudMotionKind = 4;

// Puts the content on the container's dialogue surface without its Close
// button and brings the surface to the top.
void ShowOn(SurfaceContainer* container, std::shared_ptr<DialogueSurfaceContent> content)
{
    if (container == nullptr) {
        LogWarning("JEWELBOARD", "No window to show the board's dialog in");
        return;
    }
    std::shared_ptr<DialogueSurface> surface = GetDialogueSurface(*container);
    surface->SetContent(std::move(content));
    surface->SetCloseButtonVisible(false);
    container->ActivateSurface(surface);
}

// The exit question's "Yes" for a board that may have gone by then.
class ExitConfirmation : public SimpleSubscriber
{
public:
    explicit ExitConfirmation(std::weak_ptr<JBSurface> board) : m_board(std::move(board)) {}
    void Invoke() override
    {
        // The locked pointer keeps the board alive until OnExitConfirmed returns, even if the call
        // makes its other owners let go.
        if (std::shared_ptr<JBSurface> board = m_board.lock())
            board->Course().OnExitConfirmed();
    }

private:
    std::weak_ptr<JBSurface> m_board;
};

// A board action bound weakly: the question may outlive its board.
class BoardAction : public SimpleSubscriber
{
public:
    // The action is handed the board when it runs, so it should not capture one itself: a captured
    // pointer would get round the weak binding.
    BoardAction(std::weak_ptr<JBSurface> board, std::function<void(JBSurface&)> action)
        : m_board(std::move(board)), m_action(std::move(action))
    {
    }
    void Invoke() override
    {
        if (std::shared_ptr<JBSurface> board = m_board.lock())
            m_action(*board);
    }

private:
    std::weak_ptr<JBSurface> m_board;
    std::function<void(JBSurface&)> m_action;
};

} // namespace

// Gives the container of the current window, while GetBoardGameContainer gives that of the game
// window itself. Both return null when there is no game window, and callers must expect that.
SurfaceContainer* GetBoardDialogContainer()
{
    if (g_testCurrent != nullptr)
        return g_testCurrent;
    return GameWindow::GetInstance() != nullptr ? &GetCurrentWindow().GetSurfaceContainer() : nullptr;
}

SurfaceContainer* GetBoardGameContainer()
{
    if (g_testGame != nullptr)
        return g_testGame;
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? &window->GetSurfaceContainer() : nullptr;
}

// Passing null puts the matching lookup back on the game window.
void SetBoardContainersForTests(SurfaceContainer* current, SurfaceContainer* game)
{
    g_testCurrent = current;
    g_testGame = game;
}

void SetUpgradesWindowMaker(UpgradesWindowMaker maker)
{
    g_upgradesMaker.Install(std::move(maker));
}

UpgradesWindow MakeUpgradesWindow()
{
    // The first pair of parentheses fetches the installed maker, the second calls it.
    return g_upgradesMaker.Get()();
}

// The content is made on the first call and kept, so later games show the same window refreshed.
// If the maker gave no content, the next call tries again.
void BoardDialogs::ShowUpgradesWindow()
{
    if (!m_upgrades.content)
        m_upgrades = MakeUpgradesWindow();
    SurfaceContainer* container = GetBoardGameContainer();
    if (!m_upgrades.content || container == nullptr) {
        NotYetPlayable("The upgrades window");
    } else {
        std::shared_ptr<DialogueSurface> surface = GetDialogueSurface(*container);
        // Setting the content plays "dialog_in"; the window plays none of
        // its own.
        surface->SetContent(m_upgrades.content);
        // The refresh is optional. It brings reused content up to date after it is set and before
        // the surface is activated.
        if (m_upgrades.refresh)
            m_upgrades.refresh(*m_upgrades.content);
        container->ActivateSurface(surface);
    }
    // Reached also when no window could be shown, so the board still gets to kUpgrades, the state
    // its next start is made from.
    m_upgradesShown = true;
    m_board.SetBoardState(BoardState::kUpgrades);
}

// The confirmation is kept in the board's course, and the Yes button holds just a weak link to the
// board. A second call replaces the earlier confirmation; without a board the question is shown
// with no Yes action set here.
void ShowJewelExitDialog(const std::shared_ptr<JBSurface>& board, std::function<void()> confirm)
{
    std::shared_ptr<JewelExitContent> content = MakeDialogueContent<JewelExitContent>();
    if (board) {
        board->Course().SetExitConfirmation(std::move(confirm));
        content->SetYesAction(std::make_shared<ExitConfirmation>(board));
    }
    ShowOn(GetBoardDialogContainer(), content);
}

void ShowJewelSkipDialog()
{
    ShowOn(GetBoardDialogContainer(), MakeDialogueContent<JewelSkipContent>());
}

// Queues the leaving and returns at once. For a board named jb the call is LeaveBackFrom('jb'); on
// the hud surface.
void BoardDialogs::LeaveToPreviousScene()
{
    GetSceneLogicInterface().QueueDelayedLuaCall(Format("LeaveBackFrom('%s');", m_board.GetName()),
                                                 int(kLeaveBackDelay), "hud", kHudMotionKind, str());
}

void BoardDialogs::LeaveToActHub()
{
    if (GameFlowManager* flow = GetGameFlowManager())
        flow->EnterCurrentActHub();
}

BoardDialogs::BoardDialogs(JBSurface& board) : m_board(board)
{
}

// The subscribed handler points at this object, so it must be gone before the object is.
BoardDialogs::~BoardDialogs()
{
    StopListeningForDialogClose();
}

void BoardDialogs::NotYetPlayable(const char* function) const
{
    // One list serves all boards, so a name is reported once in a run of the program and not once
    // per board.
    static std::vector<std::string> reported;
    if (std::find(reported.begin(), reported.end(), function) != reported.end())
        return;
    reported.emplace_back(function);
    LogWarning("JEWELBOARD", Format("%s is not part of the board yet", str(function)));
}

// Reads the attempt counter, picks text and answers by it, shows the question, and then counts the
// attempt. The answers run later, through weak links to the board.
void BoardDialogs::AskAfterLostBoard()
{
    GameStateStore* store = GetGameStateStore();
    m_board.SetBoardState(BoardState::kStuck);
    const str attemptItem = m_board.GetName() + "_attempt";
    SceneLogicInterface& logic = GetSceneLogicInterface();
    // The counter is an item state named after the board, such as jb_attempt for jb.
    const int attempt = logic.GetItemState(attemptItem, true);
    const bool last = attempt == int(kStateLastAttempt);
    // Without a store the game counts as not completed.
    const bool complete = store != nullptr && store->GameCompleted->Peek();
    std::shared_ptr<YesNoContent> question = MakeDialogueContent<YesNoContent>();
    question->SetTitle(GetLocalizedText("chapter_tally@dlc@jewel_board"));
    question->SetContent(
        GetLocalizedText(last && !complete ? "jewel_board@dlc@last_attempt" : "jewel_board@dlc@no_turn"));
    m_board.SetBoardState(BoardState::kFailed);
    // The board must already be owned by a shared pointer here; the cast brings the base pointer
    // back to the board's own type.
    std::weak_ptr<JBSurface> self = std::static_pointer_cast<JBSurface>(m_board.shared_from_this());
    question->SetYesAction(std::make_shared<BoardAction>(self, [](JBSurface& board) { board.Restart(); }));
    std::function<void(JBSurface&)> no = [](JBSurface& board) { board.Dialogs().LeaveToActHub(); };
    // Tested before the name, so a bonus board on its last attempt is skipped too, unless the game
    // is completed. Other bonus boards go to the previous scene, and the rest to the act hub.
    if (last && !complete)
        no = [](JBSurface& board) { board.Skip(); };
    else if (m_board.GetName().Find("bonus", str::kNone, 0) >= 0)
        no = [](JBSurface& board) { board.Dialogs().LeaveToPreviousScene(); };
    question->SetNoAction(std::make_shared<BoardAction>(self, std::move(no)));

    SurfaceContainer* container = GetBoardDialogContainer();
    if (container == nullptr) {
        LogWarning("JEWELBOARD", "No window to ask the lost board's question in");
    } else {
        // Setting the content plays "dialog_in".
        std::shared_ptr<DialogueSurface> dialog = GetDialogueSurface(*container);
        dialog->SetContent(question);
        container->ActivateSurface(dialog);
        ListenForDialogClose(dialog);
    }
    // Runs even if no window could show the question. A loss at 4002 gets the ordinary question
    // and stores 4003; the next one reads 4003, counts as the last attempt and leaves the value
    // there.
    if (!last)
        logic.SetItemState(attemptItem, attempt + 1);
}

void BoardDialogs::ListenForDialogClose(const std::shared_ptr<DialogueSurface>& dialog)
{
    TransitionBase* closing = dialog->GetDisappearTransition();
    // Listening again to the same surface and transition would make one closing call
    // OnDialogClosed twice.
    if (closing == nullptr || (m_closingDialog.lock() == dialog && m_closingTransition == closing))
        return;
    StopListeningForDialogClose();
    m_closingDialog = dialog;
    m_closingTransition = closing;
    Subscribe(new SimpleHandler<BoardDialogs>(this, &BoardDialogs::OnDialogClosed), closing->Finished);
}

void BoardDialogs::StopListeningForDialogClose()
{
    // A surface gone took its transitions and their subscriptions with it.
    std::shared_ptr<DialogueSurface> dialog = m_closingDialog.lock();
    // The transition is a bare pointer that may be stale, so it is compared with the surface's
    // present one before it is used.
    if (dialog && m_closingTransition != nullptr && dialog->GetDisappearTransition() == m_closingTransition)
        Unsubscribe(new SimpleHandler<BoardDialogs>(this, &BoardDialogs::OnDialogClosed),
                    m_closingTransition->Finished);
    m_closingDialog.reset();
    m_closingTransition = nullptr;
}

// The transition belongs to the surface and not to the question, so closings of other dialogs on
// that surface arrive here too. They do nothing unless the board is paused.
void BoardDialogs::OnDialogClosed()
{
    if (m_board.Frame().IsPaused())
        m_board.StartAfterUpgrades();
}

} // namespace zandor_interactive
