/*
 * These tests pin how TSkeletalAnimation turns a time into a key position, blends between keys and
 * reports a missing channel. Keys builds channels whose values grow linearly with the key number,
 * so a sampled translation x reads back directly as the key position reached. SampleAt wraps the
 * out-parameters of Sample in a struct. The last test sends an animation through its message form
 * and checks what the reader fills in or drops.
 */
#include "core/models/skeletal_animation.h"

#include "core/assets/asset_manager.h"
#include "core/models/model_test_support.h"
#include "core/models/skeletalanimation.pb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QL50 {
namespace {

using namespace test;
using TChannel = TSkeletalAnimation::TAnimationChannel;

// n keys: translation k is (k, 0, 0), scale k (1 + k, 1, 1), rotations about z
// by k tenths of a quarter turn.
TChannel Keys(const char* name, int n)
{
    TChannel channel;
    channel.name = str(name);
    for (int k = 0; k < n; ++k) {
        // Key k is turned by 9 degrees times k, so key 9 stands at 81 degrees, and blending
        // neighbours never comes near the half turn where a quaternion's direction turns
        // ambiguous.
        channel.rotations.push_back(QuatAboutZ(float(M_PI / 2.0) * float(k) / 10.0f));
        channel.translations.push_back(TVec3(float(k), 0, 0));
        channel.scales.push_back(TVec3(1.0f + float(k), 1, 1));
    }
    return channel;
}

struct Sampled
{
    bool found = false;
    TVec4 rotation;
    TVec3 translation, scale;
};

Sampled SampleAt(const TSkeletalAnimation& animation, const char* channel, float time)
{
    Sampled s;
    s.found = animation.Sample(str(channel), time, s.rotation, s.translation, s.scale);
    return s;
}

TEST(SkeletalAnimationTest, TenKeysInOneSecond)
{
    TSkeletalAnimation walk(str("walk"), {Keys("hip", 10)}, 1.0f);
    // The rate is keys over duration, 10 / 1 s, and not the 9 intervals over the duration. The
    // last key is therefore reached at 0.9 s and held from there to the end.
    EXPECT_EQ(walk.GetFrameCount(), 10u);
    EXPECT_FLOAT_EQ(walk.GetKeyRate(), 10.0f);
    const struct
    {
        float time;
        // The expected key position, min(time x 10, 9) and not below 0: 0.05 s gives 0.5, halfway
        // between keys 0 and 1, while 0.95 s gives 9.5, which is held at 9.
        float x;
    } cases[] = {{0.05f, 0.5f}, {0.95f, 9.0f}, {1.0f, 9.0f}, {-1.0f, 0.0f}, {2.0f, 9.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        Sampled s = SampleAt(walk, "hip", c.time);
        ASSERT_TRUE(s.found);
        EXPECT_NEAR(s.translation.x, c.x, 1e-4f) << c.time;
        EXPECT_NEAR(s.scale.x, 1.0f + c.x, 1e-4f) << c.time;
        // A rotation about z by angle a has z = sin(a/2) and w = cos(a/2), so twice the arc
        // tangent gives the angle back.
        const float angle = 2.0f * std::atan2(s.rotation.z, s.rotation.w);
        EXPECT_NEAR(angle, float(M_PI / 2.0) * c.x / 10.0f, 1e-3f) << c.time;
    }
}

TEST(SkeletalAnimationTest, OneKeyHoldsAndNamesMatchExactly)
{
    // Two channels share one name. If the second answered, time 5.0 would give x 2, its last key.
    TSkeletalAnimation still(str("still"), {Keys("hip", 1), Keys("hip", 3)}, 1.0f);
    for (float t : {-1.0f, 0.0f, 0.7f, 5.0f}) {
        Sampled s = SampleAt(still, "hip", t);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.translation.x, 0.0f) << "the first channel of a name wins";
    }
    Sampled untouched;
    // The sevens are a marker: a failed Sample has to leave the caller's translation as it was.
    // The name differs from the channel's in case alone.
    untouched.translation = TVec3(7, 7, 7);
    EXPECT_FALSE(still.Sample(str("Hip"), 0.5f, untouched.rotation, untouched.translation, untouched.scale));
    EXPECT_EQ(untouched.translation, TVec3(7, 7, 7));
}

TEST(SkeletalAnimationTest, OneKeyRateForEveryChannel)
{
    // 5 and 10 keys: the rate is 5 keys a second, so the longer channel
    // reaches only its key 5 at the end.
    TSkeletalAnimation walk(str("walk"), {Keys("a", 5), Keys("b", 10)}, 1.0f);
    EXPECT_EQ(walk.GetFrameCount(), 5u);
    EXPECT_FLOAT_EQ(walk.GetKeyRate(), 5.0f);
    EXPECT_NEAR(SampleAt(walk, "b", 1.0f).translation.x, 5.0f, 1e-4f);
    // 0.3 s x 5 keys a second is key position 1.5. In the next check 0.9 s gives 4.5, past the
    // last key of channel "a", which is key 4.
    EXPECT_NEAR(SampleAt(walk, "b", 0.3f).translation.x, 1.5f, 1e-4f);
    EXPECT_NEAR(SampleAt(walk, "a", 0.9f).translation.x, 4.0f, 1e-4f) << "held from its last key";
}

TEST(SkeletalAnimationTest, WithoutAPositiveDurationKeyZeroHolds)
{
    // Dividing 4 keys by a zero duration would give an infinite rate, and time 0 times that rate
    // is NaN, hence the check of the rotation below.
    for (float duration : {0.0f, -2.0f}) {
        TSkeletalAnimation broken(str("broken"), {Keys("hip", 4)}, duration);
        for (float t : {0.0f, 0.5f, 3.0f}) {
            Sampled s = SampleAt(broken, "hip", t);
            ASSERT_TRUE(s.found);
            EXPECT_EQ(s.translation.x, 0.0f) << duration << " at " << t;
            EXPECT_FALSE(std::isnan(s.rotation.w));
        }
    }
}

TEST(SkeletalAnimationTest, EndlessOrVanishingDurationsGiveTheFirstOrLastKey)
{
    // 4 keys over an infinite duration is a rate of 0, and an infinite time times 0 is NaN. At the
    // other extreme, 4 / 1e-45f overflows a float to infinity. Both ends need handling apart from
    // the plain product.
    const float endless = INFINITY;
    const struct
    {
        float duration;
        float time;
        float x;
    } cases[] = {
        // No key rate: every time is the start.
        {endless, 0.0f, 0.0f},
        {endless, 5.0f, 0.0f},
        {endless, endless, 0.0f},
        {endless, NAN, 0.0f},
        // An endless rate: the start is the start, the end the last key.
        {1e-45f, 0.0f, 0.0f},
        {1e-45f, 1e-45f, 3.0f},
        {1e-45f, 1.0f, 3.0f},
    };
    for (const auto& c : cases) {
        TSkeletalAnimation animation(str("odd"), {Keys("hip", 4)}, c.duration);
        Sampled s = SampleAt(animation, "hip", c.time);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.translation.x, c.x) << c.duration << " at " << c.time;
        EXPECT_FALSE(std::isnan(s.rotation.w));
    }
}

