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
    : m_clock(std::move(clock))
{
    m_state.stopped = startStopped;
    m_state.oneShot = oneShot;
    m_state.paused = startStopped;
    m_state.duration = durationMs;
    m_state.lastReading = m_clock->GetTime();
}

BasicSequencer::~BasicSequencer()
{
    m_clock.reset();
}

void BasicSequencer::Resume()
{
    State& s = m_state;
    s.paused = false;
    if (!s.stopped)
        return;
    s.lastReading = m_clock->GetTime();
    s.stopped = false;
}

void BasicSequencer::SkipToEnd()
{
    State& s = m_state;
    if (!s.oneShot)
        return;
    s.currentTime = s.duration;
    s.stopped = true;
}

void BasicSequencer::Seek(float fraction)
{
    State& s = m_state;
    // Written so that NaN fails the first test: a float outside the range of
    // the time has no defined conversion.
    const double time = double(s.duration) * double(fraction);
    if (!(time > 0.0))
        s.currentTime = 0;
    else if (time >= kLongestTime)
        s.currentTime = uint64_t(kLongestTime);
    else
        s.currentTime = static_cast<uint64_t>(time);
}

void BasicSequencer::Restart()
{
    State& s = m_state;
    s.currentTime = 0;
    s.lastReading = m_clock->GetTime();
    s.loopCount = 0;
    s.stopped = false;
    s.paused = false;
    s.speed = 1.0f;
    Update();
}

void BasicSequencer::Update()
{
    State& s = m_state;
    if (s.stopped) {
        if (s.endPending) {
            s.endPending = false;
            FireParametric<std::shared_ptr<Sequencer>>(AfterFinished, shared_from_this());
        }
        return;
    }
    if (s.duration == 0)
        return;
    // One reading serves both the step and the next update's start; a clock
    // that went back is reported by the clock manager and moves nothing.
    const uint32_t now = m_clock->GetTime();
    const uint32_t elapsed = now >= s.lastReading ? std::min(now - s.lastReading, kMaxFrameStep)
                                                  : GetElapsedSince(*m_clock, s.lastReading);
    s.lastReading = now;
    // A negative or NaN speed stands still rather than running backwards
    // through an undefined conversion; a huge one is held to the longest time.
    const double step = double(elapsed) * double(s.speed);
    if (step >= 1.0)
        s.currentTime += static_cast<uint64_t>(std::min(step, kLongestTime));
    if (!s.oneShot) {
        // Summed in 64 bits: a duration and a gap near the 32-bit limit must
        // not wrap to a cycle of 0.
        const uint64_t cycle = uint64_t(s.duration) + s.gap;
        // Most frames stay within the pass; only a wrap pays for a division.
        if (s.currentTime >= cycle) {
            s.loopCount += static_cast<uint32_t>(s.currentTime / cycle);
            s.currentTime %= cycle;
        }
        if (s.loopLimit != 0 && uint64_t(s.loopCount) + 1 > s.loopLimit)
            s.oneShot = true;
        return;
    }
    if (s.currentTime < s.duration)
        return;
    s.currentTime = s.rewind ? 0 : s.duration;
    s.stopped = true;
    // The handlers may drop every other owner; this one keeps the sequencer
    // alive until the firing is over.
    const std::shared_ptr<Sequencer> self = shared_from_this();
    FireParametric<std::shared_ptr<Sequencer>>(Finished, self);
    s.endPending = true;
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
    return m_state.GetProgress();
}

uint32_t BasicSequencer::GetCurrentTime() const
{
    return static_cast<uint32_t>(std::min<uint64_t>(m_state.currentTime, uint64_t(kLongestTime)));
}

bool BasicSequencer::IsAtEnd() const
{
    return m_state.IsAtEnd();
}

void BasicSequencer::SetLoopLimit(uint32_t limit)
{
    m_state.loopLimit = limit;
    if (limit > 0)
        m_state.oneShot = false;
}

std::shared_ptr<Sequencer> CreateBasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped)
{
    return std::make_shared<BasicSequencer>(durationMs, oneShot, startStopped, GetCurrentGameClock());
}

std::shared_ptr<Sequencer> CreateDefaultBasicSequencer()
{
    auto sequencer = std::make_shared<BasicSequencer>(60, true, true, GetCurrentGameClock());
    sequencer->m_state.lastReading = 0;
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
    BasicSequencer::State& state = sequencer->m_state;
    state.gap = TableNumberToUnsigned(gap);
    state.loopLimit = TableNumberToUnsigned(loopLimit);
    state.oneShot = table.GetBool("one_shot", false);
    state.rewind = table.GetBool("rewind", false);
    // It starts from a reading of 0, so its first update moves it a whole
    // frame step whatever the clock reads.
    state.lastReading = 0;
    return sequencer;
}

} // namespace zandor_interactive
