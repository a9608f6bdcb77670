#pragma once

#include "core/platform/vec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class KeyedAnimation;
class Sequencer;

// Paths: a uniform cubic B-spline through the points, ends held, sampled into
// evenly spaced keys of one animation so that its straight steps follow the
// curve. Path animations have no name and are not registered; the caller
// keeps and updates them.

// The keys' spacing, which only sets where they lie on the sequencer's run.
constexpr uint32_t kPathKeySpacingMs = 10;

// The values of a path's keys, kPathKeySpacingMs apart: each of the n + 1
// segments gives samplesPerSegment of them (none for a count below 1) and
// one last key lies on the last point. Empty for no points.
std::vector<QL50::TVec3> SamplePath(int samplesPerSegment, const std::vector<QL50::TVec3>& points);
// The animation of those keys; null for no points.
std::shared_ptr<KeyedAnimation> CreatePathAnimation(int samplesPerSegment, std::vector<QL50::TVec3> points,
                                                    std::shared_ptr<Sequencer> sequencer);
// The point at the index clamped to the list; (0, 0, 0) for no points.
QL50::TVec3 GetClampedPathPoint(const std::vector<QL50::TVec3>& points, int index);

// Slides by `distance` along a direction: 0 up, 1 left, 2 down, 3 right (any
// other stands still). The slide in comes from the offset back to the resting
// place, the slide out goes there; both swing past the end and settle, the
// gentle slide out less so. 51 keys each.
std::shared_ptr<KeyedAnimation> CreateSlideInAnimation(uint32_t distance, int direction,
                                                       std::shared_ptr<Sequencer> sequencer);
std::shared_ptr<KeyedAnimation> CreateSlideOutAnimation(uint32_t distance, int direction,
                                                        std::shared_ptr<Sequencer> sequencer);
std::shared_ptr<KeyedAnimation> CreateGentleSlideOutAnimation(uint32_t distance, int direction,
                                                              std::shared_ptr<Sequencer> sequencer);

} // namespace zandor_interactive
