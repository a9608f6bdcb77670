// The set's key-framed animations and what their values do to its current
// item each frame.
#include "game/surfaces/visual_item_set.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"

#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

// The angle of the point about the origin, in [0, 2pi) apart from the
// straight-down case.
float AngleOf(const TVec2& q)
{
    // atan only covers the right half plane, so points on the left are shifted by pi: (-1, -1)
    // gives pi/4 + pi = 5pi/4.
    if (q.x < 0.0f)
        return std::atan(q.y / q.x) + kPi;
    if (q.x > 0.0f) {
        if (q.y > 0.0f)
            return std::atan(q.y / q.x);
        // Below the axis atan is negative, and a full turn brings it into range: (1, -1) gives
        // -pi/4 + 2pi = 7pi/4.
        if (q.y < 0.0f)
            return std::atan(q.y / q.x) + kTwoPi;
        return 0.0f;
    }
    // With x at 0 the quotient cannot be formed. The origin itself gives pi/2, which has no effect
    // in ApplyPlacement because the radius is then 0.
    return q.y < 0.0f ? -kPi / 2 : kPi / 2;
}

// Decides whether a new value counts as a visible change. Values are still set on an item that
// does not show, but they do not make Update report a change.
bool Shows(const VisualItem& item)
{
    return item.IsEnabled() && item.IsVisible();
}

} // namespace

void VisualItemSet::AddAnimation(int kind, std::shared_ptr<KeyedAnimation> animation)
{
    // A multimap keeps equal keys in the order they were inserted.
    m_animations.emplace(kind, animation);
    // Entry and count are both in place before the event fires, so a subscriber already sees the
    // set with its new animation.
    ++m_animationsAdded;
    FireParametric<std::shared_ptr<KeyedAnimation>>(AnimationAdded, animation);
}

VisualItemSet::AnimationList VisualItemSet::GetAnimations(int kind) const
{
    AnimationList found;
    const auto range = m_animations.equal_range(kind);
    for (auto it = range.first; it != range.second; ++it)
        found.push_back(it->second);
    return found;
}

std::shared_ptr<KeyedAnimation> VisualItemSet::FindAnimation(int kind) const
{
    const auto it = m_animations.find(kind);
    return it != m_animations.end() ? it->second : nullptr;
}

// The pointer is borrowed from the shared_ptr in m_animations, so it must not be kept beyond a
// call that may remove the animation.
KeyedAnimation* VisualItemSet::FindUsedAnimation(int kind) const
{
    const auto it = m_animations.find(kind);
    return it != m_animations.end() && it->second && it->second->IsUsed() ? it->second.get() : nullptr;
}

std::shared_ptr<KeyedAnimation> VisualItemSet::FindAnimationByName(const str& text, int kind) const
{
    if (text.IsEmpty())
        return nullptr;
    const auto range = m_animations.equal_range(kind);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second && it->second->GetName().Find(text) >= 0)
            return it->second;
    return nullptr;
}

std::shared_ptr<Sequencer> VisualItemSet::GetAnimationSequencer(int kind) const
{
    const std::shared_ptr<KeyedAnimation> first = FindAnimation(kind);
    return first ? first->GetSequencer() : nullptr;
}

uint32_t VisualItemSet::CountAnimations(int kind) const
{
    return uint32_t(m_animations.count(kind));
}

// The values last applied stay on the item: once the kind is gone, Update no longer writes that
// property and does not reset it either.
uint32_t VisualItemSet::RemoveAnimations(int kind)
{
    return uint32_t(m_animations.erase(kind));
}

void VisualItemSet::StopAllAnimations()
{
    // The entries stay in m_animations, so the set goes on applying those still in use until they
    // are removed.
    for (auto& entry : m_animations)
        if (entry.second)
            entry.second->SetFinished(true);
}

