#include "core/platform/hover_tracker.h"

namespace QL50 {

void THoverTracker::Arm(unsigned now)
{
    m_armed = true;
    m_restStart = now;
}

void THoverTracker::Moved(unsigned now)
{
    if (m_armed)
        m_restStart = now;
}

bool THoverTracker::Poll(unsigned now)
{
    // Unsigned difference: right across the timer's wrap.
    if (!m_armed || now - m_restStart < kHoverTime)
        return false;
    m_armed = false;
    return true;
}

} // namespace QL50
