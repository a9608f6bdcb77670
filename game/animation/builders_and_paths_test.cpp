/*
 * Checks the builders that turn point tables, key records and lists of path points into keyed
 * animations. Tests on tables seek a supplied timeline and read back the value, while the slide
 * and path tests inspect the generated keys, which lie 10 ms apart. The shared fixture's animation
 * manager shows which animations were filed under a name.
 */
#include "game/animation/animation_test_support.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/path_animation.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using namespace QL50;
using test::Key;

class BuildersTest : public test::AnimationTest
{
protected:
    // The default of 1000 ms matches the last key of the curve table, so progress 0.5 falls
    // halfway through its single segment.
    static std::shared_ptr<Sequencer> Held(uint32_t duration = 1000)
    {
        return CreateBasicSequencer(duration, true, true);
    }
    static float XAt(KeyedAnimation& animation, float progress)
    {
        animation.GetSequencer()->Seek(progress);
        animation.Update(false);
        return animation.GetValue().x;
    }
};

TEST_F(BuildersTest, PointsEaseTheirSegmentsAsKeyFrameTablesDo)
{
    // The first point's mode and parameter shape the segment from 0 to 100. Curve 100 gives 100 x
    // 0.5 x 0.5 = 25 halfway, and -100 mirrors it to 75. An initial velocity of 50 needs an
    // acceleration of 100 to arrive at 100, so both rows give 50 x 0.5 + 100 x 0.25 / 2 = 37.5.
    // The straight row stays at 50 despite its parameter of 30.
    const struct
    {
        const char* name;
        KeyCurveMode mode;
        float parameter;
        float half;
    } cases[] = {
        {"curve 100", kCurveAccelerationPercent, 100.0f, 25.0f},
        {"curve -100", kCurveAccelerationPercent, -100.0f, 75.0f},
        {"initial velocity 50", kCurveInitialVelocity, 50.0f, 37.5f},
        {"acceleration 100", kCurveAcceleration, 100.0f, 37.5f},
        {"straight", kCurveStraight, 30.0f, 50.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto animation = CreateKeyedAnimationFromPoints(
            {KeyPoint{0, 0.0f, 0.0f, 0.0f, c.parameter, c.mode}, KeyPoint{1000, 100.0f, 0.0f, 0.0f, 0.0f}},
            Held());
        EXPECT_FLOAT_EQ(XAt(*animation, 0.5f), c.half);
        EXPECT_FLOAT_EQ(XAt(*animation, 1.0f), 100.0f);
    }
}

TEST_F(BuildersTest, PointsOutOfOrderAreFatalAndEqualTimesPass)
{
    try {
        // The message names the offending pair by zero-based index, 1 and 2, then gives their
        // times.
        CreateKeyedAnimationFromPoints({KeyPoint{0}, KeyPoint{600}, KeyPoint{500}}, Held());
        ADD_FAILURE() << "no fatal error";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message, "Times of animation keys 1 2 do not form increasing sequence 600 > 500");
    }
    // Only a falling time is refused. The duration of 500 comes from the last key, not from the
    // 1000 ms timeline.
    auto equal = CreateKeyedAnimationFromPoints({KeyPoint{0}, KeyPoint{500}, KeyPoint{500}}, Held());
    EXPECT_EQ(equal->GetDuration(), 500u);
}

