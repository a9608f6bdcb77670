/*
 * Builds and runs the two animations of a picked item, each on a private copy, so the scene's set
 * stays as it was. The constructors copy or build a set, hand it to the base class through
 * AdoptSet and attach path animations timed by the effect's sequencer. Update applies the
 * animations to the set and returns false once the timeline is done; OnEnd then removes them and
 * resets the set. A set without a current item leaves GetSet null, which Update tests first.
 * SimplePick adds a second sequencer and swaps its animations when the first leg ends.
 */
#include "game/effects/item_picks.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/keyed_animation.h"
#include "game/animation/path_animation.h"
#include "game/core/fatal_error.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"

#include <algorithm>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr float kCentreX = 512.0f;
constexpr float kCentreY = 384.0f;
constexpr float kLift = 100.0f;
constexpr float kLargePicture = 256.0f;
constexpr float kShrinkFactor = 0.8f;
constexpr float kGrowFactor = 1.3f;
constexpr int kPulseSamples = 4;
constexpr int kFlightSamples = 3;
constexpr uint32_t kImagePickMs = 1000;

// A pick is handed the set of an item that was just found; one without a
// current item has nothing to show.
std::unique_ptr<VisualItemSet> CopyShowableSet(const VisualItemSet& set)
{
    if (set.GetCurrentItem() == nullptr) {
        LogWarning("EFFECT", Format("Set '%s' has no item to pick", set.GetName()));
        return nullptr;
    }
    return std::make_unique<VisualItemSet>(set);
}

TVec3 Flat(const TVec2& point)
{
    return TVec3(point.x, point.y, 0.0f);
}

TVec3 Uniform(float value)
{
    return TVec3(value, value, value);
}

} // namespace

LogicalItemPick::LogicalItemPick(const VisualItemSet& set, const str& soundName)
    : PrivateSetEffect(kDurationMs, soundName, kKind)
{
    AdoptSet(CopyShowableSet(set));
    if (GetSet() == nullptr)
        return;
    HideSlotZeroUnderAndOver();
    GetSet()->AddAnimation(
        kAnimationScale,
        CreatePathAnimation(kPulseSamples,
                            {TVec3(1.0f, 1.0f, 1.0f), TVec3(1.2f, 1.2f, 1.4f), TVec3(0.8f, 0.8f, 1.4f),
                             TVec3(1.3f, 1.3f, 1.5f), TVec3(0.0f, 0.0f, 1.5f)},
                            GetSequencer()));
}

bool LogicalItemPick::Update()
{
    if (GetSet() == nullptr)
        return false;
    // Applied before the end check, so the last update still puts the final scale of 0 on the
    // item.
    GetSet()->ApplyAnimations();
    return !GetSequencer()->IsAtEnd();
}

void LogicalItemPick::DrawContent()
{
    DrawCurrentItem(false);
}

void LogicalItemPick::OnEnd()
{
    ResetSet(TVec2(0.0f, 0.0f));
}

SimplePick::SimplePick(const VisualItemSet& set, uint32_t firstMs, uint32_t secondMs, const str& soundName,
                       bool useImageBase, int targetX, int targetY)
    : PrivateSetEffect(std::max<uint32_t>(firstMs, 1u), soundName, kKind), m_secondMs(secondMs),
      m_targetX(targetX), m_targetY(targetY)
{
    AdoptSet(CopyShowableSet(set));
    if (GetSet() != nullptr)
        BuildFlight(useImageBase);
}

SimplePick::SimplePick(const Image& image, const TVec2& centre, const str& soundName, bool useImageBase,
                       int targetX, int targetY)
    : PrivateSetEffect(kImagePickMs, soundName, kKind), m_secondMs(kImagePickMs), m_targetX(targetX),
      m_targetY(targetY)
{
    // Picture and position must be in place before BuildFlight, which reads the start point from
    // the current image. Each release passes ownership on: the picture to the item, the item to
    // the set, whose items the base class deletes.
    auto item = std::make_unique<VisualItem>(str());
    item->SetImage(Image::Clone(&image).release());
    auto set = std::make_unique<VisualItemSet>(GetTag());
    set->AddItem(item.release());
    set->SetPosition(centre);
    AdoptSet(std::move(set));
    BuildFlight(useImageBase);
}

