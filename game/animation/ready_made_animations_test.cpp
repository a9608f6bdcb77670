/*
 * Checks the factory functions for ready-made keyed animations: what value each gives along its
 * timeline and that the results carry no name. The uniform animation is moved by the fixture's
 * steps, since it makes its own sequencer. The move and turn kinds are handed a sequencer, so the
 * tests seek that one directly and read the value at chosen points.
 */
#include "game/animation/ready_made_animations.h"

#include "game/animation/animation_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using namespace QL50;

class ReadyMadeAnimationTest : public test::AnimationTest
{
protected:
    // The value is read only after Update has run on the new position, so each call stands alone
    // and positions may be asked for in any order.
    static TVec3 At(KeyedAnimation& animation, float progress)
    {
        animation.GetSequencer()->Seek(progress);
        animation.Update(false);
        return animation.GetValue();
    }
};

TEST_F(ReadyMadeAnimationTest, AUniformAnimationRunsFromNothingToFullOnItsOwnTimeline)
{
    auto fade = CreateUniformKeyAnimation(160);
    EXPECT_EQ(fade->GetValue(), TVec3(0, 0, 0));
    EXPECT_TRUE(fade->GetSequencer()->IsRunning()) << "it runs at once";
    // The expected half after five steps means 80 of the 160 ms have passed, 16 ms a step. Six
    // more make 176 ms, which is past the end.
    for (int frame = 0; frame < 5; ++frame) {
        Step();
        fade->Update(false);
    }
    EXPECT_NEAR(fade->GetValue().x, 0.5f, 1e-4f);
    EXPECT_EQ(fade->GetValue().y, fade->GetValue().z);
    for (int frame = 0; frame < 6; ++frame) {
        Step();
        fade->Update(false);
    }
    EXPECT_EQ(fade->GetValue(), TVec3(1, 1, 1));
    EXPECT_TRUE(fade->GetSequencer()->IsStopped()) << "one shot";
}

TEST_F(ReadyMadeAnimationTest, MovesAndTurnsFollowTheirSequencersWhateverTheKeyTimes)
{
    const TVec3 from(10, 20, 30);
    const TVec3 to(110, -20, 30);
    // The key time and the sequencer's length differ on purpose. Half of the timed turn's 2000 ms
    // is 1000 ms, well past its 500 ms key, yet 45 of 90 is expected.
    const struct
    {
        const char* what;
        std::shared_ptr<KeyedAnimation> animation;
        TVec3 half;
        TVec3 end;
    } cases[] = {
        {"move", CreateMoveKeyAnimation(from, to, CreateBasicSequencer(3000, true, true)), TVec3(60, 0, 30),
         to},
        {"equal ends", CreateMoveKeyAnimation(from, from, CreateBasicSequencer(70, true, true)), from, from},
        {"timed turn",
         CreateTimedKeyAnimation(90.0f, 500, TVec2(5, 6), CreateBasicSequencer(2000, true, true)),
         TVec3(45, 0, 0), TVec3(90, 0, 0)},
        {"one-second hold",
         CreateOneSecondKeyAnimation(30.0f, TVec2(5, 6), CreateBasicSequencer(400, true, true)),
         TVec3(30, 0, 0), TVec3(30, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(At(*c.animation, 0.5f), c.half);
        EXPECT_EQ(At(*c.animation, 1.0f), c.end) << "exactly at the end";
        // The label's first letter picks the start value: the hold is at 30 from the beginning,
        // the turn starts at 0, and both moves start at 10.
        EXPECT_EQ(At(*c.animation, 0.0f).x, c.what[0] == 'o' ? 30.0f : c.what[0] == 't' ? 0.0f : from.x);
    }
    EXPECT_EQ(cases[2].animation->GetPivot(), TVec2(5, 6));
    EXPECT_EQ(cases[2].animation->GetExtraFactor(), 90.0f);
}

TEST_F(ReadyMadeAnimationTest, NoneIsFiledWithTheAnimationManager)
{
    auto sequencer = CreateBasicSequencer(100, true, true);
    const std::shared_ptr<KeyedAnimation> made[] = {
        CreateUniformKeyAnimation(100),
        CreateMoveKeyAnimation(TVec3(), TVec3(1, 1, 1), sequencer),
        CreateTimedKeyAnimation(90.0f, 500, TVec2(), sequencer),
        CreateOneSecondKeyAnimation(90.0f, TVec2(), sequencer),
    };
    for (const auto& animation : made)
        EXPECT_TRUE(animation->GetName().IsEmpty());
    EXPECT_EQ(Manager().GetAnimation(str(""), true), nullptr);
}

} // namespace
} // namespace zandor_interactive
