#pragma once

#include "game/animation/zd_effect.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class MersenneTwister;
class TClock;
class TTexture;
} // namespace QL50

namespace zandor_interactive {

class Image;

// One of the twelve stars of a hint: it waits index x 50 ms, flies from the
// hint button by a waypoint to its own place on a circle round the hinted
// item (30 degrees per index), fading in, circles the item almost twice in
// 2500 ms, fading out, and rests unseen until 5000 ms after it was made. The
// waits and flight times are staggered so that all twelve reach the circle
// together, about 2000 ms after they were made. Even-numbered stars spiral
// outwards at the end of their orbit.
//
// A hint shows a dozen stars and a busy screen many more, so a star is no
// item with timelines and animations of its own: its frame is one clock
// reading, a few sums over its own small state and one step between two of
// its keys, and it draws the one shared picture where that state puts it.
// Its phases keep the game's timeline rules: each frame advances them by the
// clock's elapsed time, capped per frame, and a phase begun in a frame runs
// from the next.
//
// Every star draws one picture, "particles/star2.png", loaded by the first
// star of a session and released with the session's shared pictures (a star
// made before keeps its own). Without that file the stars fly unseen.
class StarHint : public ZdEffect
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
    // The star rests at its origin, opaque.
    void OnEnd() override;

    // Until the end of its orbit.
    bool IsFlying() const { return m_motion.phase != Phase::kResting; }
    // From the end of the flight to the end of the orbit.
    bool IsOrbiting() const { return m_motion.phase == Phase::kOrbiting; }
    // Once the wait is over: the waypoint, the wobbles and the paths are set.
    bool HasTakenOff() const { return m_motion.phase != Phase::kWaiting; }
    // Where the star is drawn (the top-left corner of its picture) and how
    // opaque; at (0, 0) and unseen while it waits.
    QL50::TVec2 GetPosition() const { return QL50::TVec2(m_motion.x, m_motion.y); }
    float GetOpacity() const { return m_motion.opacity; }
    // The point of the flight or of the orbit at a share of its time, from 0
    // to 1, once the star has taken off.
    QL50::TVec2 FlightPointAt(double progress) const;
    QL50::TVec2 OrbitPointAt(double progress) const;

    // Grown by the spiral once the star has taken off.
    float GetRadius() const { return m_radius; }
    const QL50::TVec2& GetCirclePoint() const { return m_circlePoint; }
    // The point the flight passes on its way, once the star has taken off.
    const QL50::TVec2& GetWaypoint() const { return m_waypoint; }
    // The two vertical wobbles of the flight, once the star has taken off.
    int GetFirstJitter() const { return m_jitter[0]; }
    int GetSecondJitter() const { return m_jitter[1]; }

    // The hint button's point in the bottom-left corner: the first point of
    // a flight and where a star rests when it has ended, unless the star is
    // given another origin.
    static const QL50::TVec2 kRestPoint;
    const QL50::TVec2& GetOrigin() const { return m_origin; }
    // Lets the shared picture go; the next star loads it again.
    static void ReleaseSharedImages();

    // The flight's keys: a B-spline of six points sampled five times per
    // segment; the orbit's: 24 points 30 degrees apart.
    static constexpr int kFlightKeys = 36;
    static constexpr int kOrbitKeys = 24;

private:
    enum class Phase : uint8_t
    {
        kWaiting,
        kFlying,
        kOrbiting,
        kResting,
    };

    // What a frame reads and writes, together at the front of the star.
    struct Motion
    {
        uint32_t lastReading = 0;
        // Since the star was made, up to kDurationMs.
        uint32_t lifeMs = 0;
        // Into the current phase, and its length.
        uint32_t phaseMs = 0;
        uint32_t phaseLengthMs = 0;
        Phase phase = Phase::kWaiting;
        float x = 0.0f;
        float y = 0.0f;
        float opacity = 0.0f;
    };

    // The clock's step since the last reading, capped per frame.
    uint32_t Elapse();
    // Ends the wait: the waypoint, the wobbles and both paths' keys.
    void TakeOff();
    void Place(const QL50::TVec2& at);

    Motion m_motion;
    QL50::TClock* m_clockReading = nullptr;
    const Image* m_picture = nullptr;
    QL50::TTexture* m_texture = nullptr;
    uint32_t m_flightMs;
    QL50::TVec2 m_flightKeys[kFlightKeys];
    QL50::TVec2 m_orbitKeys[kOrbitKeys];

    std::shared_ptr<QL50::TClock> m_clock;
    // Keeps the picture the star was made with.
    std::shared_ptr<const Image> m_pictureShare;
    float m_radius;
    QL50::TVec2 m_centre;
    QL50::TVec2 m_origin;
    QL50::TVec2 m_circlePoint;
    QL50::TVec2 m_waypoint;
    uint32_t m_index;
    // Seeded from the platform's generator when the star is made; its state
    // is large, so it lives apart and goes once the flight's wobble is drawn.
    std::unique_ptr<QL50::MersenneTwister> m_random;
    int m_jitter[2] = {0, 0};
};

} // namespace zandor_interactive
