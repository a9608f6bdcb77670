#include "game/core/basic_sequencer.h"

#include "game/core/bounded_table_readers.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"

#include "core/script/lua_table.h"

#include <algorithm>
#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr double kLongestTime = 4294967295.0;

} // namespace

BasicSequencer::BasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped,
                               std::shared_ptr<TClock> clock)
    : m_stopped(startStopped), m_oneShot(oneShot), m_paused(startStopped), m_duration(durationMs),
      m_clock(std::move(clock))
{
    m_lastReading = m_clock->GetTime();
}

BasicSequencer::~BasicSequencer()
{
    m_clock.reset();
}

void BasicSequencer::Resume()
{
    m_paused = false;
    if (!m_stopped)
        return;
    m_lastReading = m_clock->GetTime();
    m_stopped = false;
}

void BasicSequencer::SkipToEnd()
{
    if (!m_oneShot)
        return;
    m_currentTime = m_duration;
    m_stopped = true;
}

void BasicSequencer::Seek(float fraction)
{
    // Written so that NaN fails the first test: a float outside the range of
    // the time has no defined conversion.
    const double time = double(m_duration) * double(fraction);
    if (!(time > 0.0))
        m_currentTime = 0;
    else if (time >= kLongestTime)
        m_currentTime = uint64_t(kLongestTime);
    else
        m_currentTime = static_cast<uint64_t>(time);
}

void BasicSequencer::Restart()
{
    m_currentTime = 0;
    m_lastReading = m_clock->GetTime();
    m_loopCount = 0;
    m_stopped = false;
    m_paused = false;
    m_speed = 1.0f;
    Update();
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
    // One reading serves both the step and the next update's start; a clock
    // that went back is reported by the clock manager and moves nothing.
    const uint32_t now = m_clock->GetTime();
    const uint32_t elapsed = now >= m_lastReading ? std::min(now - m_lastReading, kMaxFrameStep)
                                                  : GetElapsedSince(*m_clock, m_lastReading);
    m_lastReading = now;
    // A negative or NaN speed stands still rather than running backwards
    // through an undefined conversion; a huge one is held to the longest time.
    const double step = double(elapsed) * double(m_speed);
    if (step >= 1.0)
        m_currentTime += static_cast<uint64_t>(std::min(step, kLongestTime));
    if (!m_oneShot) {
        // Summed in 64 bits: a duration and a gap near the 32-bit limit must
        // not wrap to a cycle of 0.
        const uint64_t cycle = uint64_t(m_duration) + m_gap;
        // Most frames stay within the pass; only a wrap pays for a division.
        if (m_currentTime >= cycle) {
            m_loopCount += static_cast<uint32_t>(m_currentTime / cycle);
            m_currentTime %= cycle;
        }
        if (m_loopLimit != 0 && uint64_t(m_loopCount) + 1 > m_loopLimit)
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

void BasicSequencer::SetClock(int id)
{
    ClockManager* clocks = GetClockManager();
    if (clocks == nullptr)
        FatalError("Can not locate clock by identificator");
    m_clock = clocks->FindClock(id);
}

double BasicSequencer::GetProgress() const
{
    if (m_currentTime >= m_duration)
        return 1.0;
    return double(m_currentTime) / double(m_duration);
}

uint32_t BasicSequencer::GetCurrentTime() const
{
    return static_cast<uint32_t>(std::min<uint64_t>(m_currentTime, uint64_t(kLongestTime)));
}

bool BasicSequencer::IsAtEnd() const
{
    return m_oneShot && GetProgress() >= 1.0;
}

void BasicSequencer::SetLoopLimit(uint32_t limit)
{
    m_loopLimit = limit;
    if (limit > 0)
        m_oneShot = false;
}

std::shared_ptr<Sequencer> CreateBasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped)
{
    return std::make_shared<BasicSequencer>(durationMs, oneShot, startStopped, GetCurrentGameClock());
}

std::shared_ptr<Sequencer> CreateDefaultBasicSequencer()
{
    auto sequencer = std::make_shared<BasicSequencer>(60, true, true, GetCurrentGameClock());
    sequencer->m_lastReading = 0;
    return sequencer;
}

std::shared_ptr<Sequencer> LoadBasicSequencer(TLuaTable& table)
{
    const double duration = table.GetNumber("animation_duration", 0.0);
    const double loopLimit = table.GetNumber("numbered_loop", 0.0);
    const double gap = table.GetNumber("time_between_animations", 0.0);
    if (duration < 0.0)
        FatalError("\tAnimation duration can not be negative number");
    if (gap < 0.0)
        FatalError("Time between animation loops can not be negative number");
    auto sequencer = std::make_shared<BasicSequencer>(TableNumberToUnsigned(duration), false, false,
                                                      GetCurrentGameClock());
    sequencer->m_gap = TableNumberToUnsigned(gap);
    sequencer->m_loopLimit = TableNumberToUnsigned(loopLimit);
    sequencer->m_oneShot = table.GetBool("one_shot", false);
    sequencer->m_rewind = table.GetBool("rewind", false);
    // It starts from a reading of 0, so its first update moves it a whole
    // frame step whatever the clock reads.
    sequencer->m_lastReading = 0;
    return sequencer;
}

} // namespace zandor_interactive
