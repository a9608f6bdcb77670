#pragma once

#include <cstdint>

// Keeping the main loop from drawing faster than anyone can see: a loop that
// presents without waiting for the display's refresh would otherwise keep a
// core busy for frames that are never shown.
namespace host::window {

class Window;

// The refresh rate of the display the window is on, in frames a second; 60
// when the system cannot tell (the offscreen driver, a remote display).
int RefreshRate(const Window& window);

// Whether nothing of the window can be seen: minimised or hidden.
bool IsMinimized(const Window& window);

// Returns once an event is waiting or the time has passed; the event stays
// queued.
void WaitForEvent(unsigned timeoutMs);

// Holds a loop to a rate: Wait returns when the next frame is due, one
// period after the previous one was due. A loop that falls behind starts
// afresh from now instead of hurrying to catch up.
class FramePacer
{
public:
    void SetRate(int framesPerSecond);
    int GetRate() const { return m_rate; }
    void Wait();
    // The next Wait returns at once.
    void Restart() { m_due = 0; }

private:
    int m_rate = 60;
    uint64_t m_periodNs = 1000000000ull / 60;
    uint64_t m_due = 0;
};

// Whether presenting really waits for the display's refresh. A driver may
// accept a swap interval and still return from every present at once (the
// offscreen driver does, and so may a virtual display), which leaves a loop
// that counts on it spinning. Frames are timed in runs of kRunFrames; a run
// that took less than three quarters of the time the display would have
// needed shows that presenting does not wait, and that is kept for the
// device's life. Runs that are slow for any other reason show nothing.
class RefreshWaitCheck
{
public:
    static constexpr int kRunFrames = 30;

    // A new device, presenting at this rate: what was seen is forgotten.
    void Start(int framesPerSecond);
    // A frame was presented at this time of the monotonic clock.
    void Presented(uint64_t nowNs);
    void Presented() { Presented(MonotonicNs()); }
    bool PresentsWithoutWaiting() const { return m_noWait; }

    static uint64_t MonotonicNs();

private:
    uint64_t m_periodNs = 1000000000ull / 60;
    uint64_t m_runStart = 0;
    int m_frames = -1;
    bool m_noWait = false;
};

} // namespace host::window
