#pragma once

namespace QL50 {

// Engine time in milliseconds, wrapping modulo 2^32. The platform object adds
// its own offsets on top; clocks and timers read it through here so that tests
// can drive time by hand.
using TimerSource = unsigned (*)();

unsigned PlatformTimer();

// Replaces the time source; nullptr restores the system's monotonic clock.
void SetPlatformTimerSource(TimerSource source);
// Whether a source of the caller's own is in place.
bool IsPlatformTimerReplaced();

} // namespace QL50