bool VisualItemSet::ApplyAnimations()
{
    for (auto& entry : m_animations)
        if (entry.second)
            entry.second->Update(false);
    // Comes after the animations have been stepped, so the item receives this frame's values.
    // Whether anything changed is not passed on; the method answers true in every case.
    Update();
    return true;
}

// Adds up the position animations in use. The shift that a rotation about a pivot causes is not
// included; ApplyPlacement works that out separately.
TVec2 VisualItemSet::GetAnimatedOffset() const
{
    TVec2 offset(0.0f, 0.0f);
    if (GetCurrentItem() == nullptr)
        return offset;
    const auto range = m_animations.equal_range(kAnimationPosition);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second && it->second->IsUsed())
            offset = TVec2(offset.x + it->second->GetValue().x, offset.y + it->second->GetValue().y);
    return offset;
}

// The sum is in degrees and in the animations' own direction, whereas ApplyPlacement converts to
// radians and turns the opposite way.
float VisualItemSet::GetAnimatedRotation() const
{
    float rotation = 0.0f;
    if (GetCurrentItem() == nullptr)
        return rotation;
    const auto range = m_animations.equal_range(kAnimationRotation);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second && it->second->IsUsed())
            rotation += it->second->GetValue().x;
    return rotation;
}

bool VisualItemSet::ApplyFrameAnimation()
{
    const KeyedAnimation* frames = FindUsedAnimation(kAnimationFramesExtended);
    if (frames == nullptr || m_items.size() <= 1)
        return false;
    const Sequencer* sequencer = frames->GetSequencerPointer();
    if (sequencer == nullptr)
        return false;
    bool changed = false;
    const double progress = sequencer->GetProgress();
    const uint32_t slots = uint32_t(m_items.size());

    // By progress along the timeline; past the end means the last slot.
    const double share = std::floor(double(slots) * progress);
    // With 4 slots, progress 0.6 gives 2.4 and so slot 2. Progress 1.0 gives 4, one past the end,
    // and is held at slot 3.
    const uint32_t byProgress = share >= double(slots) ? slots - 1 : share <= 0.0 ? 0u : uint32_t(share);
    if (byProgress != m_currentIndex) {
        SetCurrentIndex(byProgress);
        changed = true;
    }

    // By the frame the value names, which wins when both choose.
    const TVec3& value = frames->GetValue();
    // Before the end, the frame is the start z plus the whole number of steps y between z and x: x
    // = 7, y = 2, z = 3 gives 3 + 2 = 5. At the end, x itself names the frame.
    bool known = true;
    int64_t frame = 0;
    if (progress < 1.0) {
        // A one-frame range steps by nothing: the frame stays until the end.
        if (value.y == 0.0f)
            known = false;
        else
            frame = int64_t(std::trunc(value.z)) + int64_t(std::trunc((value.x - value.z) / value.y));
    } else {
        frame = int64_t(std::trunc(value.x));
    }
    // A frame outside 0 to m_highestIndex is ignored rather than clamped, which leaves the slot
    // chosen by progress. The comparison uses the index after that first choice, so the slot may
    // change twice in one call.
    if (known && frame >= 0 && frame <= int64_t(m_highestIndex) && uint32_t(frame) != m_currentIndex) {
        SetCurrentIndex(uint32_t(frame));
        changed = true;
    }
    return changed;
}

