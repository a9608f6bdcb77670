#include "game/effects/star_hint.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/path_animation.h"
#include "game/core/basic_sequencer.h"
#include "game/core/clock_manager.h"
#include "game/core/events.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"
#include "core/renderer/texture.h"
#include "core/script/sprite.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

// What a star's frame reads and writes, the busiest first: its timelines'
// state and its position animation's cursor, placed here by their objects.
struct StarFrame
{
    BasicSequencer::State flight;
    BasicSequencer::State main;
    KeyedAnimation::Cursor position;
    BasicSequencer::State orbit;
    BasicSequencer::State delay;
};

using namespace QL50;

namespace {

constexpr const char* kStarPicture = "particles/star2.png";
constexpr float kDefaultRadius = 50.0f;
constexpr uint32_t kStaggerMs = 50;
constexpr uint32_t kFlightSteps = 40;
constexpr uint32_t kOrbitMs = 2500;
constexpr uint32_t kOrbitRangeMs = 60000;
constexpr uint32_t kOrbitPoints = 24;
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

using StarHandler = ParametricHandler<StarHint, std::shared_ptr<Sequencer>>;

struct SharedStar
{
    std::unique_ptr<Image> image;
    bool tried = false;
};

SharedStar& Shared()
{
    static SharedStar shared;
    return shared;
}

// The picture every star copies; null when the file is missing (said once).
const Image* StarPicture()
{
    SharedStar& shared = Shared();
    if (!shared.tried) {
        shared.tried = true;
        auto image = std::make_unique<Image>(str(kStarPicture), str());
        if (image->GetTexture())
            shared.image = std::move(image);
        else
            LogWarning("EFFECT",
                       Format("Hint star picture '%s' not found: the stars are not drawn", kStarPicture));
    }
    return shared.image.get();
}

TVec2 OnCircle(const TVec2& centre, float radius, uint32_t steps)
{
    const float angle = 2.0f * float(steps) * kAngleStep;
    return TVec2(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
}

// The frame states of all stars lie side by side, so that a busy frame steps
// through them in a few cache lines each instead of reaching into a dozen
// objects per star. Blocks never move: the stars' timelines and animations
// point into them.
class StarFrameTable
{
public:
    StarFrame* Take()
    {
        if (m_free.empty())
            Grow();
        StarFrame* frame = m_free.back();
        m_free.pop_back();
        *frame = StarFrame();
        return frame;
    }

    void Give(StarFrame* frame) { m_free.push_back(frame); }

private:
    static constexpr size_t kBlockFrames = 256;

    void Grow()
    {
        m_blocks.push_back(std::make_unique<StarFrame[]>(kBlockFrames));
        // Handed out from the front, so that stars made together lie in order.
        for (size_t i = kBlockFrames; i-- > 0;)
            m_free.push_back(&m_blocks.back()[i]);
    }

    std::vector<std::unique_ptr<StarFrame[]>> m_blocks;
    std::vector<StarFrame*> m_free;
};

// Never destroyed: a star that outlives the statics still gives its state back.
StarFrameTable& Frames()
{
    static StarFrameTable* const table = new StarFrameTable;
    return *table;
}

// Asks for every cache line of the object.
void FetchLines(const void* object, size_t bytes)
{
    if (object == nullptr)
        return;
    constexpr uintptr_t kLine = 64;
    const uintptr_t first = reinterpret_cast<uintptr_t>(object) & ~(kLine - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(object) + bytes;
    for (uintptr_t line = first; line < end; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

std::shared_ptr<BasicSequencer> MakeTimeline(uint32_t durationMs, bool startStopped, StarFrame& frame,
                                             BasicSequencer::State StarFrame::*slot)
{
    auto timeline = std::make_shared<BasicSequencer>(durationMs, true, startStopped, GetCurrentGameClock());
    timeline->PlaceState(&(frame.*slot));
    return timeline;
}

} // namespace

const TVec2 StarHint::kRestPoint(62.0f, 694.0f);

void StarHint::ReleaseSharedImages()
{
    Shared() = SharedStar();
}

StarHint::StarHint(const str& soundName, uint32_t index, float radius, const TVec2& centre,
                   const TVec2& origin)
    : PrivateSetEffect(kDurationMs, soundName, kKind), m_frame(Frames().Take()),
      m_radius(radius == 0.0f ? kDefaultRadius : radius), m_centre(centre), m_origin(origin), m_index(index)
{
    TPlatform* platform = TPlatform::Instance();
    m_random = std::make_unique<MersenneTwister>();
    m_random->Seed(platform != nullptr ? platform->Rand() : 0u);

    auto item = std::make_unique<VisualItem>(str("star_particle"));
    if (const Image* picture = StarPicture())
        item->SetImage(Image::Clone(picture).release());
    m_item = item.get();
    if (Image* image = m_item->GetImage()) {
        m_itemParts[0] = image;
        m_itemParts[1] = image->GetSprite().get();
    }
    auto set = std::make_unique<VisualItemSet>(str("star"));
    set->AddItem(item.release());
    AdoptSet(std::move(set));
    ShowSet();

    StarFrame& frame = *m_frame;
    auto main = MakeTimeline(kDurationMs, false, frame, &StarFrame::main);
    auto delay = MakeTimeline(index * kStaggerMs, false, frame, &StarFrame::delay);
    auto flight = MakeTimeline((kFlightSteps - index) * kStaggerMs, true, frame, &StarFrame::flight);
    m_mainTimeline = main.get();
    m_delayTimeline = delay.get();
    m_flightTimeline = flight.get();
    m_main = std::move(main);
    m_delay = std::move(delay);
    m_flight = std::move(flight);
    Subscribe(new StarHandler(this, &StarHint::OnDelayFinished), m_delay->Finished);
    m_circlePoint = OnCircle(centre, m_radius, index);
    auto orbit = MakeTimeline(kOrbitMs, true, frame, &StarFrame::orbit);
    m_orbitTimeline = orbit.get();
    m_orbit = std::move(orbit);
    Subscribe(new StarHandler(this, &StarHint::OnOrbitFinished), m_orbit->Finished);
}

StarHint::~StarHint()
{
    Unsubscribe(new StarHandler(this, &StarHint::OnDelayFinished), m_delay->Finished);
    Unsubscribe(new StarHandler(this, &StarHint::OnFlightFinished), m_flight->Finished);
    Unsubscribe(new StarHandler(this, &StarHint::OnOrbitFinished), m_orbit->Finished);
    if (VisualItemSet* set = GetSet())
        for (int kind = kAnimationFrames; kind <= kAnimationTexture; ++kind)
            set->RemoveAnimations(kind);
    // Whoever still holds a timeline or an animation keeps a whole one.
    for (BasicSequencer* timeline : {m_mainTimeline, m_delayTimeline, m_flightTimeline, m_orbitTimeline})
        timeline->ReturnState();
    if (m_positionAnimation != nullptr)
        m_positionAnimation->ReturnCursor();
    Frames().Give(m_frame);
}

void StarHint::AttachPositionAnimation(const std::shared_ptr<KeyedAnimation>& animation)
{
    if (m_positionAnimation != nullptr)
        m_positionAnimation->ReturnCursor();
    animation->PlaceCursor(&m_frame->position);
    m_positionAnimation = animation.get();
    m_positionIsOrbit = animation == m_orbitAnimation;
    GetSet()->AddAnimation(kAnimationPosition, animation);
    m_animationsAdded = GetSet()->GetAnimationsAdded();
}

void StarHint::OnDelayFinished(std::shared_ptr<Sequencer>)
{
    // An origin right of the middle mirrors the waypoints.
    const bool originRight = m_origin.x > kCentreX;
    const bool farSide = originRight ? m_centre.x <= kCentreX : m_centre.x > kCentreX;
    const TVec2 offset = farSide ? kFarWaypointOffset : kNearWaypointOffset;
    m_waypoint = TVec2(m_origin.x + (originRight ? -offset.x : offset.x), m_origin.y + offset.y);
    const TVec2& waypoint = m_waypoint;
    const TVec2 along(m_centre.x - waypoint.x, m_centre.y - waypoint.y);
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // Near the waypoint the wobble is smaller.
    const double span = 2.0f * m_radius > length ? 41.0 : 61.0;
    m_jitter[0] = int(std::trunc(span * m_random->NextDouble53())) - int(span - 1.0);
    m_jitter[1] = int(std::trunc(span * m_random->NextDouble53()));
    m_random.reset();

    const TVec3 t(waypoint, 0.0f);
    const TVec3 a(along, 0.0f);
    m_flightAnimation = CreatePathAnimation(
        kFlightSamples,
        {TVec3(m_origin, 0.0f), t, t + a * 0.2f + TVec3(0.0f, float(m_jitter[0]), 0.0f),
         t + a * 0.4f + TVec3(0.0f, float(m_jitter[1]), 0.0f), t + a * 0.6f, TVec3(m_circlePoint, 0.0f)},
        m_flight);
    AttachPositionAnimation(m_flightAnimation);
    Subscribe(new StarHandler(this, &StarHint::OnFlightFinished),
              m_flightAnimation->GetSequencer()->Finished);

    std::vector<KeyPoint> points;
    points.reserve(kOrbitPoints);
    for (uint32_t k = 0; kOrbitMs * k < kOrbitRangeMs; ++k) {
        const TVec2 at = OnCircle(m_centre, m_radius, m_index + k);
        KeyPoint point;
        point.time = kOrbitMs * k / kOrbitPoints;
        point.x = at.x;
        point.y = at.y;
        points.push_back(point);
        if (m_index % 2 == 0 && k > kSpiralFrom)
            m_radius *= kSpiralGrowth;
    }
    m_orbitAnimation = CreateKeyedAnimationFromPoints(points, m_orbit);
    m_flight->Restart();
}

void StarHint::OnFlightFinished(std::shared_ptr<Sequencer>)
{
    m_orbit->Restart();
    GetSet()->RemoveAnimations(kAnimationPosition);
    AttachPositionAnimation(m_orbitAnimation);
}

void StarHint::OnOrbitFinished(std::shared_ptr<Sequencer>)
{
    m_flying = false;
}

void StarHint::PlaceItem(StarFrame& frame)
{
    VisualItemSet& set = *GetSet();
    const bool alone = set.GetAnimationsAdded() == m_animationsAdded && !set.IsFading() &&
                       set.GetAnimationCount() == (m_positionAnimation != nullptr ? 1u : 0u);
    if (!alone) {
        set.ApplyAnimations();
        return;
    }
    // What the set's own step does with its one position animation and its
    // one item, always current: the animation steps, then its value places
    // the item, unturned.
    if (m_positionAnimation == nullptr)
        return;
    KeyedAnimation::Cursor& position = frame.position;
    if (position.used) {
        BasicSequencer::State& timeline = m_positionIsOrbit ? frame.orbit : frame.flight;
        (m_positionIsOrbit ? m_orbitTimeline : m_flightTimeline)->Step(timeline);
        m_positionAnimation->Advance(position, timeline.GetProgress(), false);
    }
    const TVec3& value = position.value;
    m_item->SetOffset(position.used ? TVec2(0.0f + value.x, 0.0f + value.y) : TVec2(0.0f, 0.0f));
    m_item->SetRotation(0.0f);
    m_item->RotateText(0.0f);
}

bool StarHint::Update()
{
    StarFrame& frame = *m_frame;
    // The wait is over once the flight is built; nothing else listens to it,
    // so it is not stepped any more.
    if (m_positionAnimation == nullptr)
        m_delayTimeline->Step(frame.delay);
    m_flightTimeline->Step(frame.flight);
    m_mainTimeline->Step(frame.main);
    if (m_flying) {
        PlaceItem(frame);
        const float p = float(frame.flight.GetProgress());
        float opacity = 1.0f;
        if (p < kFadeInShare) {
            opacity = p * 10.0f;
        } else {
            const float q = float(frame.orbit.GetProgress());
            if (q > kFadeOutFrom)
                opacity = 1.0f - (q - kFadeOutFrom) * kFadeOutRate;
        }
        m_item->SetTransparency(opacity);
        return true;
    }
    return !frame.main.IsAtEnd();
}

void StarHint::FetchAhead(bool forDraw) const
{
    if (!forDraw) {
        FetchLines(m_frame, offsetof(StarFrame, delay));
        FetchLines(GetSet(), sizeof(VisualItemSet));
    }
    FetchLines(m_item, sizeof(VisualItem));
    FetchLines(m_itemParts[0], sizeof(Image));
    FetchLines(m_itemParts[1], sizeof(TSprite));
}

void StarHint::DrawContent()
{
    // The star's set holds this one item, always current.
    m_item->Draw(m_item->GetVisibilityLayers(), true, 0);
}

void StarHint::OnEnd()
{
    GetSet()->RemoveAnimations(kAnimationPosition);
    GetSet()->RemoveAnimations(kAnimationScale);
    GetSet()->SetOffset(m_origin);
    SetSlotZeroOpacity(1.0f);
}

} // namespace zandor_interactive
