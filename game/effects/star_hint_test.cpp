// The stars of a hint: staggered flights that meet on a circle round the
// hinted item, an orbit, and the shared picture.
#include "game/effects/star_hint.h"

#include "game/effects/effects_installer.h"
#include "game/effects/effects_test_support.h"

#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"
#include "game/core/session_hooks.h"

#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TVec2;

class StarHintTest : public test::EffectsTest
{
protected:
    void SetUp() override
    {
        test::EffectsTest::SetUp();
        ProvideStarPicture();
    }

    static TVec2 Shown(const StarHint& star) { return star.GetSet()->GetCurrentItem()->GetOffset(); }
};

TEST_F(StarHintTest, StarsOfEveryIndexReachTheirCircleTogether)
{
    for (uint32_t index : {1u, 6u, 12u}) {
        SCOPED_TRACE(index);
        StarHint star("", index, 40.0f, TVec2(700, 300));
        EffectList list;
        list.AddEffect(std::shared_ptr<StarHint>(&star, [](StarHint*) {}));
        unsigned elapsed = 0;
        while (!star.GetOrbitSequencer()->IsRunning() && elapsed < 5000) {
            Frame();
            elapsed += kFrameMs;
            list.Update();
        }
        EXPECT_GE(elapsed, 2000u);
        EXPECT_LE(elapsed, 2000u + 2 * kFrameMs) << "up to a frame per hand-over";
        EXPECT_NEAR(Shown(star).x, star.GetCirclePoint().x, 1.0f);
        EXPECT_NEAR(Shown(star).y, star.GetCirclePoint().y, 1.0f);
    }
}

TEST_F(StarHintTest, AStarWaitsUnseenFadesInOrbitsFadesOutAndEndsAfterFiveSeconds)
{
    auto star = std::make_shared<StarHint>("", 4, 40.0f, TVec2(300, 300));
    EffectList list;
    list.AddEffectFront(star);
    auto opacity = [&] { return star->GetSet()->GetItem(0)->GetImage()->GetSprite()->GetParams().alpha; };
    unsigned elapsed = 0;
    float mostOpaque = 0.0f;
    bool orbitEnded = false;
    while (!list.IsEmpty() && elapsed < 8000) {
        Frame();
        elapsed += kFrameMs;
        list.Update();
        if (elapsed < 200) {
            EXPECT_EQ(opacity(), 0.0f) << "waiting at " << elapsed;
        }
        mostOpaque = std::max(mostOpaque, opacity());
        if (!orbitEnded && !star->IsFlying()) {
            orbitEnded = true;
            EXPECT_NEAR(elapsed, 4500.0, 3.0 * kFrameMs);
            EXPECT_LT(opacity(), 0.05f);
        }
    }
    EXPECT_TRUE(orbitEnded);
    EXPECT_EQ(mostOpaque, 1.0f);
    EXPECT_NEAR(elapsed, 5000.0, kFrameMs);
    EXPECT_EQ(Shown(*star).x, StarHint::kRestPoint.x) << "at rest once ended";
}

