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

    void SetSpeed(float speed) override { m_speed = speed; }
    void Pause() override
    {
        m_stopped = true;
        m_paused = true;
    }
    void Resume() override;
    bool IsStopped() const override { return m_stopped; }
    bool IsPaused() const override { return m_paused; }
    void SkipToEnd() override;
    void Seek(float fraction) override;
    void Restart() override;
    void Update() override;
    void SetClock(int id) override;
    double GetProgress() const override;
    uint32_t GetCurrentTime() const override;
    uint32_t GetLoopCount() const override { return m_loopCount; }
    void SetLoopCount(uint32_t count) override { m_loopCount = count; }
    bool IsAtEnd() const override;
    bool IsOneShot() const override { return m_oneShot; }
    void SetLoopLimit(uint32_t limit) override;
    uint32_t GetDuration() const override { return m_duration; }

    virtual bool PlaysOnce() const { return m_oneShot; }
    uint32_t GetLoopLimit() const { return m_loopLimit; }

private:
    friend std::shared_ptr<Sequencer> CreateDefaultBasicSequencer();
    friend std::shared_ptr<Sequencer> LoadBasicSequencer(QL50::TLuaTable& table);

    // What every update reads comes first, so that it shares a cache line
    // with the events of the base.
    bool m_stopped;
    bool m_oneShot;
    bool m_rewind = false;
    bool m_paused = false;
    uint32_t m_duration;
    uint32_t m_lastReading = 0;
    float m_speed = 1.0f;
    std::shared_ptr<QL50::TClock> m_clock;
    // Wider than a reading: a looping pass with its gap may last longer than
    // 32 bits of milliseconds, and a sum must never wrap back to the start.
    uint64_t m_currentTime = 0;
    uint32_t m_gap = 0;
    uint32_t m_loopCount = 0;
    uint32_t m_loopLimit = 0;
};

} // namespace zandor_interactive
