#pragma once

#include "game/animation/key_record.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class KeyedAnimation;
class Sequencer;

// How a point shapes the segment to the next point.
enum KeyCurveMode : int32_t
{
    kCurveStraight = 0,
    kCurveInitialVelocity = 1,     // the parameter is the segment's initial velocity
    kCurveAcceleration = 2,        // its acceleration
    kCurveAccelerationPercent = 3, // an easing curve in percent: 100 starts at rest, -100 ends at rest
};

// A light key for CreateKeyedAnimationFromPoints.
struct KeyPoint
{
    uint32_t time = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float parameter = 0.0f;
    KeyCurveMode mode = kCurveStraight;
};

// The code builders. Each builds the animation, runs its first update (which
// enters the key at the sequencer's time with all it does), offers it to the
// animation manager and returns it. The record builders copy the records as
// they are, trusting their times, directions and easing.
std::shared_ptr<KeyedAnimation> CreateKeyedAnimation(const KeyRecord* records, size_t count,
                                                     const QL50::str& name,
                                                     std::shared_ptr<Sequencer> sequencer);
std::shared_ptr<KeyedAnimation> CreatePivotKeyedAnimation(const KeyRecord* records, size_t count,
                                                          float extraFactor, const QL50::str& name,
                                                          const QL50::TVec2& pivot,
                                                          std::shared_ptr<Sequencer> sequencer);
// Named "undefined", so never filed. Points out of time order are fatal;
// equal times are accepted.
std::shared_ptr<KeyedAnimation> CreateKeyedAnimationFromPoints(const std::vector<KeyPoint>& points,
                                                               std::shared_ptr<Sequencer> sequencer);

// Shapes the segment from one key to the next as the key-frame tables do:
// stores the direction and distance in `from` and picks its initial velocity
// and acceleration so that the eased path arrives at `to`.
void ShapeKeySegment(KeyRecord& from, const KeyRecord& to, KeyCurveMode mode, float curve);

} // namespace zandor_interactive
