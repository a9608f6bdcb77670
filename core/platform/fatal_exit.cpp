#include "core/platform/fatal_exit.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"

#include "host/os/debugger.h"
#include "host/os/quit_signals.h"
#include "host/window/video.h"

#include <unistd.h>

namespace QL50 {

namespace {

FatalBoxHook g_box = nullptr;
FatalExitHook g_exit = nullptr;

void ShowBox(const str& message, const str& caption)
{
    if (GetSetting("fatalerrorbox", "1") == "0")
        return;
    // A box behind a full-screen window could never be closed.
    if (TPlatform* platform = TPlatform::Instance(); platform != nullptr && platform->IsFullScreen())
        platform->SetFullScreen(false);
    host::window::ShowMessageBox(caption.c_str(), message.c_str());
}

} // namespace

void SetFatalExitHooks(FatalBoxHook box, FatalExitHook exit)
{
    g_box = box;
    g_exit = exit;
}

void ShowErrorBox(const str& message, const str& caption)
{
    if (host::os::QuitRequested()) {
        // The program was asked to quit (a session ending, a terminal
        // closed): a box there may be nobody to answer would hold it for good.
        LogLine("No box is shown: a signal asked the program to quit.");
        return;
    }
    if (g_box != nullptr)
        g_box(message, caption);
    else
        ShowBox(message, caption);
}

void FatalExit(const str& message, const str& caption)
{
    LogLine(message);
    host::os::BreakIntoDebugger();
    ShowErrorBox(message, caption);
    if (g_exit != nullptr)
        g_exit(kFatalExitCode);
    _exit(kFatalExitCode);
}

void QuitExit(const str& message)
{
    LogLine("Quit requested by a signal.");
    LogLine(message);
    if (g_exit != nullptr)
        g_exit(0);
    _exit(0);
}

} // namespace QL50
