#pragma once

#include "game/core/events.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

// A timeline in milliseconds on one of the game's clocks. Its owner calls
// Update once a frame and reads the progress to compute what it shows; a
// one-shot timeline stops at its end and tells its subscribers, a looping one
// wraps around. There is no global list: whoever owns a sequencer runs it.
class Sequencer : public std::enable_shared_from_this<Sequencer>
{
public:
    virtual ~Sequencer() = default;

    // Paused, or a one-shot run that has ended.
    virtual bool IsStopped() const = 0;
    // The per-frame step.
    virtual void Update() = 0;
    // 0 to 1 along the current pass.
    virtual double GetProgress() const = 0;
    virtual uint32_t GetCurrentTime() const = 0;
    // A one-shot timeline whose progress has reached 1; never a looping one.
    virtual bool IsAtEnd() const = 0;
    virtual bool IsOneShot() const = 0;
    virtual bool IsRunning() const { return !IsStopped() && !IsAtEnd(); }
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

} // namespace zandor_interactive
