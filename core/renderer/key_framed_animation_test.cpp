/*
 * Checks the timeline's duration sums, key times, jump rewriting, name lookup, class ids and owner
 * link. Keys are written as time, frame, kind, name, value, with the numbers of the T2dKeyFrame
 * constants, so {-2, 0, 0} shows frame 0 for the default time. The tests fill a timeline through
 * GetKeyFrames and resolve it before they look at durations or jump values.
 */
#include "core/renderer/key_framed_animation.h"

#include "core/renderer/animation_test_support.h"
#include "core/renderer/texture.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

// Builds a timeline the way an owner does: push the keys, then resolve once, which also sets the
// duration.
std::shared_ptr<TKeyFramedAnimation> Timeline(int frameTime, std::initializer_list<T2dKeyFrame> keys)
{
    auto timeline = std::make_shared<TKeyFramedAnimation>("main", frameTime);
    for (const T2dKeyFrame& key : keys)
        timeline->GetKeyFrames()->PushBack(key);
    timeline->ResolveJumps();
    return timeline;
}

TEST(KeyFramedAnimation, DurationCountsShownAndHeldFramesOnly)
{
    struct Case
    {
        const char* what;
        int frameTime;
        std::vector<T2dKeyFrame> keys;
        float seconds;
    };
    // In the first row the default key takes 50 ms, the second its own 100 and the pause 0, so
    // 0.15 s. In the second, both waits count: 20 + 30 ms.
    const Case cases[] = {
        {"default, own and pause", 50, {{-2, 0, 0}, {100, 1, 0}, {-1, 2, 0}}, 0.15f},
        {"waits count", 20, {{-2, 0, 4}, {30, 0, 4}}, 0.05f},
        {"jumps, switches and Lua never count",
         50,
         {{500, 0, 1, "", "0"}, {500, 0, 2, "", "idle"}, {500, 0, 3, "", "x()"}},
         0.0f},
        {"comments never count", 50, {{700, 0, 5, "", "note"}, {-2, 0, 0}}, 0.05f},
        {"empty", 50, {}, 0.0f},
    };
    for (const Case& c : cases) {
        auto timeline = std::make_shared<TKeyFramedAnimation>("t", c.frameTime);
        for (const T2dKeyFrame& key : c.keys)
            timeline->GetKeyFrames()->PushBack(key);
        timeline->ResolveJumps();
        EXPECT_NEAR(timeline->GetDuration(), c.seconds, 1e-6f) << c.what;
    }
}

TEST(KeyFramedAnimation, DefaultFrameTimeChangeRecomputesTheDuration)
{
    auto timeline = Timeline(50, {{-2, 0, 0}, {100, 1, 0}, {-1, 2, 0}});
    // Only the default key follows the change: 80 + 100 + 0 ms gives 0.18 s.
    timeline->SetDefaultFrameTime(80);
    EXPECT_EQ(timeline->GetDefaultFrameTime(), 80);
    EXPECT_NEAR(timeline->GetDuration(), 0.18f, 1e-6f);
}

TEST(KeyFramedAnimation, KeyFrameTimeFollowsKindAndFallback)
{
    TKeyFramedAnimation timeline("t", 40);
    struct Case
    {
        T2dKeyFrame key;
        int fallback;
        int expected;
    };
    // A fallback of -2 yields the timeline's 40 ms, any other fallback here replaces it, and a
    // pause gives 0. Jumps, switches and Lua give 0 despite their 75, but a comment returns its
    // 75: it is the kind check in RecomputeDuration that keeps comments out of the duration.
    const Case cases[] = {
        {{-2, 0, 0}, -2, 40}, {{-2, 0, 0}, 25, 25}, {{-1, 0, 0}, 25, 0}, {{75, 0, 4}, 25, 75},
        {{75, 0, 1}, 25, 0},  {{75, 0, 2}, 25, 0},  {{75, 0, 3}, 25, 0}, {{75, 0, 5}, 25, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeline.GetKeyFrameTime(c.key, c.fallback), c.expected) << c.key.kind << " " << c.key.time;
}

TEST(KeyFramedAnimation, JumpsToNamesBecomeIndexAndName)
{
    // Created before the timeline, because the message is logged while Timeline resolves the
    // jumps.
    TLogCapture log;
    auto timeline = Timeline(50, {{-2, 0, 0, "start"},
                                  {0, 0, 1, "", "7"},
                                  {0, 0, 1, "", "end"},
                                  {0, 0, 1, "", "nowhere"},
                                  {-2, 1, 0, "end"},
                                  {0, 0, 2, "", "end"}});
    // A reference to the live list, so the checks after the second ResolveJumps see its current
    // values.
    const auto& keys = timeline->GetKeyFrameList();
    EXPECT_EQ(keys.Item(1).value, str("7"));
    EXPECT_EQ(keys.Item(2).value, str("4;end"));
    EXPECT_EQ(keys.Item(3).value, str("0;nowhere"));
    // Only jumps are resolved.
    EXPECT_EQ(keys.Item(5).value, str("end"));
    EXPECT_TRUE(log.Contains("Frame name not found: nowhere"));
    EXPECT_FALSE(log.Contains("Frame name not found: end"));

    // Resolving again changes nothing.
    timeline->ResolveJumps();
    EXPECT_EQ(keys.Item(2).value, str("4;end"));
    EXPECT_EQ(keys.Item(3).value, str("0;nowhere"));
}

// Names are case-sensitive, and of the two "loop" keys the lower index wins. The empty name finds
// nothing here because all three keys are named.
TEST(KeyFramedAnimation, FindKeyFrameTakesTheFirstExactMatch)
{
    auto timeline = Timeline(50, {{-2, 0, 0, "loop"}, {-2, 1, 0, "Loop"}, {-2, 2, 0, "loop"}});
    EXPECT_EQ(timeline->FindKeyFrame("loop"), 0);
    EXPECT_EQ(timeline->FindKeyFrame("Loop"), 1);
    EXPECT_EQ(timeline->FindKeyFrame(""), -1);
    EXPECT_EQ(timeline->FindKeyFrame("none"), -1);
}

TEST(KeyFramedAnimation, KindChecksAndOwner)
{
    auto timeline = std::make_shared<TKeyFramedAnimation>("walk", 50);
    // The id of the class itself and those of its bases must all match, through IsKindOf and
    // IsClass alike.
    for (TClassId id : {TKeyFramedAnimation::GetClassId(), T2dAnimation::GetClassId(),
                        TAnimation::GetClassId(), TAsset::GetClassId()}) {
        EXPECT_TRUE(timeline->IsKindOf(id));
        EXPECT_TRUE(timeline->IsClass(id));
    }
    EXPECT_FALSE(timeline->IsKindOf(TTexture::GetClassId()));
    EXPECT_STREQ(timeline->GetClassName(), "TKeyFramedAnimation");
    EXPECT_EQ(timeline->GetAnimationName(), str("walk"));
    // Plain animations report a failed load.
    EXPECT_FALSE(timeline->Load());

    EXPECT_FALSE(timeline->GetOwner());
    auto owner = std::make_shared<TKeyFramedAnimation>("owner", 10);
    timeline->SetOwner(owner);
    EXPECT_EQ(timeline->GetOwner(), owner);
    // Drops the last strong reference. The timeline holds its owner weakly, so GetOwner turns null
    // instead of keeping it alive.
    owner.reset();
    EXPECT_FALSE(timeline->GetOwner());
}

} // namespace
} // namespace QL50
