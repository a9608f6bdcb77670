#pragma once

#include "game/surfaces/snapshot_transition.h"

#include <memory>

namespace zandor_interactive {

class KeyedAnimation;

// Slides that swing past their end and settle, following a path animation
// on the run's own timeline. The direction is left (1): the snapshot of a
// slide in comes from the left, that of a slide out leaves to it.
class PathSlideTransition : public SnapshotTransition
{
public:
    PathSlideTransition() : SnapshotTransition(1300) {}
    ~PathSlideTransition() override;

    // A new run builds a new path; the old one goes with the old run.
    void Start() override;

    // Placed by the path's value; the progress is the path's business.
    SnapshotPlacement GetPlacement(float progress) const override;
    int GetDirection() const { return m_direction; }
    const std::shared_ptr<KeyedAnimation>& GetPath() const { return m_path; }

protected:
    // 1024 across, 768 up or down.
    uint32_t GetDistance() const;
    void OnRunUpdated() override;

    int m_direction = 1;
    std::shared_ptr<KeyedAnimation> m_path;
};

class SlideInTransition : public PathSlideTransition
{
public:
    int GetType() const override { return 15; }

protected:
    void OnRunStarted() override;
};

class SlideOutTransition : public PathSlideTransition
{
public:
    int GetType() const override { return 16; }

protected:
    void OnRunStarted() override;
};

} // namespace zandor_interactive
