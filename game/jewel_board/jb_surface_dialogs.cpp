/*
 * Chooses the window container for the board's dialogs, shows the upgrades window and the exit and
 * skip questions, plays the queued coin effects and leaves the board. A dialog is shown by setting
 * content on a container's dialogue surface and then activating that surface. Containers set for
 * tests take precedence over the real windows. The exit question reaches the board through a weak
 * reference, so its answer does nothing once the board is gone. Coins wait in a sorted queue that
 * the coin timer empties one at a time.
 */
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jb_surface_test_support.h"

#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/jewel_board_questions.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item_manager.h"

#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/service_slot.h"

#include "core/platform/format.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Null means that the real window is used; each of the two can be replaced without the other.
SurfaceContainer* g_testCurrent = nullptr;
SurfaceContainer* g_testGame = nullptr;

ServiceSlot<UpgradesWindowMaker> g_upgradesMaker;

const char* const kCoinScript = "particles/rotating_coin.lua";
constexpr int kCoinTime = 1500;
constexpr uint32_t kLeaveBackDelay = 5300;
constexpr int kHudMotionKind = 4;

// Puts the content on the container's dialogue surface without its Close
// button and brings the surface to the top.
void ShowOn(SurfaceContainer* container, std::shared_ptr<DialogueSurfaceContent> content)
{
    // Without a container the content is dropped and only a warning is left, so callers need not
    // check for a window.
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
    // Holds the board weakly, so an open question does not keep it alive.
    explicit ExitConfirmation(std::weak_ptr<JBSurface> board) : m_board(std::move(board)) {}
    void Invoke() override
    {
        if (std::shared_ptr<JBSurface> board = m_board.lock())
            board->Course().OnExitConfirmed();
    }

private:
    std::weak_ptr<JBSurface> m_board;
};

} // namespace

// Follows the current window, whereas GetBoardGameContainer stays with the game window. The
// instance is checked first because GetCurrentWindow is used as a reference and cannot report that
// there is no window.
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
    return g_upgradesMaker.Get()();
}

void JBSurface::ShowUpgradesWindow()
{
    // Made on the first call and kept; later calls show the same content and only refresh it.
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
        if (m_upgrades.refresh)
            m_upgrades.refresh(*m_upgrades.content);
        container->ActivateSurface(surface);
    }
    // Set even if no window could be shown, so the state moves on from kIdle either way.
    m_upgradesShown = true;
    m_state = BoardState::kUpgrades;
}

void ShowJewelExitDialog(const std::shared_ptr<JBSurface>& board, std::function<void()> confirm)
{
    std::shared_ptr<JewelExitContent> content = MakeDialogueContent<JewelExitContent>();
    if (board) {
        // The action is stored with the board's course, and the "Yes" button only triggers it
        // there. Without a board the question is still shown, but without an action for "Yes".
        board->Course().SetExitConfirmation(std::move(confirm));
        content->SetYesAction(std::make_shared<ExitConfirmation>(board));
    }
    ShowOn(GetBoardDialogContainer(), content);
}

void ShowJewelSkipDialog()
{
    ShowOn(GetBoardDialogContainer(), MakeDialogueContent<JewelSkipContent>());
}

// Sorts the new coins together with those still waiting. Coins at (300,100), (100,200) and
// (50,100) play as (50,100), (300,100), (100,200).
void JBSurface::CollectCoins(const std::vector<TVec2>& positions)
{
    m_coinQueue.insert(m_coinQueue.end(), positions.begin(), positions.end());
    // Top-most first, then left-most.
    std::sort(m_coinQueue.begin(), m_coinQueue.end(),
              [](const TVec2& a, const TVec2& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // A running timer is left alone, since restarting it would push back the coin that is already
    // due.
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
    // Restarted after the last coin too. The next end finds the queue empty and stops the chain,
    // and a coin added before then still keeps its distance from the one just played.
    m_coinTimer->Restart();
}

void JBSurface::LeaveToPreviousScene()
{
    GetSceneLogicInterface().QueueDelayedLuaCall(Format("LeaveBackFrom('%s');", GetName()),
                                                 int(kLeaveBackDelay), "hud", kHudMotionKind, str());
}

void JBSurface::LeaveToActHub()
{
    if (GameFlowManager* flow = GetGameFlowManager())
        flow->EnterCurrentActHub();
}

} // namespace zandor_interactive
