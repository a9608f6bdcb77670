/*
 * Checks how an effect list orders, advances, restarts and drops its effects. The effects write
 * their draw and end calls into one shared record, which the tests compare after moving platform
 * time by frames of 16 ms and updating the list. Sounds are checked through the fake engine's
 * playbacks instead.
 */
#include "game/animation/animation_test_support.h"
#include "game/animation/effect_list.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using test::RecordingEffect;

class EffectListTest : public test::AnimationTest
{
protected:
    std::shared_ptr<RecordingEffect> Make(const char* name, uint32_t duration, bool blocking = false,
                                          const char* sound = "")
    {
        return std::make_shared<RecordingEffect>(duration, &record, name, blocking, sound);
    }
    // Empties the record as it returns it, so each check sees only the calls made since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(record, {}); }

    // Effects keep a raw pointer to this, so it has to outlive them; as a fixture member it
    // outlasts the lists local to a test.
    std::vector<std::string> record;
};

TEST_F(EffectListTest, EffectsDrawInTheOrderAddedWithFrontAdditionsFirst)
{
    EffectList list;
    list.AddEffect(Make("a", 100));
    list.AddEffect(Make("b", 100));
    list.AddEffectFront(Make("c", 100));
    list.PreDraw();
    list.Draw();
    EXPECT_EQ(Take(), (std::vector<std::string>{"predraw c", "predraw a", "predraw b", "draw c", "draw a",
                                                "draw b"}));
}

TEST_F(EffectListTest, EffectsEndingInOneUpdateAllEndInListOrderAndTheRestKeepTheirs)
{
    EffectList list;
    list.AddEffect(Make("short1", 30));
    list.AddEffect(Make("long1", 1000));
    list.AddEffect(Make("short2", 30));
    list.AddEffect(Make("long2", 1000));
    // Two frames are 32 ms, just past the 30 ms effects. The second of them stands behind a
    // running one, so the walk must carry on correctly after erasing the first.
    Step(2);
    list.Update();
    EXPECT_EQ(Take(), (std::vector<std::string>{"end short1", "end short2"}));
    EXPECT_EQ(list.GetCount(), 2u);
    list.Draw();
    EXPECT_EQ(Take(), (std::vector<std::string>{"draw long1", "draw long2"}));
}

TEST_F(EffectListTest, TheUpdateCountsRunningBlockingEffects)
{
    EffectList list;
    EXPECT_EQ(list.Update(), 0u);
    list.AddEffect(Make("a", 1000, true));
    list.AddEffect(Make("b", 1000, false));
    list.AddEffect(Make("c", 1000, true));
    list.AddEffect(Make("ending", 16, true));
    // One frame is exactly the 16 ms of the last effect, which therefore ends in this update and
    // leaves two blocking ones.
    Step();
    EXPECT_EQ(list.Update(), 2u) << "the one that ended counts no more";
}

TEST_F(EffectListTest, AnEffectWithoutDurationRunsUntilItsListGoesAndFinishLeavesIt)
{
    auto endless = Make("endless", 0);
    auto timed = Make("timed", 5000);
    EXPECT_EQ(endless->GetSequencer(), nullptr);
    {
        EffectList list;
        list.AddEffect(endless);
        list.AddEffect(timed);
        endless->Finish();
        timed->Finish();
        // 100 frames make 1600 ms, well short of 5000, so the timed effect can only have ended
        // through Finish.
        for (int i = 0; i < 100; ++i) {
            Step();
            list.Update();
        }
        EXPECT_EQ(Take(), std::vector<std::string>{"end timed"}) << "Finish ends a timed effect at once";
        EXPECT_EQ(list.GetCount(), 1u);
    }
    EXPECT_EQ(endless.use_count(), 1) << "the list let it go; its other holder keeps it";
    EXPECT_TRUE(Take().empty()) << "no OnEnd for effects dropped with their list";
}

TEST_F(EffectListTest, AStartSoundPlaysOnceAndStopsWhenTheEffectGoes)
{
    {
        EffectList list;
        list.AddEffect(Make("silent", 1000));
        list.AddEffect(Make("loud", 1000, false, "click"));
        ASSERT_EQ(PlayedCount("sounds/click.ogg"), 1);
        EXPECT_EQ(engine->playbacks.size(), 1u) << "an effect without a sound name plays nothing";
        EXPECT_FALSE(engine->playbacks.back()->Stopped());
    }
    // The list held the only share of the effect, so leaving the scope destroyed it long before
    // its 1000 ms were over.
    EXPECT_TRUE(engine->playbacks.back()->Stopped()) << "still playing when the effect was destroyed";
}

TEST_F(EffectListTest, AnEffectAddedAgainIsRestartedWhereItIsListed)
{
    EffectList list;
    auto first = Make("first", 1000);
    list.AddEffect(first);
    list.AddEffect(Make("second", 1000));
    Step(10);
    list.Update();
    ASSERT_GT(first->GetSequencer()->GetCurrentTime(), 0u);

    // Neither call moves the effect, not even the front addition; both only set its timeline back
    // to 0 from the 160 ms it had run.
    list.AddEffect(first);
    list.AddEffectFront(first);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(first->GetSequencer()->GetCurrentTime(), 0u);
    list.Draw();
    EXPECT_EQ(Take(), (std::vector<std::string>{"draw first", "draw second"}));
}

} // namespace
} // namespace zandor_interactive