TEST_F(BuildersTest, OnePointHoldsItsValueAndALastAccelerationIsKeptUnused)
{
    auto single = CreateKeyedAnimationFromPoints({KeyPoint{300, 4.0f, 5.0f, 6.0f}}, Held());
    EXPECT_EQ(single->GetDuration(), 300u);
    for (float progress : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(XAt(*single, progress), 4.0f) << progress;
    EXPECT_EQ(single->GetValue(), TVec3(4.0f, 5.0f, 6.0f));

    auto last = CreateKeyedAnimationFromPoints(
        {KeyPoint{0}, KeyPoint{1000, 10.0f, 0.0f, 0.0f, 7.0f, kCurveAcceleration}}, Held());
    // No segment follows the last point, so its 7 stays in the key while the segment before it
    // runs straight: half of 10 is 5.
    EXPECT_EQ(last->GetKeys().back().acceleration, 7.0f);
    EXPECT_FLOAT_EQ(XAt(*last, 0.5f), 5.0f);
}

TEST_F(BuildersTest, OnlyNamedAnimationsAreFiledAndTheyKeepTheirOwnKeys)
{
    KeyRecord first = Key(0, 0.0f, "begin");
    first.playList = {"elsewhere"};
    std::vector<KeyRecord> records = {first, Key(100, 1.0f)};

    // An empty name and the literal "undefined" both count as unnamed: the animation is built but
    // not filed.
    auto unnamed = CreateKeyedAnimation(records.data(), records.size(), "", Held());
    auto undefined = CreateKeyedAnimation(records.data(), records.size(), "undefined", Held());
    EXPECT_EQ(Manager().GetRegisteredCount(), 0u);
    EXPECT_TRUE(unnamed && undefined);

    auto named = CreateKeyedAnimation(records.data(), records.size(), "named", Held());
    auto pivot = CreatePivotKeyedAnimation(records.data(), records.size(), 45.0f, "turning",
                                           TVec2(3.0f, 4.0f), Held());
    EXPECT_EQ(Manager().GetAnimation("named", false), named);
    EXPECT_EQ(Manager().GetAnimation("turning", false), pivot);
    EXPECT_EQ(pivot->GetPivot(), TVec2(3.0f, 4.0f));
    EXPECT_EQ(pivot->GetExtraFactor(), 45.0f);

    records.clear();
    EXPECT_EQ(named->GetKeys()[0].playList, std::vector<str>{"elsewhere"})
        << "the animation keeps its own copy";
    EXPECT_EQ(named->GetCurrentKey(), 0) << "the first key was entered at construction";
}

class PathTest : public BuildersTest
{
};

TEST_F(PathTest, ASlideInSwingsOutThenPastItsRestingPlaceAndSettles)
{
    auto slide = CreateSlideInAnimation(100, 3, Held());
    const std::vector<KeyRecord>& keys = slide->GetKeys();
    // Keys run from 0 to 500 ms in steps of 10, hence 51 of them, and time / 10 is a key's index.
    ASSERT_EQ(keys.size(), 51u);
    const struct
    {
        uint32_t time;
        float value; // in units of the distance along the direction
    } cases[] = {{0, 1.0f},   {100, 1.0f},    {200, 1.0333f},  {250, 1.0708f},  {300, 0.9333f},
                 {350, 0.5f}, {400, 0.0667f}, {450, -0.0708f}, {490, -0.0440f}, {500, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const KeyRecord& key = keys[c.time / 10];
        EXPECT_EQ(key.time, c.time);
        EXPECT_NEAR(key.value.x, 100.0f * c.value, 0.01f);
        EXPECT_EQ(key.value.y, 0.0f);
    }
    float lowest = 0.0f;
    float highest = 0.0f;
    // The table samples only ten keys, so this walks them all: the swing reaches 0.0708 of the
    // distance beyond either end, keeping x between about -7.08 and 107.08.
    for (const KeyRecord& key : keys) {
        lowest = std::min(lowest, key.value.x);
        highest = std::max(highest, key.value.x);
    }
    EXPECT_GT(lowest, -7.09f);
    EXPECT_LT(highest, 107.09f);
}

TEST_F(PathTest, SlidesOutMirrorTheSlideInAlongEveryDirection)
{
    // A slide out is 1 minus the slide in at the same time: 1.0333 at 200 ms becomes -0.0333.
    // Directions outside 0 to 3 have a zero unit vector, so their keys stay at the origin.
    const struct
    {
        int direction;
        TVec3 unit;
    } cases[] = {{0, TVec3(0, -1, 0)}, {1, TVec3(-1, 0, 0)}, {2, TVec3(0, 1, 0)},
                 {3, TVec3(1, 0, 0)},  {4, TVec3()},         {-1, TVec3()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        auto out = CreateSlideOutAnimation(768, c.direction, Held());
        auto gentle = CreateGentleSlideOutAnimation(768, c.direction, Held());
        ASSERT_EQ(gentle->GetKeys().size(), 51u);
        const struct
        {
            uint32_t time;
            float value;
        } points[] = {{100, 0.0f},    {200, -0.0333f}, {300, 0.0667f},
                      {400, 0.9333f}, {490, 1.0440f},  {500, 1.0f}};
        for (const auto& p : points) {
            const TVec3 expected = c.unit * (768.0f * p.value);
            const TVec3 actual = out->GetKeys()[p.time / 10].value;
            // Four decimals in the table can be off by 0.00005, which is 0.038 at a distance of
            // 768, hence the tolerance of 0.05.
            EXPECT_NEAR(actual.x, expected.x, 0.05f) << p.time;
            EXPECT_NEAR(actual.y, expected.y, 0.05f) << p.time;
        }
        EXPECT_EQ(gentle->GetKeys().back().value, c.unit * 768.0f);
    }
    auto still = CreateSlideInAnimation(0, 2, Held());
    for (const KeyRecord& key : still->GetKeys())
        EXPECT_EQ(key.value, TVec3());
}

TEST_F(PathTest, PathsSampleEverySegmentAndEndOnTheLastPoint)
{
    EXPECT_EQ(CreatePathAnimation(5, {}, Held()), nullptr);

    const TVec3 point(3.0f, 4.0f, 5.0f);
    auto one = CreatePathAnimation(4, {point}, Held());
    // A single point still gives two segments of 4 samples each plus a closing key; nine keys 10
    // ms apart end at 80 ms.
    ASSERT_EQ(one->GetKeys().size(), 9u) << "2 x 4 + 1";
    for (const KeyRecord& key : one->GetKeys()) {
        // The weights add up to 1 within float rounding.
        EXPECT_NEAR(key.value.x, point.x, 1e-5f);
        EXPECT_NEAR(key.value.y, point.y, 1e-5f);
        EXPECT_NEAR(key.value.z, point.z, 1e-5f);
    }
    EXPECT_EQ(one->GetDuration(), 80u);

    // With no samples only the closing key is left, at time 0 on the last point.
    for (int samples : {0, -3}) {
        auto none = CreatePathAnimation(samples, {TVec3(1, 1, 1), TVec3(2, 2, 2)}, Held());
        ASSERT_EQ(none->GetKeys().size(), 1u) << samples;
        EXPECT_EQ(none->GetKeys()[0].time, 0u);
        EXPECT_EQ(none->GetKeys()[0].value, TVec3(2, 2, 2));
    }

    EXPECT_EQ(Manager().GetRegisteredCount(), 0u) << "paths are never filed";
    const std::vector<TVec3> four = {TVec3(1, 0, 0), TVec3(2, 0, 0), TVec3(3, 0, 0), TVec3(4, 0, 0)};
    // An index outside the list is clamped to the nearer end, and an empty list yields the zero
    // vector.
    EXPECT_EQ(GetClampedPathPoint(four, -3), four[0]);
    EXPECT_EQ(GetClampedPathPoint(four, 7), four[3]);
    EXPECT_EQ(GetClampedPathPoint({}, 0), TVec3());
}

} // namespace
} // namespace zandor_interactive
