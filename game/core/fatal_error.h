#pragma once

#include "core/platform/str.h"

namespace zandor_interactive {

// The caption of the box that tells the player the game has to stop.
constexpr const char* kFatalErrorCaption = "VMR !!CRASH!!";

// The game's one way to stop on a condition it cannot go on from. The message,
// already formatted by the caller, goes through the formatter once more (so
// "%%" reads "%"), becomes the log's last line and the box's text; the process
// then ends with exit code 3 and no shutdown.
[[noreturn]] void FatalError(const QL50::str& message);

// Log levels of LogByLevel.
enum LogLevel
{
    kLogPlain = 0,
    kLogError = 1,
    kLogWarning = 2,
    kLogInfo = 3,
};

// One log line: the message alone (level 0), or "ERROR (#CATEGORY): message",
// "WARNING (#...)", "INFO (#...)"; an unknown level logs that instead.
void LogByLevel(const QL50::str& category, const QL50::str& message, int level);

// The two forms most callers want.
inline void LogError(const QL50::str& category, const QL50::str& message)
{
    LogByLevel(category, message, kLogError);
}
inline void LogWarning(const QL50::str& category, const QL50::str& message)
{
    LogByLevel(category, message, kLogWarning);
}

} // namespace zandor_interactive
