#pragma once

#include "game/core/sequencer.h"

#include "core/platform/clock.h"

namespace zandor_interactive {

// The sequencer the game makes: a duration, an optional gap after each pass
// of a looping run, and a clock whose time it follows. Each update advances it
// by the clock's elapsed time, capped per frame, so a slow frame slows the
// timeline instead of making it skip.
class BasicSequencer : public Sequencer
{
public:
    BasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped, std::shared_ptr<QL50::TClock> clock);
    ~BasicSequencer() override;

    bool IsStopped() const override { return m_stopped; }
    void Update() override;
    double GetProgress() const override;
    uint32_t GetCurrentTime() const override { return m_currentTime; }
    bool IsAtEnd() const override;
    bool IsOneShot() const override { return m_oneShot; }
    uint32_t GetDuration() const override { return m_duration; }

    uint32_t GetLoopCount() const { return m_loopCount; }
    bool PlaysOnce() const { return m_oneShot; }

private:
    uint32_t m_duration;
    uint32_t m_gap = 0;
    bool m_oneShot;
    bool m_rewind = false;
    bool m_stopped;
    float m_speed = 1.0f;
    std::shared_ptr<QL50::TClock> m_clock;
    uint32_t m_currentTime = 0;
    uint32_t m_loopCount = 0;
    uint32_t m_lastReading;
    uint32_t m_loopLimit = 0;
};

} // namespace zandor_interactive
