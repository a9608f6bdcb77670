#include "game/dialogs/dialogs_installer.h"

#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/game_dialogs.h"

#include "game/core/window_classes.h"

namespace zandor_interactive {

void RegisterDialogWindowClasses()
{
    RegisterGameWindowClass("BasicWindow", &BasicWindow::Create);
    RegisterGameWindowClass("AnimatedWindow", &AnimatedWindow::Create);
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
}

} // namespace zandor_interactive
