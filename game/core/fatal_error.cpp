#include "game/core/fatal_error.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/script_watchdog.h"

namespace zandor_interactive {

using namespace QL50;

void FatalError(const str& message)
{
    // A quit signal cuts the running scripts short, and what a screen's
    // script left undone may fail the screen's load right after: the quit's
    // doing, which ends the program as its quit does.
    if (WatchdogQuitCutAScript())
        QuitExit(Format("%s, as a script was cut short by the quit.", Format(message)));
    FatalExit(Format(message), kFatalErrorCaption);
}

void LogByLevel(const str& category, const str& message, int level)
{
    switch (level) {
    case kLogPlain:
        LogLine(Format(message));
        return;
    case kLogError:
        LogLine(Format("ERROR (#%s): %s", category, message));
        return;
    case kLogWarning:
        LogLine(Format("WARNING (#%s): %s", category, message));
        return;
    case kLogInfo:
        LogLine(Format("INFO (#%s): %s", category, message));
        return;
    default:
        LogLine(Format("Unknown logging level '%d'", level));
        return;
    }
}

} // namespace zandor_interactive
