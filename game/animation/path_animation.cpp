/*
 * Turns a few points into a keyed animation along a smooth curve. The slides scale a direction
 * into four points and pass them to CreatePathAnimation, which has SamplePath work out the curve
 * and gives each sample a key at an even spacing. Nothing is kept between calls; the sequencer is
 * handed through to the animation.
 */
#include "game/animation/path_animation.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Four stops make five segments, so a slide has 5 * 10 + 1 = 51 keys.
constexpr int kSlideSamples = 10;

TVec3 SlideDirection(int direction)
{
    switch (direction) {
    case 0:
        return TVec3(0.0f, -1.0f, 0.0f);
    case 1:
        return TVec3(-1.0f, 0.0f, 0.0f);
    case 2:
        return TVec3(0.0f, 1.0f, 0.0f);
    case 3:
        return TVec3(1.0f, 0.0f, 0.0f);
    default:
        return TVec3();
    }
}

std::shared_ptr<KeyedAnimation> CreateSlide(uint32_t distance, int direction,
                                            std::initializer_list<float> stops,
                                            std::shared_ptr<Sequencer> sequencer)
{
    // Stops are multiples of this offset: distance 100 to the right with a stop of 1.2 gives the
    // point (120, 0, 0).
    const TVec3 step = SlideDirection(direction) * float(distance);
    std::vector<TVec3> points;
    for (float stop : stops)
        points.push_back(step * stop);
    return CreatePathAnimation(kSlideSamples, std::move(points), std::move(sequencer));
}

} // namespace

TVec3 GetClampedPathPoint(const std::vector<TVec3>& points, int index)
{
    // Must come first: with no points the last index would be -1, and std::clamp needs a lower
    // bound not above the upper.
    if (points.empty())
        return TVec3();
    const int last = int(points.size()) - 1;
    return points[size_t(std::clamp(index, 0, last))];
}

std::vector<TVec3> SamplePath(int samplesPerSegment, const std::vector<TVec3>& points)
{
    if (points.empty())
        return {};
    // A negative count samples nothing, like 0: the path is its last point.
    const int samples = std::max(samplesPerSegment, 0);
    // Segment 0 uses the indices -3 to 0, all clamped to the first point, so the path rests there
    // before it moves.
    const int segments = int(points.size()) + 1;
    std::vector<TVec3> values(size_t(segments) * size_t(samples) + 1);
    for (int segment = 0; segment < segments; ++segment) {
        const TVec3 p0 = GetClampedPathPoint(points, segment - 3);
        const TVec3 p1 = GetClampedPathPoint(points, segment - 2);
        const TVec3 p2 = GetClampedPathPoint(points, segment - 1);
        const TVec3 p3 = GetClampedPathPoint(points, segment);
        for (int sample = 0; sample < samples; ++sample) {
            // Stops short of 1, as that value is the next segment's first sample.
            const float t = float(sample) / float(samples);
            // The four weights add up to 1, so equal points give back that point. At t = 0 they
            // are 1/6, 4/6, 1/6 and 0.
            const float b0 = (1.0f - t) * (1.0f - t) * (1.0f - t) / 6.0f;
            const float b1 = (3.0f * t * t * t - 6.0f * t * t + 4.0f) / 6.0f;
            const float b2 = (-3.0f * t * t * t + 3.0f * t * t + 3.0f * t + 1.0f) / 6.0f;
            const float b3 = t * t * t / 6.0f;
            values[size_t(segment * samples + sample)] = p0 * b0 + p1 * b1 + p2 * b2 + p3 * b3;
        }
    }
    // With two or more points the curve ends at 1/6 of the last but one plus 5/6 of the last, so
    // the final key is put on the point itself.
    values.back() = points.back();
    return values;
}

std::shared_ptr<KeyedAnimation> CreatePathAnimation(int samplesPerSegment, std::vector<TVec3> points,
                                                    std::shared_ptr<Sequencer> sequencer)
{
    const std::vector<TVec3> values = SamplePath(samplesPerSegment, points);
    if (values.empty())
        return nullptr;
    std::vector<KeyRecord> keys(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        keys[i].time = kPathKeySpacingMs * uint32_t(i);
        keys[i].value = values[i];
    }
    return std::make_shared<KeyedAnimation>(keys.data(), keys.size(), std::move(sequencer));
}

std::shared_ptr<KeyedAnimation> CreateSlideInAnimation(uint32_t distance, int direction,
                                                       std::shared_ptr<Sequencer> sequencer)
{
    // The inner stops pull the curve past both ends, but it never reaches 1.2 or -0.2.
    return CreateSlide(distance, direction, {1.0f, 1.2f, -0.2f, 0.0f}, std::move(sequencer));
}

std::shared_ptr<KeyedAnimation> CreateSlideOutAnimation(uint32_t distance, int direction,
                                                        std::shared_ptr<Sequencer> sequencer)
{
    return CreateSlide(distance, direction, {0.0f, -0.2f, 1.2f, 1.0f}, std::move(sequencer));
}

std::shared_ptr<KeyedAnimation> CreateGentleSlideOutAnimation(uint32_t distance, int direction,
                                                              std::shared_ptr<Sequencer> sequencer)
{
    return CreateSlide(distance, direction, {0.0f, -0.05f, 1.05f, 1.0f}, std::move(sequencer));
}

} // namespace zandor_interactive
