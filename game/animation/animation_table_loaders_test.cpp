/*
 * Checks the two table loaders by running small Lua tables through them and looking at the keys,
 * values, sounds and seeks that result. The timelines are held still, so a test picks a place by
 * seeking and then updates the animation, which works out the value and enters the key there.
 * Construction enters a key too, so what sits on the key at the sequencer's starting time happens
 * before the first update. Faults are caught as exceptions from the test support and compared by
 * their full message.
 */
#include "game/animation/animation_table_loaders.h"

#include "game/animation/animation_test_support.h"
#include "game/animation/effect_list.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zandor_interactive {
namespace {

using namespace QL50;

class AnimationTableTest : public test::AnimationTest
{
protected:
    // A stopped timeline of the length: seeks place it, updates keep it.
    static std::shared_ptr<Sequencer> Held(uint32_t duration = 1000)
    {
        return CreateBasicSequencer(duration, true, true);
    }

    std::unique_ptr<TLuaTable> Table(const std::string& expression)
    {
        // The expression is kept in a global and pushed again, so the wrapper is made while the
        // table is on top of the Lua stack.
        EXPECT_TRUE(Lua("t = " + expression)) << expression;
        lua_getglobal(L(), "t");
        return std::make_unique<TLuaTable>(L());
    }

    std::shared_ptr<KeyedAnimation> Keyed(const std::string& expression, uint32_t length = 1000)
    {
        // The table wrapper is a temporary that lives until the loader returns, long enough for
        // all the reading.
        return LoadKeyedAnimation(*Table(expression), nullptr, Held(length));
    }

    std::shared_ptr<KeyedAnimation> Frames(const std::string& expression,
                                           const char* type = "animation_extended")
    {
        return LoadFrameAnimation(*Table(expression), type, nullptr, Held());
    }

    static float At(KeyedAnimation& animation, float progress)
    {
        // A seek moves just the timeline; the value follows with the update, which also enters the
        // key at the new place. Some tests call this for that entering and ignore the number.
        animation.GetSequencer()->Seek(progress);
        animation.Update(false);
        return animation.GetValue().x;
    }

