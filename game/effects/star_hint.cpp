/*
 * Flies one hint star from its origin to a circle around a point, lets it orbit there and fades it
 * out. The constructor fixes timing, picture and circle point; TakeOff, run once when the wait is
 * over, works out the flight and orbit keys. Update steps through waiting, flying, orbiting and
 * resting in that order and writes position and opacity to m_motion, which DrawContent reads. The
 * stars share one picture, loaded on first use and dropped by ReleaseSharedImages; a star holds
 * its own reference, so a release does not take it from one in progress.
 */
#include "game/effects/star_hint.h"

#include "game/surfaces/image.h"

#include "game/animation/path_animation.h"
#include "game/core/clock_manager.h"
#include "game/core/fatal_error.h"

#include "core/platform/clock.h"
#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"
#include "core/renderer/draw_parameters.h"
#include "core/renderer/texture.h"
#include "core/script/sprite.h"
#include "core/script/texture_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr const char* kStarPicture = "particles/star2.png";
constexpr float kDefaultRadius = 50.0f;
constexpr uint32_t kStaggerMs = 50;
constexpr uint32_t kFlightSteps = 40;
constexpr uint32_t kOrbitMs = 2500;
constexpr uint32_t kSpiralFrom = 16;
constexpr float kSpiralGrowth = 1.05f;
constexpr float kAngleStep = float(3.14159265358979323846 / 12.0);
constexpr float kCentreX = 512.0f;
constexpr int kFlightSamples = 5;
constexpr float kFadeInShare = 0.1f;
constexpr float kFadeOutFrom = 0.7f;
constexpr float kFadeOutRate = 10.0f / 3.0f;

// The waypoints beside the bottom-left origin (62, 694): straight above it
// for an item on its own side of the screen, towards the middle for one on
// the far side.
const TVec2 kNearWaypointOffset(0.0f, -151.0f);
const TVec2 kFarWaypointOffset(288.0f, -54.0f);

struct SharedStar
{
    std::shared_ptr<const Image> image;
    bool tried = false;
};

SharedStar& Shared()
{
    static SharedStar shared;
    return shared;
}

// The picture every star draws; null when the file is missing (said once).
std::shared_ptr<const Image> StarPicture()
{
    SharedStar& shared = Shared();
    if (!shared.tried) {
        // Set before the load, so a missing file is not tried again for each star.
        // ReleaseSharedImages clears the flag, and the next star then tries anew.
        shared.tried = true;
        auto image = std::make_shared<Image>(str(kStarPicture), str());
        if (image->GetTexture())
            shared.image = std::move(image);
        else
            LogWarning("EFFECT",
                       Format("Hint star picture '%s' not found: the stars are not drawn", kStarPicture));
    }
    return shared.image;
}

