#pragma once

#include <cstdint>

// Time as the operating system gives it.
namespace host::os {

// Milliseconds of a monotonic clock since an arbitrary origin; wraps modulo 2^32.
uint32_t MonotonicMs();

// A high-resolution counter and its ticks per second, for frame timing.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();

void SleepMs(unsigned ms);

} // namespace host::os
