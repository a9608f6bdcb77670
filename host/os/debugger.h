#pragma once

namespace host::os {

// Whether a tracer (a debugger) is attached to this process.
bool IsDebuggerAttached();
// Stops in the attached debugger; does nothing without one.
void BreakIntoDebugger();

} // namespace host::os