// The star steps its position animation in its own frame state; every frame
// the item stands where a fresh animation of the same keys on the same
// timeline puts it. An animation added to the set from outside still counts,
// and what a caller keeps of a star outlives it unchanged.
TEST_F(StarHintTest, TheItemStandsWhereItsAnimationSaysEvenWithAnotherAddedAndHandlesOutliveTheStar)
{
    auto star = std::make_shared<StarHint>("", 5, 40.0f, TVec2(600, 300));
    EffectList list;
    list.AddEffectFront(star);
    VisualItemSet* set = star->GetSet();
    VisualItem* item = set->GetItem(0);
    int placedFrames = 0;
    for (unsigned elapsed = kFrameMs; star->IsFlying() && elapsed < 5000; elapsed += kFrameMs) {
        SCOPED_TRACE(elapsed);
        Frame();
        list.Update();
        if (elapsed == 1200) {
            QL50::TVec3 twice(2.0f, 2.0f, 0.0f);
            KeyRecord key;
            key.value = twice;
            set->AddAnimation(kAnimationScale, std::make_shared<KeyedAnimation>(
                                                   &key, 1, CreateBasicSequencer(100, true, true)));
        }
        const std::shared_ptr<KeyedAnimation> position = set->FindAnimation(kAnimationPosition);
        if (!position || !star->IsFlying())
            continue;
        const std::vector<KeyRecord> keys = position->GetKeys();
        const KeyedAnimation fresh(keys.data(), keys.size(), position->GetSequencer());
        ASSERT_EQ(item->GetOffset().x, fresh.GetValue().x);
        ASSERT_EQ(item->GetOffset().y, fresh.GetValue().y);
        ASSERT_EQ(position->GetCurrentKey(), fresh.GetCurrentKey());
        ASSERT_EQ(item->GetScale().x, elapsed > 1200 ? 2.0f : 1.0f);
        ++placedFrames;
    }
    EXPECT_GT(placedFrames, 200) << "flight and orbit";

    const std::shared_ptr<Sequencer> orbit = star->GetOrbitSequencer();
    const std::shared_ptr<KeyedAnimation> orbitAnimation = star->GetOrbitAnimation();
    const double progress = orbit->GetProgress();
    const QL50::TVec3 value = orbitAnimation->GetValue();
    const std::weak_ptr<StarHint> ended = star;
    star.reset();
    while (!ended.expired()) {
        Frame();
        list.Update();
    }
    // The next star takes the ended one's frame state.
    list.AddEffectFront(std::make_shared<StarHint>("", 1, 40.0f, TVec2(300, 300)));
    for (int i = 0; i < 100; ++i) {
        Frame();
        list.Update();
    }
    EXPECT_EQ(orbit->GetProgress(), progress);
    EXPECT_EQ(orbitAnimation->GetValue().x, value.x);
    EXPECT_EQ(orbitAnimation->GetValue().y, value.y);
}

TEST_F(StarHintTest, TheIndexPlacesTheStarOnTheCircle)
{
    struct Case
    {
        uint32_t index;
        float dx, dy;
    } const cases[] = {{3, 40.0f, 0.0f}, {6, 0.0f, -40.0f}, {9, -40.0f, 0.0f}, {12, 0.0f, 40.0f}};
    for (const Case& c : cases) {
        StarHint star("", c.index, 40.0f, TVec2(500, 400));
        EXPECT_NEAR(star.GetCirclePoint().x, 500.0f + c.dx, 0.001f) << c.index;
        EXPECT_NEAR(star.GetCirclePoint().y, 400.0f + c.dy, 0.001f) << c.index;
    }
}

TEST_F(StarHintTest, TheWaypointRadiusAndSpiralFollowCentreAndIndex)
{
    struct Case
    {
        uint32_t index;
        float radius;
        float centreX;
        TVec2 waypoint;
        float lastOrbitRadius;
    } const cases[] = {
        {1, 40.0f, 512.0f, TVec2(62, 543), 40.0f},
        {1, 40.0f, 513.0f, TVec2(350, 640), 40.0f},
        {3, 0.0f, 300.0f, TVec2(62, 543), 50.0f},
        {2, 40.0f, 300.0f, TVec2(62, 543), 40.0f * std::pow(1.05f, 6.0f)},
        {3, 40.0f, 300.0f, TVec2(62, 543), 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.centreX);
        StarHint star("", c.index, c.radius, TVec2(c.centreX, 300));
        star.Start();
        while (!star.GetFlightAnimation()) {
            Frame();
            star.Update();
        }
        EXPECT_EQ(star.GetWaypoint().x, c.waypoint.x);
        EXPECT_EQ(star.GetWaypoint().y, c.waypoint.y);
        star.GetOrbitSequencer()->Restart();
        star.GetOrbitSequencer()->SkipToEnd();
        star.GetOrbitAnimation()->Update(true);
        const QL50::TVec3 last = star.GetOrbitAnimation()->GetValue();
        EXPECT_NEAR(std::hypot(last.x - c.centreX, last.y - 300.0f), c.lastOrbitRadius, 0.001f);
    }
}

