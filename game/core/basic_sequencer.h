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

    void SetSpeed(float speed) override { m_state.speed = speed; }
    void Pause() override
    {
        m_state.stopped = true;
        m_state.paused = true;
    }
    void Resume() override;
    bool IsStopped() const override { return m_state.stopped; }
    bool IsPaused() const override { return m_state.paused; }
    void SkipToEnd() override;
    void Seek(float fraction) override;
    void Restart() override;
    void Update() override;
    void SetClock(int id) override;
    double GetProgress() const override;
    uint32_t GetCurrentTime() const override;
    uint32_t GetLoopCount() const override { return m_state.loopCount; }
    void SetLoopCount(uint32_t count) override { m_state.loopCount = count; }
    bool IsAtEnd() const override;
    bool IsOneShot() const override { return m_state.oneShot; }
    void SetLoopLimit(uint32_t limit) override;
    uint32_t GetDuration() const override { return m_state.duration; }

    virtual bool PlaysOnce() const { return m_state.oneShot; }
    uint32_t GetLoopLimit() const { return m_state.loopLimit; }

private:
    friend std::shared_ptr<Sequencer> CreateDefaultBasicSequencer();
    friend std::shared_ptr<Sequencer> LoadBasicSequencer(QL50::TLuaTable& table);

    // What an update reads and writes, side by side.
    struct State
    {
        bool stopped = false;
        bool oneShot = true;
        bool rewind = false;
        bool paused = false;
        // Finished has fired; AfterFinished follows at the next update.
        bool endPending = false;
        uint32_t duration = 0;
        uint32_t lastReading = 0;
        float speed = 1.0f;
        // Wider than a reading: a looping pass with its gap may last longer
        // than 32 bits of milliseconds, and a sum must never wrap back to the
        // start.
        uint64_t currentTime = 0;
        uint32_t gap = 0;
        uint32_t loopCount = 0;
        uint32_t loopLimit = 0;

        double GetProgress() const
        {
            return currentTime >= duration ? 1.0 : double(currentTime) / double(duration);
        }
        bool IsAtEnd() const { return oneShot && GetProgress() >= 1.0; }
    };

    State m_state;
    std::shared_ptr<QL50::TClock> m_clock;
};

} // namespace zandor_interactive
