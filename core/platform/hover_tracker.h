#pragma once

namespace QL50 {

// The pointer's rest over the window: once armed, it reports a hover when the
// pointer has not moved for the hover time. Reporting disarms it; whoever
// takes the hover arms it again for the next one.
class THoverTracker
{
public:
    static constexpr unsigned kHoverTime = 400; // ms

    bool IsArmed() const { return m_armed; }
    // Arms the tracker, or restarts the rest of an armed one.
    void Arm(unsigned now);
    void Disarm() { m_armed = false; }
    // The pointer moved: an armed tracker starts its rest again.
    void Moved(unsigned now);
    // True once per rest of the hover time; disarms.
    bool Poll(unsigned now);

private:
    bool m_armed = false;
    unsigned m_restStart = 0;
};

} // namespace QL50
