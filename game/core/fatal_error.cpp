#include "game/core/fatal_error.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/format.h"
#include "core/platform/log.h"

namespace zandor_interactive {

using namespace QL50;

void FatalError(const str& message)
{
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
