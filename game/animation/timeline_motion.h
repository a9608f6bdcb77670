#pragma once

#include "game/animation/motion.h"

#include <memory>

namespace zandor_interactive {

class Sequencer;

// A motion that runs along a timeline: it ends when the timeline fires its
// end. Kinds bind their timeline in Prepare with AttachTimeline; this base
// starts, resumes, ticks and parks it, and keeps the motion's progress.
class TimelineMotion : public Motion
{
public:
    ~TimelineMotion() override;

    void Reset() override;
    void Tick() override;
    void Start() override;
    void Resume() override;
    void StoreProgress() override;
    void RestoreProgress() override;

    const std::shared_ptr<Sequencer>& GetSequencer() const { return m_sequencer; }

protected:
    using Motion::Motion;

    // Keeps the timeline and listens for its end.
    void AttachTimeline(std::shared_ptr<Sequencer> sequencer);
    void DetachTimeline();
    // What the motion does when its timeline ends.
    virtual void OnTimelineFinished() { Finish(); }
    // Whether a motion that has no timeline ends at its next tick.
    virtual bool EndsWithoutTimeline() const { return true; }
    // Whether a motion resumed at its timeline's very end finishes at its
    // next tick.
    virtual bool EndsWhenResumedAtEnd() const { return true; }

    std::shared_ptr<Sequencer> m_sequencer;
    // Set when the motion must finish at its next tick.
    bool m_finishAtTick = false;

private:
    void OnSequencerFinished(std::shared_ptr<Sequencer> sequencer);
};

} // namespace zandor_interactive