void SimplePick::BuildFlight(bool useImageBase)
{
    VisualItemSet& set = *GetSet();
    ShowSet();
    HideSlotZeroUnderAndOver();

    const Image* image = set.GetCurrentImage();
    m_start =
        TVec2(image->GetPosition().x + image->GetOffset().x, image->GetPosition().y + image->GetOffset().y);
    m_reference = useImageBase ? image->GetInitialCentre() : m_start;
    m_startOffset = TVec3(m_start.x - m_reference.x, m_start.y - m_reference.y, 0.0f);

    m_second = CreateBasicSequencer(m_secondMs, true, true);

    const TVec3& o = m_startOffset;
    // The lift points away from the screen centre on each axis; a start exactly on a centre line
    // gets -100. The third key takes the lift off the centre, so the flight passes it and comes
    // back: from (810, 620) it aims at (412, 284) before it settles on (512, 384).
    const TVec3 lift(m_start.x + o.x > kCentreX ? kLift : -kLift, m_start.y + o.y > kCentreY ? kLift : -kLift,
                     0.0f);
    const TVec3 centre(kCentreX, kCentreY, 3.0f);
    const TVec3 s = Flat(m_start);
    // The keys are offsets from the reference point, which is s less o. With a reference of (800,
    // 600) and a start of (810, 620), o is (10, 20) and the last key is (-288, -216), which leads
    // to (512, 384).
    std::shared_ptr<KeyedAnimation> position = CreatePathAnimation(
        kFlightSamples, {o, o + lift, centre - lift - s + o, centre - s + o}, GetSequencer());

    const TVec2 size = image->GetSize();
    const float longest = size.x > size.y ? size.x : size.y;
    // Exactly 256 still counts as small. The first leg ends at scale 0.72 for a large picture and
    // 1.17 for a small one.
    m_k = longest > kLargePicture ? kShrinkFactor : kGrowFactor;
    std::shared_ptr<KeyedAnimation> scale = CreatePathAnimation(
        kFlightSamples, {Uniform(1.0f), Uniform(m_k), Uniform(0.9f * m_k)}, GetSequencer());
    UseAnimations(position, scale);
}

void SimplePick::UseAnimations(std::shared_ptr<KeyedAnimation> position,
                               std::shared_ptr<KeyedAnimation> scale)
{
    VisualItemSet& set = *GetSet();
    // The old animations go first, or those of the first leg would still drive the set beside
    // those of the second.
    set.RemoveAnimations(kAnimationPosition);
    set.RemoveAnimations(kAnimationScale);
    m_position = std::move(position);
    m_scale = std::move(scale);
    set.AddAnimation(kAnimationPosition, m_position);
    set.AddAnimation(kAnimationScale, m_scale);
}

void SimplePick::StartSecondLeg()
{
    m_secondLegStarted = true;
    // The second sequencer was made in BuildFlight; restarting it here lets the second duration
    // count from the hand-over.
    m_second->Restart();
    const TVec3 centre(kCentreX, kCentreY, 3.0f);
    const TVec3 s = Flat(m_start);
    const TVec3& o = m_startOffset;
    const TVec3 target(float(m_targetX), float(m_targetY), 3.0f);
    UseAnimations(
        CreatePathAnimation(kFlightSamples,
                            {centre - s + o, centre - s - TVec3(0.0f, kLift, 0.0f) + o, target - s + o},
                            m_second),
        CreatePathAnimation(kFlightSamples, {Uniform(0.9f * m_k), Uniform(0.6f * m_k), Uniform(0.4f * m_k)},
                            m_second));
}

bool SimplePick::Update()
{
    if (GetSet() == nullptr)
        return false;
    if (!m_secondLegStarted) {
        GetSet()->ApplyAnimations();
        const std::shared_ptr<Sequencer> first = GetSequencer();
        first->Update();
        if (!first->IsAtEnd())
            return true;
        // The new animations are first applied in the next update, so even a second leg of 0 ms
        // takes one more frame.
        StartSecondLeg();
        return true;
    }
    GetSet()->ApplyAnimations();
    return !m_second->IsAtEnd();
}

void SimplePick::DrawContent()
{
    DrawCurrentItem(true);
}

void SimplePick::OnEnd()
{
    ResetSet(m_start);
}

} // namespace zandor_interactive
