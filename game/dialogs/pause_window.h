#pragma once

#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"

namespace zandor_interactive {

// The window of the pause menu. While it exists every clock of the game
// stands but the music clock, and dialogues open in it (GetCurrentWindow).
// Its destruction sets the clocks running again and fires the session's
// resume event. Escape answers a dialogue that lies over the pause menu, else
// hides the menu.
class PauseWindow : public BasicWindow
{
public:
    // The open pause window, or null.
    static PauseWindow* Instance;

    // Makes the window and records it as the open one.
    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    ~PauseWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    // Builds the pause menu on the music clock, then stops every clock but
    // the music's.
    void Init(const QL50::TWindowStyle& style) override;
    void Draw() override;
    bool OnKeyUp(int key) override;
    // The alternative appear transition when the game paused itself.
    bool UsesNormalAppearTransition() const override;

private:
    void ShowMenuWhileAway();

private:
    PauseWindow() = default;
};

// The question whether to leave the game: an animated window that offers
// the Lua function ExitGame while it exists (the newest such window owns
// it). When the window goes without the player leaving and no pause window
// holds the game, the clocks its question stopped run again.
class ReallyExitWindow : public AnimatedWindow
{
public:
    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    ReallyExitWindow();
    ~ReallyExitWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;

private:
    int m_binding = 0;
};

// Leaves the game: raises the exit flag, takes the game cursor off the
// screen, sets every clock running (the game window's black-out runs on the
// game clock) and fires the session's exit event.
void ExitGame();

// A plain window that opens the game window's script as a dialogue.
class WrapperWindow : public QL50::TWindow
{
public:
    static constexpr const char* kGameWindowScript = "scripts/window/game_window.lua";

    static QL50::TWindow* Create();
    static QL50::TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;
    void Init(const QL50::TWindowStyle& style) override;
};

} // namespace zandor_interactive
