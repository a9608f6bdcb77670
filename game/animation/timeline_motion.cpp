/*
 * Ties a motion's life to a sequencer through its Finished event. Prepare may bind a timeline, so
 * Start, Resume and the progress calls run it before they look at m_sequencer, which may still be
 * null afterwards. Tick drives the sequencer, and its event leads to OnTimelineFinished.
 */
#include "game/animation/timeline_motion.h"

#include "game/core/events.h"
#include "game/core/sequencer.h"

namespace zandor_interactive {

TimelineMotion::~TimelineMotion()
{
    DetachTimeline();
}

void TimelineMotion::AttachTimeline(std::shared_ptr<Sequencer> sequencer)
{
    // The old subscription goes first, so a replaced timeline can no longer end this motion and
    // binding the same one again does not subscribe twice.
    DetachTimeline();
    m_sequencer = std::move(sequencer);
    if (m_sequencer)
        Subscribe(new ParametricHandler<TimelineMotion, std::shared_ptr<Sequencer>>(
                      this, &TimelineMotion::OnSequencerFinished),
                  m_sequencer->Finished);
}

// Stops listening; the timeline is kept for the motion's progress.
void TimelineMotion::DetachTimeline()
{
    if (m_sequencer)
        Unsubscribe(new ParametricHandler<TimelineMotion, std::shared_ptr<Sequencer>>(
                        this, &TimelineMotion::OnSequencerFinished),
                    m_sequencer->Finished);
}

void TimelineMotion::Reset()
{
    // Detaching needs m_sequencer, so it comes before the reset.
    DetachTimeline();
    m_sequencer.reset();
    Motion::Reset();
}

void TimelineMotion::Tick()
{
    // A pending finish wins over updating the timeline, and the flag is cleared first so that it
    // counts for one tick.
    if (m_finishAtTick || (!m_sequencer && EndsWithoutTimeline())) {
        m_finishAtTick = false;
        Finish();
        return;
    }
    if (m_sequencer)
        m_sequencer->Update();
}

void TimelineMotion::Start()
{
    m_state = kMotionRunning;
    Prepare();
    if (m_sequencer)
        m_sequencer->Restart();
}

void TimelineMotion::Resume()
{
    m_state = kMotionRunning;
    Prepare();
    if (!m_sequencer)
        return;
    m_sequencer->Seek(m_progress);
    m_sequencer->Resume();
    if (m_sequencer->IsAtEnd() && EndsWhenResumedAtEnd())
        m_finishAtTick = true;
}

void TimelineMotion::StoreProgress()
{
    Prepare();
    m_progress = m_sequencer ? float(m_sequencer->GetProgress()) : 0.0f;
}

void TimelineMotion::RestoreProgress()
{
    Prepare();
    if (m_sequencer)
        m_sequencer->Seek(m_progress);
}

void TimelineMotion::OnSequencerFinished(std::shared_ptr<Sequencer>)
{
    OnTimelineFinished();
}

} // namespace zandor_interactive
