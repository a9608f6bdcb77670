#pragma once

#include <cstdint>

namespace host::os {

// One timer for the process whose expiry runs a listener inside a signal
// handler, so that work which must reach code that does not return (a script
// in an endless loop) needs no thread of its own: the timer is the kernel's,
// and the signal comes to a thread of the process (the main thread unless it
// blocks the signal).
//
// The listener runs inside the signal handler: only what is safe there. It
// may call StartTimerSignal to be run again. Null for none; the first
// listener set installs the handler.
void SetTimerSignalListener(void (*listener)());

// Runs the listener once at the monotonic time `at` (nanoseconds of
// CLOCK_MONOTONIC), unless the timer already waits: then nothing changes and
// false is returned. The timer counts as waiting from here until the handler
// has taken its expiry, just before the listener runs. Safe in a signal
// handler once the timer has been made in the process: the first start in a
// process (and the first in the child of a fork, which has no timer of its
// own) must come from ordinary code. False too when the system has no timer
// to give, and before a listener was first set: with no handler in place
// the signal would end the process.
bool StartTimerSignal(int64_t at);

} // namespace host::os