// Steps are 30 degrees apart, so 12 make a full turn. Step 0 lies straight below the centre, as y
// grows downwards, and step 3 to its right.
TVec2 OnCircle(const TVec2& centre, float radius, uint32_t steps)
{
    const float angle = 2.0f * float(steps) * kAngleStep;
    return TVec2(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
}

// As a timeline reports it: the end once the time has reached the length,
// which a length of 0 has from the start.
double Share(uint32_t ms, uint32_t lengthMs)
{
    return ms >= lengthMs ? 1.0 : double(ms) / double(lengthMs);
}

uint32_t FlightKeyTime(int key)
{
    return kPathKeySpacingMs * uint32_t(key);
}

uint32_t OrbitKeyTime(int key)
{
    return kOrbitMs * uint32_t(key) / uint32_t(StarHint::kOrbitKeys);
}

// The value at the time, straight between the key and the next, as keyed
// animations step: a path runs through its keys in as long as the last
// key's time, whatever its timeline's length.
TVec2 BetweenKeys(const TVec2* keys, int count, uint32_t (*keyTime)(int), uint32_t time, int key)
{
    // The last key has no next one and is returned as it is. For the others the time must not lie
    // before the key's own, because the subtraction below is unsigned.
    if (key >= count - 1)
        return keys[count - 1];
    const uint32_t from = keyTime(key);
    const uint32_t span = keyTime(key + 1) - from;
    const float f = span == 0 ? 0.0f : float(time - from) / float(span);
    const TVec2& a = keys[key];
    const TVec2& b = keys[key + 1];
    return TVec2(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
}

} // namespace

const TVec2 StarHint::kRestPoint(62.0f, 694.0f);

void StarHint::ReleaseSharedImages()
{
    Shared() = SharedStar();
}

// Wait and flight add up to 40 steps of 50 ms, so stars with an index from 1 to 39 reach their
// circle after about 2000 ms: index 10 waits 500 ms and flies 1500 ms. An index above 40 would
// wrap the unsigned flight length. A radius of 0 means 50.
StarHint::StarHint(const str& soundName, uint32_t index, float radius, const TVec2& centre,
                   const TVec2& origin)
    : ZdEffect(kDurationMs, false, soundName, kKind), m_flightMs((kFlightSteps - index) * kStaggerMs),
      m_clock(GetCurrentGameClock()), m_pictureShare(StarPicture()),
      m_radius(radius == 0.0f ? kDefaultRadius : radius), m_centre(centre), m_origin(origin), m_index(index)
{
    TPlatform* platform = TPlatform::Instance();
    m_random = std::make_unique<MersenneTwister>();
    m_random->Seed(platform != nullptr ? platform->Rand() : 0u);

    m_clockReading = m_clock.get();
    m_picture = m_pictureShare.get();
    if (m_picture != nullptr && m_picture->GetSprite())
        m_texture = m_picture->GetSprite()->GetTexture().get();
    m_motion.lastReading = m_clockReading->GetTime();
    m_motion.phaseLengthMs = index * kStaggerMs;
    m_circlePoint = OnCircle(centre, m_radius, index);
}

StarHint::~StarHint() = default;

uint32_t StarHint::Elapse()
{
    const uint32_t now = m_clockReading->GetTime();
    const uint32_t last = m_motion.lastReading;
    m_motion.lastReading = now;
    // The cap makes a long stall hold the star back instead of throwing it ahead. A reading below
    // the last one would wrap in the subtraction, so it goes to GetElapsedSince.
    return now >= last ? std::min(now - last, kMaxFrameStep) : GetElapsedSince(*m_clockReading, last);
}

void StarHint::TakeOff()
{
    // An origin right of the middle mirrors the waypoints.
    const bool originRight = m_origin.x > kCentreX;
    // From the origin (62, 694), a centre at x = 700 is on the far side and gives the waypoint
    // (350, 640); one at x = 300 gives (62, 543).
    const bool farSide = originRight ? m_centre.x <= kCentreX : m_centre.x > kCentreX;
    const TVec2 offset = farSide ? kFarWaypointOffset : kNearWaypointOffset;
    m_waypoint = TVec2(m_origin.x + (originRight ? -offset.x : offset.x), m_origin.y + offset.y);
    const TVec2& waypoint = m_waypoint;
    const TVec2 along(m_centre.x - waypoint.x, m_centre.y - waypoint.y);
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // Near the waypoint the wobble is smaller.
    const double span = 2.0f * m_radius > length ? 41.0 : 61.0;
    // The random number is below 1, so with a span of 61 the first value lies from -60 to 0 and
    // the second from 0 to 60: the path bends up first, then down.
    m_jitter[0] = int(std::trunc(span * m_random->NextDouble53())) - int(span - 1.0);
    m_jitter[1] = int(std::trunc(span * m_random->NextDouble53()));
    // The generator is not needed after this. With it gone, TakeOff must not run a second time.
    m_random.reset();

    const TVec3 t(waypoint, 0.0f);
    const TVec3 a(along, 0.0f);
    // The last point is the circle point, which is also the first orbit key, so the star goes from
    // flight to orbit without a jump.
    const std::vector<TVec3> flight = SamplePath(
        kFlightSamples,
        {TVec3(m_origin, 0.0f), t, t + a * 0.2f + TVec3(0.0f, float(m_jitter[0]), 0.0f),
         t + a * 0.4f + TVec3(0.0f, float(m_jitter[1]), 0.0f), t + a * 0.6f, TVec3(m_circlePoint, 0.0f)});
    if (flight.size() != size_t(kFlightKeys))
        FatalError(Format("A hint star's flight has %u keys", unsigned(flight.size())));
    for (int k = 0; k < kFlightKeys; ++k)
        m_flightKeys[k] = TVec2(flight[size_t(k)].x, flight[size_t(k)].y);

    for (int k = 0; k < kOrbitKeys; ++k) {
        m_orbitKeys[k] = OnCircle(m_centre, m_radius, m_index + uint32_t(k));
        // The radius grows after the key is stored: key 17 is still on the old circle and key 18
        // is the first further out, at 52.5 for a radius of 50.
        if (m_index % 2 == 0 && uint32_t(k) > kSpiralFrom)
            m_radius *= kSpiralGrowth;
    }

    m_motion.phase = Phase::kFlying;
    m_motion.phaseMs = 0;
    m_motion.phaseLengthMs = m_flightMs;
}

TVec2 StarHint::FlightPointAt(double progress) const
{
    // Progress is spread over the keys' own times, so a star covers the whole path however long
    // its flight lasts.
    const uint32_t time = static_cast<uint32_t>(progress * double(FlightKeyTime(kFlightKeys - 1)));
    const int key = int(std::min<uint32_t>(time / kPathKeySpacingMs, kFlightKeys - 1));
    return BetweenKeys(m_flightKeys, kFlightKeys, &FlightKeyTime, time, key);
}

TVec2 StarHint::OrbitPointAt(double progress) const
{
    const uint32_t time = static_cast<uint32_t>(progress * double(OrbitKeyTime(kOrbitKeys - 1)));
    // The keys' times are rounded down: the estimate may lie one short.
    int key = int(std::min<uint64_t>(uint64_t(time) * kOrbitKeys / kOrbitMs, kOrbitKeys - 1));
    while (key + 1 < kOrbitKeys && OrbitKeyTime(key + 1) <= time)
        ++key;
    return BetweenKeys(m_orbitKeys, kOrbitKeys, &OrbitKeyTime, time, key);
}

void StarHint::Place(const TVec2& at)
{
    m_motion.x = at.x;
    m_motion.y = at.y;
}

bool StarHint::Update()
{
    Motion& m = m_motion;
    // Called once per update, as it moves the last reading on; a second call would lose the
    // frame's time.
    const uint32_t elapsed = Elapse();
    // A phase begun in this frame runs from the next; a phase of no length
    // never ends.
    bool begun = false;
    if (m.phase == Phase::kWaiting && m.phaseLengthMs != 0) {
        m.phaseMs += elapsed;
        if (m.phaseMs >= m.phaseLengthMs) {
            TakeOff();
            begun = true;
        }
    }
    if (m.phase == Phase::kFlying && !begun && m.phaseLengthMs != 0) {
        m.phaseMs += elapsed;
        if (m.phaseMs >= m.phaseLengthMs) {
            m.phase = Phase::kOrbiting;
            // The time by which the frame overshot the flight is dropped, so the orbit starts at
            // its first key.
            m.phaseMs = 0;
            m.phaseLengthMs = kOrbitMs;
            begun = true;
        }
    }
    m.lifeMs = std::min(m.lifeMs + elapsed, kDurationMs);
    // Only a star already at rest can report its end; the other phases return true below.
    if (m.phase == Phase::kResting)
        return m.lifeMs < kDurationMs;
    if (m.phase == Phase::kOrbiting && !begun) {
        m.phaseMs = std::min(m.phaseMs + elapsed, kOrbitMs);
        if (m.phaseMs == kOrbitMs)
            m.phase = Phase::kResting;
    }

    double flight = 1.0;
    double orbit = 0.0;
    if (m.phase == Phase::kWaiting) {
        // A flight share of 0 gives opacity 0, which keeps a waiting star from being drawn before
        // it has a position.
        flight = Share(0, m_flightMs);
    } else if (m.phase == Phase::kFlying) {
        flight = Share(m.phaseMs, m_flightMs);
        Place(FlightPointAt(flight));
    } else {
        orbit = Share(m.phaseMs, kOrbitMs);
        Place(OrbitPointAt(orbit));
    }
    const float p = float(flight);
    float opacity = 1.0f;
    // The star fades in over the first tenth of its flight, 150 ms of 1500, and out from 1750 ms
    // of the orbit: at a share of 0.85 the opacity is 1 - 0.15 * 10 / 3 = 0.5.
    if (p < kFadeInShare) {
        opacity = p * 10.0f;
    } else {
        const float q = float(orbit);
        if (q > kFadeOutFrom)
            opacity = 1.0f - (q - kFadeOutFrom) * kFadeOutRate;
    }
    m.opacity = opacity;
    return true;
}

void StarHint::DrawContent()
{
    if (m_texture == nullptr || m_motion.opacity <= 0.0f)
        return;
    // The shared picture's own parameters, moved and faded.
    TDrawParams params = m_picture->GetSprite()->GetParams();
    const TVec2& centre = m_picture->GetPosition();
    // Position and alpha go into a copy of the parameters, because the other stars draw from the
    // same sprite.
    params.transform.row[2] = TVec3(centre.x + m_motion.x, centre.y + m_motion.y, 1.0f);
    params.alpha = m_motion.opacity;
    DrawTexture(*m_texture, params);
}

void StarHint::OnEnd()
{
    Place(m_origin);
    m_motion.opacity = 1.0f;
}

} // namespace zandor_interactive