TEST(SkeletalAnimationTest, MessagesKeepEveryRotationKeyWhole)
{
    TLogCapture log;
    TAssetManager assets;
    TSkeletalAnimation walk(str("walk"), {Keys("hip", 3)}, 2.0f);
    pb::SkeletalAnimation message;
    walk.WriteMessage(&message);
    EXPECT_EQ(message.name(), "walk");
    EXPECT_EQ(message.duration(), 2.0f);
    ASSERT_EQ(message.channels_size(), 1);

    // Fewer translations and scales than rotations, and a channel without
    // rotations.
    auto* shortChannel = message.mutable_channels(0);
    // The channel now has 3 rotations, 2 translations and 1 scale. The rotation count decides the
    // length, and the reader has to fill the other lists up to it.
    shortChannel->mutable_translations()->RemoveLast();
    shortChannel->mutable_scales()->RemoveLast();
    shortChannel->mutable_scales()->RemoveLast();
    message.add_channels()->set_name("empty");

    std::shared_ptr<TSkeletalAnimation> back = CreateSkeletalAnimationFromMessage("c", message);
    ASSERT_TRUE(back);
    EXPECT_EQ(assets.FindAsset("c<walk>"), back);
    ASSERT_EQ(back->GetChannels().size(), 1u) << "a channel without rotations is dropped";
    const TChannel& channel = back->GetChannels()[0];
    ASSERT_EQ(channel.translations.size(), 3u);
    ASSERT_EQ(channel.scales.size(), 3u);
    EXPECT_EQ(channel.translations[1], TVec3(1, 0, 0));
    // The missing translation is filled with zero and not with a repeat of the key before it,
    // which would be (1, 0, 0).
    EXPECT_EQ(channel.translations[2], TVec3(0, 0, 0));
    EXPECT_EQ(channel.scales[0], TVec3(1, 1, 1));
    EXPECT_EQ(channel.scales[1], TVec3(1, 1, 1));
    EXPECT_EQ(channel.rotations[2], walk.GetChannels()[0].rotations[2]);
    EXPECT_FALSE(SampleAt(*back, "empty", 0.5f).found);
}

} // namespace
} // namespace QL50