    static std::vector<uint32_t> Times(const KeyedAnimation& animation)
    {
        std::vector<uint32_t> times;
        for (const KeyRecord& key : animation.GetKeys())
            times.push_back(key.time);
        return times;
    }
};

TEST_F(AnimationTableTest, KeyFrameEasingShapesTheSegmentToTheNextKey)
{
    // The segment runs from 0 to 100 in one second, so the place at half time is v * 0.5 + a *
    // 0.125, with v and a fitted to end at 100. A start speed of 10 needs a = 2 * (100 - 10) = 180
    // and gives 5 + 22.5 = 27.5. An acceleration of 100 needs v = 50 and gives 25 + 12.5 = 37.5.
    const struct
    {
        const char* easing;
        float half;
    } cases[] = {
        {"", 50.0f},
        {"acc_curve = 100", 25.0f},
        {"acc_curve = -100", 75.0f},
        {"acc_curve = 0", 50.0f},
        {"acc_curve = '100'", 25.0f},
        {"init_velocity = 50", 37.5f},
        {"init_velocity = 10, acceleration = 0", 0.5f * 10.0f + 0.25f * 180.0f * 0.5f},
        {"acceleration = 100", 50.0f * 0.5f + 0.5f * 100.0f * 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.easing);
        auto animation =
            Keyed(std::string("{ { time = 0, x = 0, ") + c.easing + " }, { time = 1000, x = 100 } }");
        EXPECT_NEAR(At(*animation, 0.5f), c.half, 1e-3f);
        // Whatever the easing, the segment has to end on the next key's value.
        EXPECT_NEAR(At(*animation, 1.0f), 100.0f, 1e-3f);
    }
}

TEST_F(AnimationTableTest, KeyFramesKeepTheirValuesTimesNameAndUsedFlag)
{
    // The second time is cut from 250.9 to 250, which makes it equal to the third; uncut, the
    // third would be fatal for running backwards.
    auto animation =
        Keyed("{ animation_name = 'door', start_used = false,"
              "  { time = 0, x = 1, y = 2, z = 3 }, { time = 250.9, x = 4 }, { time = 250, x = 5 } }");
    EXPECT_EQ(animation->GetName(), str("door"));
    EXPECT_FALSE(animation->IsUsed());
    EXPECT_EQ(Manager().GetAnimation("door", true), animation);
    EXPECT_EQ(Times(*animation), (std::vector<uint32_t>{0, 250, 250})) << "equal times pass, fractions go";
    EXPECT_EQ(animation->GetDuration(), 250u);
    EXPECT_EQ(animation->GetKeys()[0].value, TVec3(1, 2, 3));

    // A table without keys is no fault: it gives an animation of length 0 with the default name,
    // or of the override's length.
    auto empty = Keyed("{}");
    EXPECT_EQ(empty->GetKeyCount(), 0u);
    EXPECT_EQ(empty->GetDuration(), 0u);
    EXPECT_EQ(empty->GetName(), str("undefined"));
    EXPECT_EQ(Keyed("{ duration_override = 700 }")->GetDuration(), 700u);
}

TEST_F(AnimationTableTest, ADurationOverrideLengthensTheAnimationAndTheLastValueHolds)
{
    // An override equal to the last key's time is the smallest one accepted.
    auto exact = Keyed("{ duration_override = 500, { time = 0, x = 0 }, { time = 500, x = 10 } }");
    EXPECT_EQ(exact->GetDuration(), 500u);
    auto longer = Keyed("{ duration_override = 1000, { time = 0, x = 0 }, { time = 500, x = 10 } }");
    EXPECT_EQ(longer->GetDuration(), 1000u);
    // A quarter of 1000 ms is 250, halfway to the key at 500, so x is 5. At 750 ms the last key is
    // behind and its 10 is held exactly, which allows a comparison without tolerance.
    EXPECT_NEAR(At(*longer, 0.25f), 5.0f, 1e-4f);
    EXPECT_EQ(At(*longer, 0.75f), 10.0f);
}

TEST_F(AnimationTableTest, ConstructionEntersTheKeyAtTheSequencersTimeWithItsSound)
{
    auto sequencer = Held();
    // Seeking before construction puts the timeline at 600 ms, between the keys at 500 and 1000,
    // so the second key is the one entered. The first is passed over and its sound stays silent.
    sequencer->Seek(0.6f);
    auto animation = LoadKeyedAnimation(*Table("{ animation_name = 'bell', { time = 0, sound = 'coin' },"
                                               "  { time = 500, sound = 'click', name = 'ring' },"
                                               "  { time = 1000 } }"),
                                        nullptr, sequencer);
    EXPECT_EQ(animation->GetCurrentKey(), 1);
    EXPECT_EQ(PlayedCount("sounds/click.ogg"), 1);
    EXPECT_EQ(PlayedCount("sounds/coin.ogg"), 0);
}

TEST_F(AnimationTableTest, KeysReadTheirActionListsAndSeeks)
{
    // The four seeks cover the ways to give a place: progress and key together, a key alone, a
    // progress alone, and an unreadable progress with a key to fall back on.
    auto animation =
        Keyed("{ { time = 0, name = 'go', action_pause = { 'a', 'b' }, action_resume = { 'c' },"
              "    action_play = { 'd' }, action_run = { 'x = 1' }, action_use = { 'e' },"
              "    action_unuse = { 'f' },"
              "    action_seek = { { animation_name = 'g', progress = 0, key = 'k' },"
              "                    { animation_name = 'h', key = 'k' },"
              "                    { animation_name = 'i', progress = 0.5 },"
              "                    { animation_name = 'j', progress = 'soon', key = 'm' } } } }");
    const KeyRecord key = animation->GetKeys().at(0);
    EXPECT_EQ(key.pauseList, (std::vector<str>{str("a"), str("b")}));
    EXPECT_EQ(key.resumeList, std::vector<str>{str("c")});
    EXPECT_EQ(key.playList, std::vector<str>{str("d")});
    EXPECT_EQ(key.runList, std::vector<str>{str("x = 1")});
    EXPECT_EQ(key.useList, std::vector<str>{str("e")});
    EXPECT_EQ(key.unuseList, std::vector<str>{str("f")});
    ASSERT_EQ(key.seekList.size(), 4u);
    EXPECT_FALSE(key.seekList[0].byKey) << "a progress of 0 wins over a key";
    EXPECT_EQ(key.seekList[0].progress, 0.0f);
    EXPECT_TRUE(key.seekList[1].byKey);
    EXPECT_EQ(key.seekList[1].keyName, str("k"));
    EXPECT_EQ(key.seekList[2].progress, 0.5f);
    EXPECT_TRUE(key.seekList[3].byKey);
    EXPECT_EQ(key.seekList[3].keyName, str("m"));
    // An empty seek table is accepted and gives no seeks.
    EXPECT_TRUE(Keyed("{ { time = 0, name = 'n', action_seek = {} } }")->GetKeys().at(0).seekList.empty());
}

TEST_F(AnimationTableTest, AKeyWithAParticleEffectAddsItToTheListWhenEntered)
{
    // Declared before the animation so that it is destroyed after it, as the animation is given a
    // pointer to this list.
    EffectList effects;
    auto animation = LoadKeyedAnimation(*Table("{ { time = 0 }, { time = 500, particle_effect = {"
                                               "  script = 'particles/none.lua', duration = 100,"
                                               "  start_pos = { x = 1, y = 2 } } }, { time = 1000 } }"),
                                        &effects, Held());
    // Construction entered the key at 0, which has no effect of its own; the one on the key at 500
    // has to wait.
    EXPECT_TRUE(effects.IsEmpty());
    const std::shared_ptr<ZdEffect> effect = animation->GetKeys().at(1).particleEffect;
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->GetKeepFlag());
    // At 600 ms the key at 500 is the current one, and entering it adds the effect.
    At(*animation, 0.6f);
    EXPECT_TRUE(effects.Contains(effect.get()));
    auto listless = Keyed("{ { time = 0, particle_effect = { start_pos = { x = 1, y = 2 } } } }");
    EXPECT_NE(listless->GetKeys().at(0).particleEffect, nullptr)
        << "kept, though there is no list to add it to";
}

