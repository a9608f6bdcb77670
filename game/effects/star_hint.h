#pragma once

#include "game/effects/private_set_effect.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

class BasicSequencer;
class KeyedAnimation;
class Sequencer;
class VisualItem;
struct StarFrame;

// One of the twelve stars of a hint: it waits index x 50 ms, flies from the
// hint button by a waypoint to its own place on a circle round the hinted
// item (30 degrees per index), fading in, circles the item almost twice in
// 2500 ms, fading out, and rests unseen until 5000 ms after it was made. The
// waits and flight times are staggered so that all twelve reach the circle
// together, about 2000 ms after they were made. Even-numbered stars spiral
// outwards at the end of their orbit.
//
// Every star draws a copy of one picture, "particles/star2.png", loaded by
// the first star of a session and released with the session's shared
// pictures. Without that file the stars fly unseen.
class StarHint : public PrivateSetEffect
{
public:
    static constexpr int kKind = 20;
    static constexpr uint32_t kDurationMs = 5000;

    // A radius of 0 becomes 50. The random wobble of the flight comes from a
    // generator seeded from the platform's. The star leaves from the origin,
    // the hint button's point; its waypoints keep their place beside the
    // origin, mirrored when the origin lies right of the screen's middle.
    StarHint(const QL50::str& soundName, uint32_t index, float radius, const QL50::TVec2& centre,
             const QL50::TVec2& origin = kRestPoint);
    ~StarHint() override;

    bool Update() override;
    void DrawContent() override;
    void OnEnd() override;
    // For an update the star's frame state, set, item, picture and sprite;
    // for a draw the last three alone.
    void FetchAhead(bool forDraw) const override;

    void OnDelayFinished(std::shared_ptr<Sequencer> sequencer);
    void OnFlightFinished(std::shared_ptr<Sequencer> sequencer);
    void OnOrbitFinished(std::shared_ptr<Sequencer> sequencer);

    bool IsFlying() const { return m_flying; }
    float GetRadius() const { return m_radius; }
    const QL50::TVec2& GetCirclePoint() const { return m_circlePoint; }
    // The point the flight passes on its way, once it is built.
    const QL50::TVec2& GetWaypoint() const { return m_waypoint; }
    // The two vertical wobbles of the flight, once it is built.
    int GetFirstJitter() const { return m_jitter[0]; }
    int GetSecondJitter() const { return m_jitter[1]; }
    const std::shared_ptr<KeyedAnimation>& GetFlightAnimation() const { return m_flightAnimation; }
    const std::shared_ptr<KeyedAnimation>& GetOrbitAnimation() const { return m_orbitAnimation; }
    const std::shared_ptr<Sequencer>& GetFlightSequencer() const { return m_flight; }
    const std::shared_ptr<Sequencer>& GetOrbitSequencer() const { return m_orbit; }

    // The hint button's point in the bottom-left corner: the first point of
    // a flight and where a star rests when it has ended, unless the star is
    // given another origin.
    static const QL50::TVec2 kRestPoint;
    const QL50::TVec2& GetOrigin() const { return m_origin; }
    // Lets the shared picture go; the next star loads it again.
    static void ReleaseSharedImages();

private:
    // The set's frame when it holds the star's own position animation alone
    // (or none yet) and does not fade: the animation steps on the star's
    // frame state and its value places the item.
    void PlaceItem(StarFrame& frame);
    // The animation the star has put in its set, its cursor placed in the
    // star's frame state.
    void AttachPositionAnimation(const std::shared_ptr<KeyedAnimation>& animation);

    // What every frame reads and writes: the four timelines and the position
    // animation's cursor, in a table shared by all stars. The star's own
    // per-frame fields come first.
    StarFrame* m_frame;
    // The one item of the private set, reached directly on the per-frame
    // paths.
    VisualItem* m_item = nullptr;
    // Where placing and drawing the item reach, its picture and sprite, so
    // that they can be fetched together with the item rather than one after
    // the other. Only ever fetched ahead: the item stays the one to ask.
    const void* m_itemParts[2] = {nullptr, nullptr};
    bool m_flying = true;
    BasicSequencer* m_mainTimeline = nullptr;
    BasicSequencer* m_delayTimeline = nullptr;
    BasicSequencer* m_flightTimeline = nullptr;
    BasicSequencer* m_orbitTimeline = nullptr;
    // Null before the flight is built.
    KeyedAnimation* m_positionAnimation = nullptr;
    bool m_positionIsOrbit = false;
    // The set's count of added animations after the star's own last one.
    uint32_t m_animationsAdded = 0;
    std::shared_ptr<Sequencer> m_main;
    std::shared_ptr<Sequencer> m_delay;
    std::shared_ptr<Sequencer> m_flight;
    std::shared_ptr<Sequencer> m_orbit;
    float m_radius;
    QL50::TVec2 m_centre;
    QL50::TVec2 m_origin;
    QL50::TVec2 m_circlePoint;
    QL50::TVec2 m_waypoint;
    std::shared_ptr<KeyedAnimation> m_flightAnimation;
    std::shared_ptr<KeyedAnimation> m_orbitAnimation;
    uint32_t m_index;
    // Seeded from the platform's generator when the star is made; its state
    // is large, so it lives apart from the per-frame fields and goes once
    // the flight's wobble is drawn.
    std::unique_ptr<QL50::MersenneTwister> m_random;
    int m_jitter[2] = {0, 0};
};

} // namespace zandor_interactive
