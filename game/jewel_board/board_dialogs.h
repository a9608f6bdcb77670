#pragma once

#include "game/jewel_board/jb_surface.h"

#include <memory>

namespace zandor_interactive {

class DialogueSurface;
class TransitionBase;

// The windows the board opens and the ways out of it: the upgrades window
// before a game, the question after a lost board and where its answers
// lead.
class BoardDialogs
{
public:
    explicit BoardDialogs(JBSurface& board);
    ~BoardDialogs();

    void ShowUpgradesWindow();
    bool WasUpgradesWindowShown() const { return m_upgradesShown; }
    // The lost board's question: again, or out (the last attempt skips the
    // board).
    void AskAfterLostBoard();
    // The lost-board question has closed.
    void OnDialogClosed();
    void LeaveToPreviousScene();
    void LeaveToActHub();

private:
    void NotYetPlayable(const char* function) const;
    // OnDialogClosed hears the dialogue surface's closing once for the
    // board's life, whatever number of questions it asks.
    void ListenForDialogClose(const std::shared_ptr<DialogueSurface>& dialog);
    void StopListeningForDialogClose();

    JBSurface& m_board;
    UpgradesWindow m_upgrades;
    bool m_upgradesShown = false;
    // The dialogue surface whose closing the board hears, and the transition
    // it heard it through; subscribed once for the board's life.
    std::weak_ptr<DialogueSurface> m_closingDialog;
    TransitionBase* m_closingTransition = nullptr;
};

} // namespace zandor_interactive