TEST_F(AnimationTableTest, SeeksByProgressAndByKeyMoveOtherAnimations)
{
    // Here x is the time divided by 100, so the value tells directly where a seek has put the
    // target. The pointer must stay held, or the manager would take the target for stale when a
    // seek looks it up by name.
    auto target =
        Keyed("{ animation_name = 'target', { time = 0, x = 0 }, { time = 300, x = 3, name = 'mid' },"
              "  { time = 1000, x = 10 } }");
    auto byProgress = Keyed("{ { time = 0 }, { time = 500, action_seek = { { animation_name = 'target',"
                            "  progress = 0.8 } } }, { time = 1000 } }");
    // Entering the key at 500 sends the target to 0.8 of its 1000 ms, where x is 8. The target's
    // own update below is needed before its value shows the move.
    At(*byProgress, 0.5f);
    target->Update(true);
    EXPECT_NEAR(target->GetValue().x, 8.0f, 1e-3f);
    auto byKey = Keyed("{ { time = 0 }, { time = 500, action_seek = { { animation_name = 'target',"
                       "  key = 'mid' } } }, { time = 1000 } }");
    // The key 'mid' stands at 300 ms, so x goes from 8 back to 3.
    At(*byKey, 0.5f);
    target->Update(true);
    EXPECT_NEAR(target->GetValue().x, 3.0f, 1e-3f);
}

