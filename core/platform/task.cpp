/*
 * Schedules repeated steps against a clock. IsReady compares the clock with the next due time, Run
 * moves that time on and calls Animate, and SetTiming, Stop and SetClock adjust the same
 * m_nextTime between or during steps.
 */
#include "core/platform/task.h"

#include "core/platform/timer.h"

namespace QL50 {
namespace {

// Time differences read as signed 32-bit numbers, so that they stay right
// when the clock wraps.
int32_t Difference(uint32_t later, uint32_t earlier)
{
    // Later 5 and earlier 0xFFFFFFFB give 10, not a huge negative number.
    return static_cast<int32_t>(later - earlier);
}

constexpr int32_t kDropAfterMs = 1000;

} // namespace

bool TTask::IsReady(int)
{
    return true;
}

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : m_clock(std::move(clock))
{
    m_nextTime = GetTime();
}

uint32_t TAnimTask::GetTime()
{
    return m_clock ? m_clock->GetTime() : PlatformTimer();
}

bool TAnimTask::IsReady(int pass)
{
    if (pass == 1) {
        return m_runsInDraw;
    }
    return m_nextTime != kStopped && Difference(GetTime(), m_nextTime) >= 0;
}

bool TAnimTask::Run()
{
    const uint32_t now = GetTime();
    if (Difference(now, m_nextTime) > kDropAfterMs) {
        m_nextTime = GetTime();
    }
    bool result;
    do {
        // Moved on before the step runs, so a Stop or SetTiming called inside Animate is not
        // overwritten.
        m_nextTime = (m_fromNow ? now : m_nextTime) + m_period;
        result = Animate();
    } while (result && m_catchUp && m_nextTime < now);
    return result;
}

void TAnimTask::SetTiming(uint32_t period, int mode)
{
    m_period = period;
    m_fromNow = false;
    m_catchUp = false;
    switch (mode) {
    case kEveryPass:
        m_period = 0;
        break;
    case kFromNow:
        m_fromNow = true;
        break;
    case kFixedCatchUp:
        m_catchUp = true;
        break;
    default:
        break;
    }
    // With next time 1000, clock 1020 and period 50, kFixed gives 1050 and kFromNow 1070.
    if (!m_fromNow && m_nextTime != kStopped) {
        m_nextTime += m_period;
    } else {
        m_nextTime = GetTime() + m_period;
    }
}

void TAnimTask::Stop()
{
    m_nextTime = kStopped;
    m_runsInDraw = false;
}

uint32_t TAnimTask::GetOverdue()
{
    return m_nextTime == kStopped ? kStopped : GetTime() - m_nextTime;
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock)
{
    if (m_nextTime == kStopped) {
        m_clock = std::move(clock);
        return;
    }
    // Lateness must be read on the old clock: 20 ms late there becomes 20 ms late on the new one,
    // whatever the two clocks show.
    const uint32_t overdue = GetTime() - m_nextTime;
    m_clock = std::move(clock);
    m_nextTime = GetTime() - overdue;
}

bool TAnimTask::SetRunsInDraw(bool runsInDraw)
{
    m_runsInDraw = runsInDraw;
    return runsInDraw;
}

} // namespace QL50