// A hint button right of the middle sends its stars by the mirrored
// waypoints; they start and rest at the button.
TEST_F(StarHintTest, AStarFromAnotherOriginStartsRestsAndPassesItsWaypointsThere)
{
    const TVec2 origin(972, 720);
    struct Case
    {
        float centreX;
        TVec2 waypoint;
    } const cases[] = {{300.0f, TVec2(684, 666)}, {512.0f, TVec2(684, 666)}, {513.0f, TVec2(972, 569)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item at " << c.centreX);
        auto star = std::make_shared<StarHint>("", 1, 40.0f, TVec2(c.centreX, 300), origin);
        star->Start();
        while (!star->GetFlightAnimation()) {
            Frame();
            star->Update();
        }
        EXPECT_EQ(star->GetWaypoint().x, c.waypoint.x);
        EXPECT_EQ(star->GetWaypoint().y, c.waypoint.y);
        star->GetFlightAnimation()->Update(true);
        const QL50::TVec3 first = star->GetFlightAnimation()->GetValue();
        EXPECT_NEAR(first.x, origin.x, 0.5f) << "the flight leaves from the origin";
        EXPECT_NEAR(first.y, origin.y, 0.5f);
        star->OnEnd();
        EXPECT_EQ(Shown(*star).x, origin.x) << "at rest at the origin";
    }
}

TEST_F(StarHintTest, StarsBuiltInOneFrameWobbleDifferently)
{
    StarHint first("", 1, 40.0f, TVec2(800, 200));
    StarHint second("", 1, 40.0f, TVec2(800, 200));
    first.Start();
    second.Start();
    while (!first.GetFlightAnimation() || !second.GetFlightAnimation()) {
        Frame();
        first.Update();
        second.Update();
    }
    EXPECT_TRUE(first.GetFirstJitter() != second.GetFirstJitter() ||
                first.GetSecondJitter() != second.GetSecondJitter());
    for (const StarHint* star : {&first, &second}) {
        EXPECT_GE(star->GetFirstJitter(), -60);
        EXPECT_LE(star->GetFirstJitter(), 0);
        EXPECT_GE(star->GetSecondJitter(), 0);
        EXPECT_LE(star->GetSecondJitter(), 60);
    }
}

TEST_F(StarHintTest, WithoutTheStarPictureStarsFlyUnseen)
{
    StarHint::ReleaseSharedImages();
    m_assets = std::make_unique<QL50::TAssetManager>();
    auto star = std::make_shared<StarHint>("", 1, 40.0f, TVec2(300, 300));
    StarHint other("", 2, 40.0f, TVec2(300, 300));
    EffectList list;
    list.AddEffect(star);
    for (int i = 0; i < 150; ++i) {
        Frame();
        list.Update();
        ASSERT_TRUE(Drawn([&] { list.Draw(); }).empty());
    }
    EXPECT_EQ(list.GetCount(), 1u);
    const std::string log = ReadLog();
    const size_t first = log.find("particles/star2.png' not found");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("particles/star2.png' not found", first + 1), std::string::npos) << "said once";
}

TEST_F(StarHintTest, TheSessionsImageReleaseMakesTheNextStarLoadThePictureAgain)
{
    ClearSessionHooks();
    InstallGameEffects();
    StarHint before("", 1, 40.0f, TVec2(300, 300));
    EXPECT_EQ(before.GetSet()->GetItem(0)->GetImage()->GetSize().x, 16.0f);

    ReleaseSharedImages();
    m_assets = std::make_unique<QL50::TAssetManager>();
    ProvideStarPicture(24);
    StarHint after("", 1, 40.0f, TVec2(300, 300));
    EXPECT_EQ(after.GetSet()->GetItem(0)->GetImage()->GetSize().x, 24.0f);
    ClearSessionHooks();
}

} // namespace
} // namespace zandor_interactive
