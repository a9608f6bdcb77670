#pragma once

#include "game/surfaces/transition_base.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

class Sequencer;

// Where and how a transition draws its snapshot in one frame: centred at
// (x, y) with a uniform scale.
struct SnapshotPlacement
{
    float x = 0.0f;
    float y = 0.0f;
    float alpha = 1.0f;
    float scale = 1.0f;
};

// What every kind of transition shares. A run takes one picture of the
// surface with its linked surfaces into a screen-sized texture and then
// animates that still picture on a one-shot timeline of the kind's
// duration; the surface's own drawing resumes when the timeline ends. The
// texture lives only while a run does.
class SnapshotTransition : public TransitionBase
{
public:
    explicit SnapshotTransition(uint32_t durationMs);
    ~SnapshotTransition() override;

    void Start() override;
    void Update() override;
    void Render() override;

    // The kind's drawing at progress 0 to 1.
    virtual SnapshotPlacement GetPlacement(float progress) const = 0;

    uint32_t GetDuration() const { return m_duration; }
    const std::shared_ptr<Sequencer>& GetSequencer() const { return m_sequencer; }
    const std::shared_ptr<QL50::TTexture>& GetSnapshot() const { return m_snapshot; }

protected:
    // The kinds that zoom keep their drawing inside the surface's area.
    virtual bool ClipsToArea() const { return false; }
    // After the snapshot of a new run, and after each step of the timeline.
    virtual void OnRunStarted() {}
    virtual void OnRunUpdated() {}

private:
    void OnSequencerFinished(std::shared_ptr<Sequencer> sequencer);
    bool TakeSnapshot();

    uint32_t m_duration;
    std::shared_ptr<Sequencer> m_sequencer;
    std::shared_ptr<QL50::TTexture> m_snapshot;
    // The picture could not be taken: the run ends at the next update
    // rather than show an empty picture for its whole length.
    bool m_endAtNextUpdate = false;
};

} // namespace zandor_interactive
