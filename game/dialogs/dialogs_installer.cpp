#include "game/dialogs/dialogs_installer.h"

#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/game_dialogs.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/game_window_link.h"

#include "game/core/game_window_interface.h"
#include "game/core/window_classes.h"

#include <memory>

namespace zandor_interactive {

void RegisterDialogWindowClasses()
{
    RegisterGameWindowClass("BasicWindow", &BasicWindow::Create);
    RegisterGameWindowClass("AnimatedWindow", &AnimatedWindow::Create);
    RegisterGameWindowClass("GameWindow", &GameWindow::Create);
}

void InstallGameDialogs()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterDialogWindowClasses();
    static GameDialogs dialogs;
    SetDialogsInterface(&dialogs);
    SetGameWindowInterface(std::make_unique<GameWindowLink>());
}

} // namespace zandor_interactive
