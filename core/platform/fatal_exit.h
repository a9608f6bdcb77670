#pragma once

#include "core/platform/str.h"

namespace QL50 {

// The exit code of a run that ended on a fatal error.
constexpr int kFatalExitCode = 3;

// Ends the process on a condition it cannot go on from: writes the message to
// the log, breaks into an attached debugger, shows the message in a box with
// the caption (out of full screen first) and exits with kFatalExitCode at once.
// No shutdown runs: nothing is saved, no atexit handler is called. The setting
// "fatalerrorbox" set to "0" skips the box, for runs without anyone to close it;
// so does a quit signal that waits (host/os/quit_signals.h).
[[noreturn]] void FatalExit(const str& message, const str& caption);

// Ends the process at once as its quit does, with exit code 0 and no box, for
// a failure that a quit signal brought about: writes the message to the log
// after the quit's line. As at a fatal exit, no shutdown runs.
[[noreturn]] void QuitExit(const str& message);

// Shows the message in the same box, for a failure the player must hear of
// that does not end the run; the setting and the box seam below apply.
void ShowErrorBox(const str& message, const str& caption);

// Test seams: the box and the exit. A replaced exit that returns is followed by
// the real one, so FatalExit and QuitExit never return; a test may throw from
// it instead.
using FatalBoxHook = void (*)(const str& message, const str& caption);
using FatalExitHook = void (*)(int code);
void SetFatalExitHooks(FatalBoxHook box, FatalExitHook exit);

} // namespace QL50