TEST_F(AnimationTableTest, FrameRangesCountBothEndsWhicheverWayTheyRun)
{
    // At the default 30 frames per second, 11 frames last 366 ms and a single frame 33 ms, with
    // the last key one millisecond before the end. A local rate of 10 overrides duration = 200,
    // whereas 0.5 is cut to 0 and leaves it in force. The range of no length puts both its keys at
    // 0, where the next range starts as well.
    const struct
    {
        const char* table;
        uint32_t duration;
        std::vector<uint32_t> times;
        float step;
        float lowest;
    } cases[] = {
        {"{ { frame_start = 0, frame_end = 10 } }", 366, {0, 365}, 10.0f / 11.0f, 0.0f},
        {"{ { frame_start = 10, frame_end = 0 } }", 366, {0, 365}, 10.0f / 11.0f, 0.0f},
        {"{ { frame_start = 1, frame_end = 0 } }", 66, {0, 65}, 0.5f, 0.0f},
        {"{ { frame_start = 4 } }", 33, {0, 32}, 0.0f, 4.0f},
        {"{ default_framerate = 10, { frame_start = 0, frame_end = 9 } }", 1000, {0, 999}, 0.9f, 0.0f},
        {"{ { frame_start = 0, frame_end = 9, duration = 200, local_framerate = 10 } }",
         1000,
         {0, 999},
         0.9f,
         0.0f},
        {"{ { frame_start = 0, frame_end = 9, duration = 200, local_framerate = 0.5 } }",
         200,
         {0, 199},
         0.9f,
         0.0f},
        {"{ { frame_start = 0, frame_end = 4, duration = 500 }, { frame_start = 5, frame_end = 9, duration = "
         "500 } }",
         1000,
         {0, 499, 500, 999},
         0.8f,
         0.0f},
        {"{ { frame_start = 0, frame_end = 4, duration = 0 }, { frame_start = 5, frame_end = 9, duration = "
         "100 } }",
         100,
         {0, 0, 0, 99},
         0.8f,
         0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        auto animation = Frames(c.table);
        EXPECT_EQ(animation->GetDuration(), c.duration);
        EXPECT_EQ(Times(*animation), c.times);
        // The step and the lowest frame are looked at on the first range alone, so the tables with
        // two ranges list the values of their first.
        const KeyRecord first = animation->GetKeys().at(0);
        EXPECT_NEAR(first.value.y, c.step, 1e-6f);
        EXPECT_EQ(first.value.z, c.lowest);
    }
}

TEST_F(AnimationTableTest, ABackwardRangeShowsEveryFrameFromItsStartToItsEnd)
{
    // These 11 frames last 366 ms with keys at 0 and 365. Half is 183 ms, where the frame is 10 -
    // 10 * 183 / 365, about 4.99, hence the tolerance. The end lies past the last key, so 0 is
    // held exactly.
    auto animation = Frames("{ { frame_start = 10, frame_end = 0 } }");
    EXPECT_EQ(At(*animation, 0.0f), 10.0f);
    EXPECT_NEAR(At(*animation, 0.5f), 5.0f, 0.05f);
    EXPECT_EQ(At(*animation, 1.0f), 0.0f);
}

TEST_F(AnimationTableTest, AZeroLengthRangeIsSteppedOverAndTheNextOnePlays)
{
    auto animation = Frames("{ { frame_start = 0, frame_end = 4, duration = 0 },"
                            "  { frame_start = 5, frame_end = 9, duration = 100 } }");
    // Three keys share the time 0: both of the empty range and the first of the next, whose frame
    // is 5.
    EXPECT_EQ(At(*animation, 0.0f), 5.0f) << "the later of the keys at 0 counts";
    // At 50 ms the second range, with keys at 0 and 99, has reached 5 + 4 * 50 / 99, about 7.02.
    EXPECT_NEAR(At(*animation, 0.5f), 7.0f, 0.1f);
    EXPECT_EQ(At(*animation, 1.0f), 9.0f);
}

TEST_F(AnimationTableTest, FrameRangeKeysCarryTheFirstKeysNameSoundAndActions)
{
    // The Lua action is given on purpose, to show that the frame loader leaves it out while
    // reading the other actions of the same entry.
    auto animation = Frames("{ animation_name = 'flip', { frame_start = 0, frame_end = 2, name = 'open',"
                            "  sound = 'click', action_pause = { 'p' }, action_run = { 'ignored = 1' },"
                            "  action_seek = { { animation_name = 'q', key = 'k' } } } }");
    EXPECT_EQ(Manager().GetAnimation("flip", true), animation);
    const std::vector<KeyRecord> keys = animation->GetKeys();
    EXPECT_EQ(keys[0].name, str("open"));
    EXPECT_EQ(keys[0].sound, str("click"));
    EXPECT_EQ(keys[0].pauseList, std::vector<str>{str("p")});
    EXPECT_TRUE(keys[0].runList.empty()) << "frame ranges run no Lua";
    EXPECT_EQ(keys[0].seekList.size(), 1u);
    // The closing key exists for its time and value; a name or actions on it as well would make
    // them count twice in each range.
    EXPECT_TRUE(keys[1].name.IsEmpty());
    EXPECT_TRUE(keys[1].pauseList.empty());
    EXPECT_EQ(PlayedCount("sounds/click.ogg"), 1) << "the first key is entered at construction";
}

TEST_F(AnimationTableTest, FaultsOfTheTablesEndTheGameWithTheirMessages)
{
    // The formatter renders a negative number under "%u" as it wraps.
    const struct
    {
        bool frames;
        const char* table;
        const char* message;
    } cases[] = {
        {false, "{ 5 }", "Animation table contains malformed entry"},
        {false, "{ { time = -5 } }", "Animation key can not have negative time 4294967291"},
        {false, "{ { time = 0, acceleration = 1, init_velocity = 2 } }",
         "Animation table contains malformed entry - both values set 'acceleration' and 'init_velocity'"},
        {false, "{ { time = 0 }, { time = 500 }, { time = 400 } }",
         "Times of animation keys 1 2 do not form increasing sequence 500 > 400"},
        {false, "{ duration_override = 499, { time = 0 }, { time = 500 } }",
         "Table element 'duration_override' can not be smaller than 500.000000."},
        {false, "{ duration_override = 2^32, { time = 0 } }",
         "Table element 'duration_override' can not be bigger than 4294967296.000000."},
        {false, "{ { time = 0, action_seek = { { progress = 0.5 } } } }",
         "Please specify animation name in seek action"},
        {false, "{ { time = 0, action_seek = { { animation_name = 'a' } } } }",
         "Please specify seek position. Use \"progress\" or \"key\""},
        {false, "{ { time = 0, action_seek = { { animation_name = 'a', progress = -1 } } } }",
         "Please specify seek position. Use \"progress\" or \"key\""},
        {false, "{ { time = 0, action_seek = { { animation_name = 'a', progress = 'soon' } } } }",
         "Can not determine progress or key in seek - KeyAnimation"},
        {false, "{ { time = 0, action_seek = { 'a' } } }", "Animation table contains malformed entry"},
        {false, "{ { time = 0, particle_effect = { script = 'a.lua', duration = 10 } } }",
         "Required subtable 'start_pos' not found"},
        {true, "{ 5 }", "Animation table contains malformed entry"},
        {true, "{ { frame_end = 3 } }",
         "Animation frame_start must be presented and can not have negative value 4294967295"},
        {true, "{ { frame_start = -2 } }",
         "Animation frame_start must be presented and can not have negative value 4294967294"},
        {true, "{ { frame_start = 2, frame_end = -1 } }",
         "Animation frame_end can not have negative value 4294967295"},
        {true, "{ default_framerate = 0, { frame_start = 0 } }",
         "Animation default_framerate must be above 0, not 0.000000"},
        {true, "{ default_framerate = -30 }", "Animation default_framerate must be above 0, not -30.000000"},
        {true, "{ { frame_start = 0, local_framerate = -10 } }",
         "Animation local_framerate must be above 0, not -10.000000"},
        {true, "{ { frame_start = 0, action_seek = { { animation_name = 'a' } } } }",
         "Please specify seek position. Use \"progress\" or \"key\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // The test support throws where the game would end, which lets one loop go through many
        // faults. Reaching the line after the load means that the fault was let through.
        try {
            if (c.frames)
                Frames(c.table);
            else
                Keyed(c.table);
            ADD_FAILURE() << "no fatal error";
        } catch (const test::FatalErrorRaised& raised) {
            EXPECT_EQ(raised.message, c.message);
        }
    }
    try {
        // The type is checked before the table is read, so an empty table is enough here.
        Frames("{}", "animation");
        ADD_FAILURE() << "no fatal error";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message, "Type animation not implemented");
    }
}

} // namespace
} // namespace zandor_interactive
