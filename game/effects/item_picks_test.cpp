// Found items pulse where they lie or fly to the heads-up display, always as
// private copies.
#include "game/effects/item_picks.h"

#include "game/effects/effects_test_support.h"

#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zandor_interactive {
namespace {

using QL50::TVec2;

class ItemPicksTest : public test::EffectsTest
{
protected:
    // The drawn centre of the pick's picture.
    static TVec2 Shown(const PrivateSetEffect& pick)
    {
        // The flight's keys are relative to the picture's own place, so only position and offset
        // together tell where it is drawn.
        const Image* image = pick.GetSet()->GetCurrentItem()->GetImage();
        return TVec2(image->GetPosition().x + image->GetOffset().x,
                     image->GetPosition().y + image->GetOffset().y);
    }
};

TEST_F(ItemPicksTest, TheFlightFirstMovesAwayFromTheScreenCentre)
{
    // The steps give the expected direction on each axis. The last case lies exactly on the
    // centre, where neither coordinate is greater than the centre's, so both lifts are negative.
    struct Case
    {
        TVec2 at;
        int dx, dy;
    } const cases[] = {
        {TVec2(700, 600), 1, 1},
        {TVec2(300, 200), -1, -1},
        {TVec2(700, 200), 1, -1},
        {TVec2(512, 384), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        test::OwnedSet found("found");
        test::EffectsTest::AddPicture(found.set, 40, 40, c.at.x, c.at.y);
        SimplePick pick(found.set, 1200, 1200, "", true, 100, 700);
        pick.Start();
        // Two fifths of the first leg: the path has left its start towards
        // the lifted point, a sixth of the way.
        for (int i = 0; i < 30; ++i) {
            Frame();
            pick.Update();
        }
        // Thirty frames of 16 ms make 480 of the 1200 ms. The lift is 100 pixels on each axis, so
        // a sixth of it is about 16.7.
        const TVec2 now = Shown(pick);
        EXPECT_NEAR(now.x - c.at.x, c.dx * 100.0f / 6.0f, 1.0f);
        EXPECT_NEAR(now.y - c.at.y, c.dy * 100.0f / 6.0f, 1.0f);
    }
}

TEST_F(ItemPicksTest, ALargePictureShrinksOnItsWayAndASmallOneGrows)
{
    // The longer side decides, so 257 x 10 shrinks although it is thin, and 256 x 256 lies just at
    // the limit and still grows.
    struct Case
    {
        int width, height;
        float k;
    } const cases[] = {{300, 100, 0.8f}, {100, 300, 0.8f}, {256, 256, 1.3f}, {257, 10, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        test::OwnedSet found("found");
        test::EffectsTest::AddPicture(found.set, c.width, c.height, 300, 300);
        SimplePick pick(found.set, 300, 300, "", true, 100, 700);
        EXPECT_EQ(pick.GetScaleFactor(), c.k);
        pick.Start();
        // The update that hands over returns before it applies the second leg's animations, so the
        // item still has the scale of the first leg's end, 0.72 or 1.17.
        while (!pick.IsSecondLegStarted()) {
            Frame();
            pick.Update();
        }
        EXPECT_NEAR(pick.GetSet()->GetCurrentItem()->GetScale().x, 0.9f * c.k, 0.01f)
            << "the first leg's end";
        // RunToEnd does not start the effect again, so it carries on from the hand-over and stops
        // at the target, where the scale is 0.32 or 0.52.
        RunToEnd(pick);
        EXPECT_NEAR(pick.GetSet()->GetCurrentItem()->GetScale().x, 0.4f * c.k, 0.01f) << "at the target";
    }
}

TEST_F(ItemPicksTest, TheFlightLastsBothDurationsRisesOverTheCentreAndEndsOnTheTarget)
{
    test::OwnedSet found("found");
    test::EffectsTest::AddPicture(found.set, 40, 40, 800, 600);
    SimplePick pick(found.set, 1200, 1200, "", true, 100, 700);
    pick.Start();
    unsigned elapsed = 0;
    // Screen y grows downwards, so the highest point is the smallest y; 1000 is a start value that
    // lies below the whole path.
    float highest = 1000.0f;
    bool going = true;
    while (going && elapsed < 5000) {
        Frame();
        elapsed += kFrameMs;
        going = pick.Update();
        // Only the second leg counts. The first one swings past the centre towards (412, 284) and
        // could pass the height check by itself.
        if (pick.IsSecondLegStarted())
            highest = std::min(highest, Shown(pick).y);
    }
    EXPECT_FALSE(going);
    EXPECT_GE(elapsed, 2400u);
    EXPECT_LE(elapsed, 2400u + 2 * kFrameMs) << "one frame at most for the hand-over";
    // The rise aims at 384 - 100 = 284. The check asks for 40 of those 100 pixels, since the path
    // is only sampled once a frame.
    EXPECT_LT(highest, 384.0f - 40.0f) << "it rises above the centre before it drops";
    EXPECT_NEAR(Shown(pick).x, 100.0f, 0.5f);
    EXPECT_NEAR(Shown(pick).y, 700.0f, 0.5f);
}

TEST_F(ItemPicksTest, EndingAPickResetsItsCopyAndLeavesTheScenesSetAlone)
{
    test::OwnedSet found("found");
    VisualItem* original = test::EffectsTest::AddPicture(found.set, 40, 40, 800, 600);
    // The offset makes the start point differ from the picture's place, (810, 620) against (800,
    // 600), and gives the scene's item a value that a flight on the wrong item would change.
    original->SetOffset(TVec2(10, 20));
    auto pick = std::make_shared<SimplePick>(found.set, 300, 300, "", true, 100, 700);
    EXPECT_EQ(pick->GetStartPoint().x, 810.0f) << "the picture's place with its offset";
    EffectList list;
    list.AddEffectFront(pick);
    // The list runs the pick to its end and has it reset its copy. The original is checked in
    // every frame, as a change during the flight could be undone by the reset. The test's own
    // pointer keeps the pick alive for the checks after the list has let go of it.
    while (!list.IsEmpty()) {
        Frame();
        list.Update();
        EXPECT_EQ(original->GetOffset().x, 10.0f);
        EXPECT_EQ(original->GetScale().x, 1.0f);
    }
    const VisualItem& copy = *pick->GetSet()->GetCurrentItem();
    EXPECT_NE(&copy, original);
    EXPECT_EQ(pick->GetSet()->CountAnimations(kAnimationPosition), 0u);
    EXPECT_EQ(pick->GetSet()->CountAnimations(kAnimationScale), 0u);
    EXPECT_EQ(copy.GetScale().x, 1.0f);
    EXPECT_EQ(copy.GetOffset().x, 810.0f);
    EXPECT_EQ(copy.GetImage()->GetSprite()->GetParams().alpha, 1.0f);
}

TEST_F(ItemPicksTest, APickFromAPictureFliesACopyFromTheGivenCentre)
{
    Image picture(std::make_shared<QL50::FakeTexture>("picture", 32, 32));
    // Without the image base the reference is the start point itself, so the flight's first key is
    // zero. Both legs last 1000 ms, which gives the 2000 ms expected below.
    SimplePick pick(picture, TVec2(200, 300), "", false, 900, 100);
    EXPECT_EQ(pick.GetStartPoint().x, 200.0f);
    EXPECT_EQ(pick.GetStartPoint().y, 300.0f);
    pick.Start();
    EXPECT_NEAR(RunToEnd(pick), 2000.0, 2.0 * kFrameMs);
    EXPECT_NEAR(Shown(pick).x, 900.0f, 0.5f);
    EXPECT_NEAR(Shown(pick).y, 100.0f, 0.5f);
}

TEST_F(ItemPicksTest, APulseEndsAt750MsAndShrinksToNothing)
{
    test::OwnedSet found("found");
    VisualItem* original = test::EffectsTest::AddPicture(found.set, 40, 40, 300, 300);
    // The under-picture is there to show that the constructor makes it transparent, before the
    // pick is even started.
    original->SetUnderImage(Picture(40, 40, 300, 300));
    LogicalItemPick pick(found.set, "");
    EXPECT_EQ(pick.GetSet()->GetItem(0)->GetUnderImage()->GetSprite()->GetParams().alpha, 0.0f)
        << "only the main picture pulses";
    pick.Start();
    unsigned elapsed = 0;
    float lastScale = 1.0f;
    float largest = 1.0f;
    // Here the update comes before the frame, so the first one runs at time 0. The end comes at
    // the first multiple of 16 ms that reaches 750, which is 47 frames or 752 ms; the last scale
    // kept in the loop is the one at 736 ms.
    while (pick.Update()) {
        lastScale = pick.GetSet()->GetCurrentItem()->GetScale().x;
        largest = std::max(largest, lastScale);
        Frame();
        elapsed += kFrameMs;
    }
    EXPECT_GE(elapsed, 750u);
    EXPECT_LT(elapsed, 750u + kFrameMs);
    EXPECT_GT(largest, 1.05f) << "it swells first";
    EXPECT_LT(lastScale, 0.3f) << "nearly gone in the last frame drawn";
    EXPECT_NEAR(pick.GetSet()->GetCurrentItem()->GetScale().x, 0.0f, 0.001f) << "gone at its end";
    // No effect list runs this pick, so the test ends it by hand to see the scale go from 0 back
    // to 1.
    pick.OnEnd();
    EXPECT_EQ(pick.GetSet()->GetCurrentItem()->GetScale().x, 1.0f);
    EXPECT_EQ(original->GetScale().x, 1.0f);
}

TEST_F(ItemPicksTest, APickOfASetWithoutACurrentItemWarnsAndEndsWithoutDrawing)
{
    test::OwnedSet empty("empty");
    test::OwnedSet gap("gap");
    VisualItem* late = new VisualItem("gap");
    // With its only item in slot 2, this set is not empty and still has no current item, which is
    // what the picks test for.
    late->SetIndex(2);
    late->SetImage(Picture(10, 10, 50, 50));
    gap.set.AddItem(late);
    for (const VisualItemSet* set : {&empty.set, &gap.set}) {
        SCOPED_TRACE(set->GetName().c_str());
        const std::shared_ptr<ZdEffect> picks[] = {
            std::make_shared<LogicalItemPick>(*set, ""),
            std::make_shared<SimplePick>(*set, 1000, 1000, "", true, 0, 0),
        };
        for (const auto& pick : picks) {
            EffectList list;
            list.AddEffect(pick);
            // The list draws before any update, so the picks must cope with a missing set in
            // drawing as well as in updating.
            EXPECT_TRUE(Drawn([&] { list.Draw(); }).empty());
            Frame();
            list.Update();
            EXPECT_TRUE(list.IsEmpty());
        }
    }
    EXPECT_NE(ReadLog().find("Set 'gap' has no item to pick"), std::string::npos);
}

TEST_F(ItemPicksTest, AFirstDurationOfZeroGoesStraightToTheSecondLeg)
{
    test::OwnedSet found("found");
    test::EffectsTest::AddPicture(found.set, 40, 40, 300, 300);
    SimplePick pick(found.set, 0, 500, "", true, 100, 700);
    pick.Start();
    // A first duration of 0 is raised to 1 ms, which a single 16 ms frame covers, so the first
    // update already hands over and still returns true.
    Frame();
    EXPECT_TRUE(pick.Update());
    EXPECT_TRUE(pick.IsSecondLegStarted());
    EXPECT_NEAR(RunToEnd(pick), 500.0, 2.0 * kFrameMs);

    // The second duration is not raised: the first update hands over and the next one finds the
    // second leg at its end.
    SimplePick instant(found.set, 0, 0, "", true, 100, 700);
    instant.Start();
    Frame();
    instant.Update();
    Frame();
    EXPECT_FALSE(instant.Update()) << "a second leg of 0 starts at its end";
}

} // namespace
} // namespace zandor_interactive
