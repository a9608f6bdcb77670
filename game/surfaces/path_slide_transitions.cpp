/*
 * Slides a snapshot by adding a path animation's current value to the screen centre: Start drops
 * the old path, OnRunStarted builds a new one on the run's sequencer, and OnRunUpdated advances it
 * for GetPlacement to read.
 */
#include "game/surfaces/path_slide_transitions.h"

#include "game/surfaces/transition_kinds.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/path_animation.h"

namespace zandor_interactive {

PathSlideTransition::~PathSlideTransition()
{
    m_path.reset();
}

void PathSlideTransition::Start()
{
    m_path.reset();
    SnapshotTransition::Start();
}

uint32_t PathSlideTransition::GetDistance() const
{
    // Directions 1 and 3 go across; any other value counts as up or down.
    return m_direction == 1 || m_direction == 3 ? 1024u : 768u;
}

SnapshotPlacement PathSlideTransition::GetPlacement(float) const
{
    SnapshotPlacement placement{kScreenCentreX, kScreenCentreY, 1.0f, 1.0f};
    // Until a run has built its path, the snapshot sits at the screen centre.
    if (m_path) {
        placement.x += m_path->GetValue().x;
        placement.y += m_path->GetValue().y;
    }
    return placement;
}

void PathSlideTransition::OnRunUpdated()
{
    if (m_path)
        m_path->Update(false);
}

void SlideInTransition::OnRunStarted()
{
    m_path = CreateSlideInAnimation(GetDistance(), m_direction, GetSequencer());
    // The first frame may be drawn before the first update.
    m_path->Update(true);
}

void SlideOutTransition::OnRunStarted()
{
    m_path = CreateSlideOutAnimation(GetDistance(), m_direction, GetSequencer());
    m_path->Update(true);
}

} // namespace zandor_interactive
