#include "game/core/basic_sequencer.h"

#include "game/core/clock_manager.h"

namespace zandor_interactive {

using namespace QL50;

BasicSequencer::BasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped,
                               std::shared_ptr<TClock> clock)
    : m_duration(durationMs), m_oneShot(oneShot), m_stopped(startStopped), m_clock(std::move(clock)),
      m_lastReading(m_clock->GetTime())
{
}

BasicSequencer::~BasicSequencer()
{
    m_clock.reset();
}

void BasicSequencer::Update()
{
    if (m_stopped) {
        if (m_endPending) {
            m_endPending = false;
            FireParametric<std::shared_ptr<Sequencer>>(AfterFinished, shared_from_this());
        }
        return;
    }
    if (m_duration == 0)
        return;
    const uint32_t elapsed = GetElapsedSince(*m_clock, m_lastReading);
    m_lastReading = m_clock->GetTime();
    m_currentTime += static_cast<uint32_t>(double(elapsed) * double(m_speed));
    if (!m_oneShot) {
        const uint32_t cycle = m_duration + m_gap;
        m_loopCount += m_currentTime / cycle;
        m_currentTime %= cycle;
        if (m_loopLimit != 0 && m_loopCount + 1 > m_loopLimit)
            m_oneShot = true;
        return;
    }
    if (m_currentTime < m_duration)
        return;
    m_currentTime = m_rewind ? 0 : m_duration;
    m_stopped = true;
    // The handlers may drop every other owner; this one keeps the sequencer
    // alive until the firing is over.
    const std::shared_ptr<Sequencer> self = shared_from_this();
    FireParametric<std::shared_ptr<Sequencer>>(Finished, self);
    m_endPending = true;
}

double BasicSequencer::GetProgress() const
{
    if (m_currentTime >= m_duration)
        return 1.0;
    return double(m_currentTime) / double(m_duration);
}

bool BasicSequencer::IsAtEnd() const
{
    return m_oneShot && GetProgress() >= 1.0;
}

std::shared_ptr<Sequencer> CreateBasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped)
{
    return std::make_shared<BasicSequencer>(durationMs, oneShot, startStopped, GetCurrentGameClock());
}

} // namespace zandor_interactive
