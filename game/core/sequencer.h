#pragma once

#include "game/core/events.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// A timeline in milliseconds on one of the game's clocks. Its owner calls
// Update once a frame and reads the progress to compute what it shows; a
// one-shot timeline stops at its end and tells its subscribers, a looping one
// wraps around. There is no global list: whoever owns a sequencer runs it.
//
// Handlers of Finished and AfterFinished hold their owners by plain pointer,
// so an owner unsubscribes (by owner and member) or lets the sequencer go
// before it dies.
class Sequencer : public std::enable_shared_from_this<Sequencer>
{
public:
    virtual ~Sequencer() = default;

    // A factor on the clock's elapsed time; a negative or NaN speed counts
    // as 0.
    virtual void SetSpeed(float speed) = 0;
    virtual void Pause() = 0;
    // Only a stopped sequencer: it goes on from where it stood, without
    // counting the time it stood.
    virtual void Resume() = 0;
    // Paused, or a one-shot run that has ended.
    virtual bool IsStopped() const = 0;
    // A one-shot sequencer jumps to its end and stops, firing nothing; a
    // looping one is left alone.
    virtual void SkipToEnd() = 0;
    // Moves to the fraction of the duration; stopped stays as it is. A
    // negative or NaN fraction moves to 0.
    virtual void Seek(float fraction) = 0;
    // From 0, running, at speed 1, then one update.
    virtual void Restart() = 0;
    // The per-frame step.
    virtual void Update() = 0;
    // Follows the clock with this identifier from now on; fatal for an
    // unknown one.
    virtual void SetClock(int) {}
    // 0 to 1 along the current pass; 1 during a looping sequencer's gap.
    virtual double GetProgress() const = 0;
    virtual uint32_t GetCurrentTime() const = 0;
    virtual uint32_t GetLoopCount() const = 0;
    virtual void SetLoopCount(uint32_t count) = 0;
    // A one-shot timeline whose progress has reached 1; never a looping one.
    virtual bool IsAtEnd() const = 0;
    virtual bool IsOneShot() const = 0;
    // 0 loops for ever; N plays N + 1 passes and then ends as a one-shot run.
    virtual void SetLoopLimit(uint32_t) {}
    virtual bool IsRunning() const { return !IsStopped() && !IsAtEnd(); }
    // Stopped by Pause and not resumed or restarted since; a run that came
    // to its own end is stopped but not paused.
    virtual bool IsPaused() const { return IsStopped() && !IsAtEnd(); }
    virtual uint32_t GetDuration() const { return 0; }

    // Fired with the sequencer (a shared_ptr<Sequencer>) in the update that
    // ends a one-shot run.
    Event Finished;
    // Fired at the first update after Finished while the sequencer stays
    // stopped.
    Event AfterFinished;

protected:
    bool m_endPending = false;
};

// A one-shot or looping timeline of the given duration, on the clock that is
// current in the clock manager now, starting from 0 (stopped or running).
std::shared_ptr<Sequencer> CreateBasicSequencer(uint32_t durationMs, bool oneShot, bool startStopped);
// 60 ms, one-shot, stopped.
std::shared_ptr<Sequencer> CreateDefaultBasicSequencer();
// From a table's "animation_duration", "time_between_animations",
// "numbered_loop", "one_shot" and "rewind"; it runs at once, and its first
// update advances it by a whole frame step. A negative duration or gap is
// fatal.
std::shared_ptr<Sequencer> LoadBasicSequencer(QL50::TLuaTable& table);

} // namespace zandor_interactive
