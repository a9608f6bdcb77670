#include "host/window/frame_pacing.h"

#include "host/window/window.h"

#include <SDL.h>

#include <cerrno>
#include <ctime>

namespace host::window {
namespace {

constexpr int kUnknownRate = 60;
// Rates below or above these are taken for a display that misreports.
constexpr int kLowestRate = 20;
constexpr int kHighestRate = 500;

} // namespace

uint64_t RefreshWaitCheck::MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

void RefreshWaitCheck::Start(int framesPerSecond)
{
    m_periodNs = 1000000000ull / uint64_t(framesPerSecond > 0 ? framesPerSecond : kUnknownRate);
    m_frames = -1;
    m_noWait = false;
}

void RefreshWaitCheck::Presented(uint64_t nowNs)
{
    if (m_noWait)
        return;
    if (m_frames < 0 || nowNs < m_runStart) {
        m_runStart = nowNs;
        m_frames = 0;
        return;
    }
    if (++m_frames < kRunFrames)
        return;
    // A present that waits cannot finish kRunFrames frames in much less than
    // kRunFrames periods, whatever buffers the driver queues up: a queue of
    // two or three frames shortens one run by that many periods at most.
    m_noWait = (nowNs - m_runStart) * 4 < m_periodNs * uint64_t(kRunFrames) * 3;
    m_runStart = nowNs;
    m_frames = 0;
}

int RefreshRate(const Window& window)
{
    SDL_Window* handle = static_cast<SDL_Window*>(window.GetNativeHandle());
    SDL_DisplayMode mode;
    const int display = handle != nullptr ? SDL_GetWindowDisplayIndex(handle) : -1;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return kUnknownRate;
    return mode.refresh_rate >= kLowestRate && mode.refresh_rate <= kHighestRate ? mode.refresh_rate
                                                                                 : kUnknownRate;
}

bool IsMinimized(const Window& window)
{
    SDL_Window* handle = static_cast<SDL_Window*>(window.GetNativeHandle());
    return handle != nullptr &&
           (SDL_GetWindowFlags(handle) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void WaitForEvent(unsigned timeoutMs)
{
    SDL_WaitEventTimeout(nullptr, int(timeoutMs));
}

void FramePacer::SetRate(int framesPerSecond)
{
    m_rate = framesPerSecond > 0 ? framesPerSecond : kUnknownRate;
    m_periodNs = 1000000000ull / uint64_t(m_rate);
}

void FramePacer::Wait()
{
    const uint64_t now = RefreshWaitCheck::MonotonicNs();
    if (m_due == 0 || now >= m_due + m_periodNs) {
        m_due = now + m_periodNs;
        return;
    }
    const uint64_t due = m_due;
    m_due += m_periodNs;
    if (now >= due)
        return;
    timespec until;
    until.tv_sec = time_t(due / 1000000000ull);
    until.tv_nsec = long(due % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace host::window
