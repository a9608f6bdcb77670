/*
 * Computes a millisecond reading as a start value plus the platform timer's advance since the last
 * Set, less the time spent paused. While paused, GetTime returns a frozen copy instead. Resume
 * adds the paused span to a running total, so the count carries on from the frozen value.
 */
#include "core/platform/clock.h"

#include "core/platform/timer.h"

namespace QL50 {

std::shared_ptr<TClock> TClock::Create()
{
    return std::shared_ptr<TClock>(new TClock());
}

TClassId TClock::GetClassId()
{
    return reinterpret_cast<TClassId>(&TClock::GetClassId);
}

const char* TClock::GetClassName() const
{
    return "TClock";
}

bool TClock::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TClock::IsClass(TClassId id) const
{
    return id == GetClassId();
}

uint32_t TClock::RunningTime() const
{
    return m_startValue - m_pausedTotal + (PlatformTimer() - m_baseTime);
}

uint32_t TClock::GetTime()
{
    return m_paused ? m_frozenValue : RunningTime();
}

void TClock::Set(uint32_t ms)
{
    m_baseTime = PlatformTimer();
    m_startValue = ms;
    m_frozenValue = ms;
    m_pausedTotal = 0;
}

bool TClock::Pause()
{
    if (m_paused) {
        return true;
    }
    m_frozenValue = GetTime();
    m_paused = true;
    return false;
}

void TClock::Resume()
{
    if (!m_paused) {
        return;
    }
    // Cleared before GetTime is called below: a clock still marked paused would return the frozen
    // value and the paused span would come out as 0.
    m_paused = false;
    if (!m_started) {
        m_started = true;
        Set(0);
        return;
    }
    // Whatever the clock ran on while paused is added to the paused total,
    // so the reading picks up where it froze.
    m_pausedTotal += GetTime() - m_frozenValue;
}

void TClock::Reset()
{
    Set(0);
    Pause();
}

} // namespace QL50