bool VisualItemSet::ApplyPlacement(VisualItem& item)
{
    TVec2 offset(0.0f, 0.0f);
    float rotation = 0.0f;
    {
        const auto range = m_animations.equal_range(kAnimationPosition);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second && it->second->IsUsed())
                offset = TVec2(offset.x + it->second->GetValue().x, offset.y + it->second->GetValue().y);
    }
    const auto range = m_animations.equal_range(kAnimationRotation);
    for (auto it = range.first; it != range.second; ++it) {
        if (!it->second || !it->second->IsUsed())
            continue;
        // The item's origin lies at -pivot from the pivot; it is carried
        // round the pivot and turned by the same angle, backwards.
        const float turn = it->second->GetValue().x * (1.0f / 180.0f) * kPi;
        const TVec2& pivot = it->second->GetPivot();
        const float radius = std::sqrt(pivot.x * pivot.x + pivot.y * pivot.y);
        // Example: pivot (10, 0) and a value of 90 degrees. The origin lies at angle pi from the
        // pivot, less pi/2 leaves pi/2, and with radius 10 the offset becomes (10 + 0, 0 + 10).
        // With no turn the two parts cancel and the offset is 0.
        const float angle = AngleOf(TVec2(-pivot.x, -pivot.y)) - turn;
        offset = TVec2(offset.x + pivot.x + radius * std::cos(angle),
                       offset.y + pivot.y + radius * std::sin(angle));
        // Several rotations add up, each also contributing the shift about its own pivot to the
        // offset.
        rotation += kTwoPi - turn;
    }
    // Replaces the item's offset and rotation instead of adding to them, so values set by hand are
    // lost while the set has a position or rotation animation.
    item.SetOffset(offset);
    item.SetRotation(rotation);
    item.RotateText(rotation);
    return Shows(item);
}

bool VisualItemSet::Update()
{
    // Without animations or a fade a frame changes nothing; most sets of a
    // busy scene stand still.
    if (m_animations.empty() && !IsFading())
        return false;
    // Must run first because it may change the slot; the current item is fetched only afterwards
    // so that the remaining values land on the item now shown.
    bool changed = ApplyFrameAnimation();
    VisualItem* current = GetCurrentItem();

    // A fade and the transparency animations both write the item's opacity, so while a fade runs
    // the animations are left out.
    if (!IsFading()) {
        if (current != nullptr && m_animations.count(kAnimationTransparency) != 0) {
            // The values multiply: two animations at 0.5 give 0.25. If none is in use, the item
            // returns to full opacity.
            float opacity = 1.0f;
            const auto range = m_animations.equal_range(kAnimationTransparency);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second && it->second->IsUsed())
                    opacity *= it->second->GetValue().x;
            current->SetTransparency(opacity);
            changed = Shows(*current) || changed;
        }
    } else {
        FadeStep();
        changed = true;
    }

    // An empty slot has nothing to place or tint, but a fade has already counted its step above
    // and so still comes to an end.
    if (current == nullptr)
        return changed;

    // Counts animations whether in use or not. If none is in use, the item goes back to zero
    // offset and rotation instead of staying where the last one left it.
    if (m_animations.count(kAnimationPosition) != 0 || m_animations.count(kAnimationRotation) != 0)
        changed = ApplyPlacement(*current) || changed;

    if (const KeyedAnimation* texture = FindUsedAnimation(kAnimationTexture)) {
        const TVec2 offset(texture->GetValue().x, texture->GetValue().y);
        // The under, main and over pictures receive the same offset so that their textures shift
        // together; those that are absent are skipped.
        for (Image* image : {current->GetUnderImage(), current->GetImage(), current->GetOverImage()})
            if (image != nullptr)
                image->SetTextureOffset(offset);
        changed = Shows(*current) || changed;
    }

    if (const KeyedAnimation* tint = FindUsedAnimation(kAnimationTint)) {
        const TVec3& value = tint->GetValue();
        current->SetTint(TColor(value.x, value.y, value.z, 1.0f));
        changed = Shows(*current) || changed;
    }

    if (m_animations.count(kAnimationScale) != 0) {
        // Scales multiply per axis, starting from 1: factors of 2 and 0.5 cancel out, and with
        // none in use the item returns to its natural size.
        TVec2 scale(1.0f, 1.0f);
        const auto range = m_animations.equal_range(kAnimationScale);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second && it->second->IsUsed())
                scale = TVec2(scale.x * it->second->GetValue().x, scale.y * it->second->GetValue().y);
        current->SetScale(scale);
        changed = Shows(*current) || changed;
    }
    return changed;
}

} // namespace zandor_interactive
