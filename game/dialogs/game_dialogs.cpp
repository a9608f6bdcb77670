/*
 * Forwards calls from the surfaces to the cursor and to the game window that is open at that
 * moment. The window is looked up anew on each call that needs it, so nothing here holds on to it,
 * and its absence gives null, false or no action. ShowExitQuestion also builds a dialog and wraps
 * the caller's action for its "Yes".
 */
#include "game/dialogs/game_window_link.h"

#include "game/controls/cursor.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/question_contents.h"
#include "game/scene_logic/guide_manager_interface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_container.h"

namespace zandor_interactive {

void GameWindowLink::SetSecondaryCursor(const QL50::str& name)
{
    Cursor::SetSecondaryCursor(name, false);
}

void GameWindowLink::RemoveCursorFromOverlays()
{
    Cursor::RemoveFromOverlays();
}

std::shared_ptr<HudInterface> GameWindowLink::GetHud(bool allowMissing)
{
    GameWindow* window = GameWindow::GetInstance();
    // Without a window the answer is null whatever allowMissing says; the flag matters only to the
    // container's own lookup.
    if (window == nullptr)
        return nullptr;
    return AsHud(window->GetSurfaceContainer().GetSurfaceByType(ContainerSlot::kHud, allowMissing));
}

std::shared_ptr<BasicSurface> GameWindowLink::GetMainSurface()
{
    // The namespace is needed: a bare GetMainSurface would find this method and call itself
    // without end.
    return zandor_interactive::GetMainSurface();
}

std::shared_ptr<InventoryEntry> GameWindowLink::GetHeldItem()
{
    GameWindow* window = GameWindow::GetInstance();
    return window != nullptr ? window->GetHeldItem() : nullptr;
}

void GameWindowLink::FinishGuideEntries(int type)
{
    GameWindow* window = GameWindow::GetInstance();
    // The guide manager exists only after the window's Init has made it, so the window alone is
    // not enough.
    if (window != nullptr && window->GetGuideManager() != nullptr)
        window->GetGuideManager()->FinishEntries(type);
}

void GameWindowLink::OnBalloonClosed(std::shared_ptr<Balloon> balloon)
{
    GameWindow* window = GameWindow::GetInstance();
    if (window != nullptr && window->GetGuideManager() != nullptr)
        window->GetGuideManager()->OnBalloonClosed(std::move(balloon));
}

namespace {

// The question's "Yes": the caller's action, once.
class ExitAction : public SimpleSubscriber
{
public:
    explicit ExitAction(std::function<void()> confirm) : m_confirm(std::move(confirm)) {}
    void Invoke() override
    {
        // The action is taken out and the member cleared before the call, because a moved-from
        // function may still hold something. A second Invoke, even one made from inside the
        // action, then finds nothing to run.
        std::function<void()> confirm = std::move(m_confirm);
        m_confirm = nullptr;
        if (confirm)
            confirm();
    }

private:
    std::function<void()> m_confirm;
};

} // namespace

bool GameWindowLink::ShowExitQuestion(std::function<void()> confirm)
{
    if (GameWindow::GetInstance() == nullptr)
        return false;
    // The current window is the pause window while there is one, so the question opens over it
    // rather than beneath it.
    SurfaceContainer& container = GetCurrentWindow().GetSurfaceContainer();
    std::shared_ptr<CommonExitContent> content = MakeDialogueContent<CommonExitContent>();
    content->SetYesAction(std::make_shared<ExitAction>(std::move(confirm)));
    std::shared_ptr<DialogueSurface> surface = GetDialogueSurface(container);
    surface->SetContent(content);
    surface->SetCloseButtonVisible(false);
    container.ActivateSurface(surface);
    return true;
}

} // namespace zandor_interactive
