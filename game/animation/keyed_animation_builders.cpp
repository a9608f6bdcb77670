/*
 * Builds keyed animations from code and offers each to the animation manager, if there is one. The
 * record builders pass the caller's keys straight to the constructor, while the point builder
 * first turns its points into records, shaping each segment once the key at its far end is known.
 * Every path ends in Register, after the constructor has run its first update.
 */
#include "game/animation/keyed_animation_builders.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

std::shared_ptr<KeyedAnimation> Register(std::shared_ptr<KeyedAnimation> animation)
{
    // Without a manager the animation goes back unfiled, kept alive by the caller's share alone.
    if (AnimationManager* manager = GetAnimationManager())
        manager->RegisterAnimation(animation);
    return animation;
}

} // namespace

void ShapeKeySegment(KeyRecord& from, const KeyRecord& to, KeyCurveMode mode, float curve)
{
    // With f running from 0 to 1, the distance covered is (acceleration * f / 2 + initialVelocity)
    // * f, so arriving needs acceleration / 2 + initialVelocity = length. The eased modes fix one
    // term and solve for the other; straight mode leaves both as they came.
    from.direction = to.value - from.value;
    from.distance = from.direction.Length();
    const float length = from.distance;
    switch (mode) {
    case kCurveAccelerationPercent:
        from.initialVelocity = 0.0f;
        // For a length of 100, curve 1 gives acceleration 200 and initial velocity 0; curve -1
        // gives -200 and 200, slowing to 0 at the end.
        from.acceleration = 2.0f * length * curve;
        from.initialVelocity = length - from.acceleration * 0.5f;
        break;
    case kCurveInitialVelocity:
        from.acceleration = 2.0f * (length - from.initialVelocity);
        break;
    case kCurveAcceleration:
        from.initialVelocity = length - from.acceleration * 0.5f;
        break;
    default:
        break;
    }
}

std::shared_ptr<KeyedAnimation> CreateKeyedAnimation(const KeyRecord* records, size_t count, const str& name,
                                                     std::shared_ptr<Sequencer> sequencer)
{
    auto animation = std::make_shared<KeyedAnimation>(records, count, std::move(sequencer));
    // Named after the first update: key events fired there carry no name.
    animation->SetName(name);
    return Register(std::move(animation));
}

std::shared_ptr<KeyedAnimation> CreatePivotKeyedAnimation(const KeyRecord* records, size_t count,
                                                          float extraFactor, const str& name,
                                                          const TVec2& pivot,
                                                          std::shared_ptr<Sequencer> sequencer)
{
    return Register(
        std::make_shared<KeyedAnimation>(records, count, extraFactor, name, pivot, std::move(sequencer)));
}

std::shared_ptr<KeyedAnimation> CreateKeyedAnimationFromPoints(const std::vector<KeyPoint>& points,
                                                               std::shared_ptr<Sequencer> sequencer)
{
    std::vector<KeyRecord> keys(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const KeyPoint& point = points[i];
        KeyRecord& key = keys[i];
        key.time = point.time;
        key.value = TVec3(point.x, point.y, point.z);
        // Must be in the record before the next round shapes this key's segment, which solves for
        // the other term from it.
        if (point.mode == kCurveInitialVelocity)
            key.initialVelocity = point.parameter;
        else if (point.mode == kCurveAcceleration)
            key.acceleration = point.parameter;
        if (i == 0)
            continue;
        const KeyPoint& previous = points[i - 1];
        // Only the percent mode reads the curve argument, where 100 becomes 1.0.
        ShapeKeySegment(keys[i - 1], key, previous.mode, previous.parameter * 0.01f);
        if (previous.time > point.time)
            FatalError(Format("Times of animation keys %u %u do not form increasing sequence %u > %u",
                              unsigned(i - 1), unsigned(i), previous.time, point.time));
    }
    return Register(std::make_shared<KeyedAnimation>(keys.data(), keys.size(), 0.0f, str("undefined"),
                                                     TVec2(), std::move(sequencer)));
}

} // namespace zandor_interactive
