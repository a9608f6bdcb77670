/*
 * Evaluates the values of metrics blocks against the recorder's state; play time and running
 * timers are worked out from the platform clock at each call.
 */
#include "core/platform/status_block.h"

#include "core/platform/platform.h"

namespace QL50 {

uint32_t TRecorderState::Now()
{
    return TPlatform::Timer();
}

uint32_t TRecorderState::PlayTime() const
{
    // The unsigned difference stays right if the clock passes zero once.
    return Now() - runStart + earlierPlayTime;
}

uint32_t TRecorderState::TimerMs(const str& name) const
{
    auto found = timers.find(name);
    return found == timers.end() ? 0 : found->second.Read(Now());
}

str TConstValue::GetValue(const TRecorderState&) const
{
    return m_text;
}

str TStatusValue::GetValue(const TRecorderState& state) const
{
    auto found = state.states.find(m_text);
    return found == state.states.end() ? str() : found->second;
}

str TElapsedTimeValue::GetValue(const TRecorderState& state) const
{
    // Division drops the fraction: 1999 ms gives "1".
    return StrPrintf("%d", int(state.TimerMs(m_text) / 1000));
}

} // namespace QL50
