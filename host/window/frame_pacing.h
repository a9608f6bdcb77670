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

} // namespace host::window
