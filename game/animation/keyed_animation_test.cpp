/*
 * Checks how a keyed animation picks its key, computes its value and sets off what a key does.
 * Most tests build it on a stopped timeline, seek to a chosen progress and update once, so each
 * result follows from that one position; a few let a running timeline advance through stepped
 * frames. The constructor already runs an update that enters the key at time 0, so listeners and
 * effect lists attached afterwards see only later entries. Keys whose effects are to be observed
 * therefore mostly sit later than 0.
 */
#include "game/animation/animation_test_support.h"
#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation_builders.h"
#include "game/animation/zd_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace zandor_interactive {
namespace {

using namespace QL50;
using test::Key;

class KeyedAnimationTest : public test::AnimationTest
{
protected:
    // A stopped 1000 ms timeline: updates move nothing, seeks place it.
    static std::shared_ptr<Sequencer> Held(uint32_t duration = 1000)
    {
        // The last argument starts the sequencer stopped; the middle one keeps it from looping, as
        // the looping test at the end passes false there.
        return CreateBasicSequencer(duration, true, true);
    }

    static std::shared_ptr<KeyedAnimation> Build(std::vector<KeyRecord> keys,
                                                 std::shared_ptr<Sequencer> sequencer)
    {
        // Goes past the builders, so the animation is not registered and has no name until a test
        // gives it one.
        return std::make_shared<KeyedAnimation>(keys.data(), keys.size(), std::move(sequencer));
    }

    // Places the held timeline and updates the animation there.
    static void At(KeyedAnimation& animation, float progress, bool silent = false)
    {
        // The seek only moves the timeline; value and current key follow in the update, where
        // crossing into a new key also sets off what it does.
        animation.GetSequencer()->Seek(progress);
        animation.Update(silent);
    }
};

TEST_F(KeyedAnimationTest, ValuesRunStraightBetweenKeysAndTheLastKeyIsEnteredOnce)
{
    auto animation = Build({Key(0, 0.0f, "start"), Key(1000, 10.0f, "end")}, Held());
    animation->SetName("door");
    test::KeyListener listener;
    listener.Listen(*animation);
    // Time is progress times 1000 ms, so 0.25 lies a quarter of the way from 0 to 10 and gives
    // 2.5. The end is visited twice to show that staying in a key does not enter it again.
    const struct
    {
        float progress;
        float value;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 2.5f}, {0.5f, 5.0f}, {0.999f, 9.99f}, {1.0f, 10.0f}, {1.0f, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        At(*animation, c.progress);
        EXPECT_NEAR(animation->GetValue().x, c.value, 1e-4f);
    }
    EXPECT_EQ(listener.keys, std::vector<std::string>{"door:end"})
        << "the first key was entered at construction";
    EXPECT_EQ(animation->GetCurrentKey(), 1);
}

TEST_F(KeyedAnimationTest, AmongKeysOfEqualTimeTheLastIsEnteredAndTheOthersNever)
{
    // At 500 both "b" and "c" are due, and the later index wins, giving 3. At 750 the animation is
    // halfway from "c" to "d", hence 3.5. No name is set, so the listener records ":c" with
    // nothing before the colon.
    auto animation =
        Build({Key(0, 1.0f, "a"), Key(500, 2.0f, "b"), Key(500, 3.0f, "c"), Key(1000, 4.0f, "d")}, Held());
    test::KeyListener listener;
    listener.Listen(*animation);
    At(*animation, 0.5f);
    EXPECT_EQ(animation->GetValue().x, 3.0f);
    At(*animation, 0.75f);
    EXPECT_EQ(animation->GetValue().x, 3.5f);
    EXPECT_EQ(listener.keys, std::vector<std::string>{":c"});
}

TEST_F(KeyedAnimationTest, KeysOutOfOrderFindTheLastKeyNotLaterThanTheTime)
{
    // At 60 ms, going back from the end passes 1000, 100 and 900 and stops at index 1. At 150 ms
    // it stops at index 3, whose time is 100; a walk onward from index 1 would have been held up
    // by the 900 at index 2.
    auto animation =
        Build({Key(0, 0.0f), Key(50, 1.0f), Key(900, 2.0f), Key(100, 3.0f), Key(1000, 4.0f)}, Held());
    At(*animation, 0.06f);
    EXPECT_EQ(animation->GetCurrentKey(), 1);
    At(*animation, 0.15f);
    EXPECT_EQ(animation->GetCurrentKey(), 3) << "searched from the end, not onward from the key last entered";
}

TEST_F(KeyedAnimationTest, BeforeTheFirstKeyTheFirstValueHoldsAndNothingIsEntered)
{
    KeyRecord first = Key(200, 7.0f, "first");
    first.sound = "click";
    // The first update at time 0 comes before the only early key, so unlike in the other tests the
    // listener is attached in time to see the first key entered.
    auto animation = Build({first, Key(1000, 9.0f)}, Held());
    test::KeyListener listener;
    listener.Listen(*animation);

    At(*animation, 0.1f);
    EXPECT_EQ(animation->GetValue().x, 7.0f);
    EXPECT_EQ(animation->GetCurrentKey(), -1);
    EXPECT_EQ(PlayedCount("sounds/click.ogg"), 0);

    At(*animation, 0.2f);
    EXPECT_EQ(animation->GetCurrentKey(), 0);
    EXPECT_EQ(PlayedCount("sounds/click.ogg"), 1);
    EXPECT_EQ(listener.keys, std::vector<std::string>{":first"});
}

TEST_F(KeyedAnimationTest, ASilentUpdateEntersTheKeyWithoutAnythingItDoes)
{
    // Declared before the animation so that it outlives it: the animation holds only a bare
    // pointer to the list.
    EffectList effects;
    // An animation without keys is enough for a target, since the pause acts on its sequencer,
    // which starts out running.
    auto target = std::make_shared<KeyedAnimation>(nullptr, 0, CreateBasicSequencer(1000, true, false));
    target->SetName("target");
    Manager().RegisterAnimation(target);

    KeyRecord second = Key(500, 1.0f, "second");
    second.sound = "click";
    second.particleEffect = std::make_shared<test::RecordingEffect>(100);
    second.pauseList = {"target"};
    // Counts its runs, so a single run would leave 1 and only no run at all leaves nil.
    second.runList = {"silentRun = (silentRun or 0) + 1"};
    second.finish = true;
    auto animation = Build({Key(0, 0.0f), second, Key(1000, 2.0f)}, Held());
    animation->SetEffectList(&effects);
    test::KeyListener listener;
    listener.Listen(*animation);

    At(*animation, 0.5f, true);
    EXPECT_EQ(animation->GetCurrentKey(), 1);
    // This update is not silent, but key 1 is already current. What the silent update skipped is
    // therefore lost, not made up for later.
    At(*animation, 0.6f, false);
    EXPECT_EQ(animation->GetCurrentKey(), 1);
    EXPECT_EQ(PlayedCount("sounds/click.ogg"), 0);
    EXPECT_TRUE(effects.IsEmpty());
    EXPECT_FALSE(target->GetSequencer()->IsStopped());
    EXPECT_EQ(LuaString("silentRun"), "nil");
    EXPECT_TRUE(listener.keys.empty());
    EXPECT_FALSE(animation->IsFinished());
}

TEST_F(KeyedAnimationTest, AKeyThatOnlyFinishesMarksTheAnimationWhenEntered)
{
    KeyRecord last = Key(1000, 1.0f);
    // The finish flag alone must make the animation keep whole records; with only the compact
    // segments the flag would be gone by the time the key is entered.
    last.finish = true;
    auto animation = Build({Key(0, 0.0f), last}, Held());
    At(*animation, 0.5f);
    EXPECT_FALSE(animation->IsFinished());
    At(*animation, 1.0f);
    EXPECT_TRUE(animation->IsFinished());
}

TEST_F(KeyedAnimationTest, EasedSegmentsFollowTheirCurveAndASegmentOfNoLengthHolds)
{
    // The column half is the value at f = 0.5. From rest, acceleration 200 and velocity 0 give
    // (200 * 0.25 + 0) * 0.5 = 25; to rest, -200 and 200 give 75; an initial velocity of 50 solves
    // to acceleration 100 and gives 37.5.
    const struct
    {
        const char* name;
        float to;
        KeyCurveMode mode;
        float parameter;
        float half;
    } cases[] = {
        {"straight", 100.0f, kCurveStraight, 0.0f, 50.0f},
        {"from rest", 100.0f, kCurveAccelerationPercent, 100.0f, 25.0f},
        {"to rest", 100.0f, kCurveAccelerationPercent, -100.0f, 75.0f},
        {"initial velocity", 100.0f, kCurveInitialVelocity, 50.0f, 37.5f},
        {"no length", 0.0f, kCurveAccelerationPercent, 100.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRecord from = Key(0, 0.0f);
        KeyRecord to = Key(1000, c.to);
        // Stored before shaping, because this mode reads the velocity from the record and ignores
        // the scaled curve argument.
        if (c.mode == kCurveInitialVelocity)
            from.initialVelocity = c.parameter;
        ShapeKeySegment(from, to, c.mode, c.parameter * 0.01f);
        // Shaping a length of 0 yields acceleration 0, which would take the straight path. Forcing
        // 5 sends it down the eased path, where dividing the direction by the distance would be 0
        // / 0 unless that case is handled.
        if (c.to == 0.0f)
            from.acceleration = 5.0f; // eased, but with nowhere to go
        auto animation = Build({from, to}, Held());
        At(*animation, 0.5f);
        EXPECT_NEAR(animation->GetValue().x, c.half, 1e-4f);
        At(*animation, 1.0f);
        EXPECT_NEAR(animation->GetValue().x, c.to, 1e-4f);
    }
}

// Every step goes through the copy of the current key's span; a reference
// that searches the keys afresh each time says what the value and the key
// must be at every step.
TEST_F(KeyedAnimationTest, EveryStepGivesTheValueAndKeyOfAFreshSearch)
{
    KeyRecord easedFrom = Key(100, 10.0f);
    // Length 30 with curve 1 gives acceleration 60 from rest. At 200 ms f is 1/3, so the path has
    // covered 60 / 3 / 2 / 3 = 3.33 and the value is 13.33.
    ShapeKeySegment(easedFrom, Key(400, 40.0f), kCurveAccelerationPercent, 1.0f);
    const struct
    {
        const char* name;
        std::vector<KeyRecord> keys;
    } tables[] = {
        {"in order, equal times, eased",
         {Key(0, 0.0f), easedFrom, Key(400, 40.0f), Key(400, 70.0f), Key(1000, 100.0f)}},
        {"out of order", {Key(0, 0.0f), Key(600, 6.0f), Key(200, 2.0f), Key(1000, 10.0f)}},
        {"first key late", {Key(200, 1.0f), Key(800, 3.0f), Key(1000, 5.0f)}},
        {"one key", {Key(300, 5.0f)}},
        {"no keys", {}},
    };
    // Forward within keys, across them, back, to the end and back to the start.
    const float progresses[] = {0.0f,  0.05f, 0.1f,  0.15f, 0.39f, 0.4f, 0.41f, 0.2f,
                                0.95f, 1.0f,  0.15f, 0.0f,  0.5f,  0.5f, 0.8f,  0.61f};
    // Leaves key untouched when there are no keys or the time is before the first one. The caller
    // carries key from step to step, so going back before the first key expects its value but
    // still the key last entered: with the table whose first key is at 200, the drop from progress
    // 1.0 to 0.15 expects value 1 and key 2.
    const auto reference = [](const std::vector<KeyRecord>& keys, uint32_t time, int& key) {
        if (keys.empty())
            return TVec3();
        if (time < keys[0].time)
            return keys[0].value;
        size_t index = keys.size() - 1;
        // Cannot run below index 0, because the check above made sure that the first key is not
        // later than the time.
        while (keys[index].time > time)
            --index;
        key = int(index);
        const KeyRecord& from = keys[index];
        if (index + 1 == keys.size())
            return from.value;
        // The search passed over the next key because it is later than the time, and this key is
        // not, so the unsigned difference cannot wrap even when the table is out of order.
        const uint32_t span = keys[index + 1].time - from.time;
        const float f = span == 0 ? 0.0f : float(time - from.time) / float(span);
        // An acceleration of 0 means a straight segment, whatever the initial velocity says.
        if (from.acceleration == 0.0f)
            return from.value + (keys[index + 1].value - from.value) * f;
        const float along = (from.acceleration * f * 0.5f + from.initialVelocity) * f;
        return from.value + from.direction * (along / from.distance);
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        auto animation = Build(table.keys, Held());
        int key = -1;
        // Repeats the update that the constructor ran at time 0, so key starts out as the
        // animation's own current key does.
        reference(table.keys, 0, key);
        for (size_t step = 0; step < std::size(progresses); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step << " at " << progresses[step]);
            At(*animation, progresses[step]);
            // Scaled by the animation's duration, not the timeline's: the table with one key lasts
            // 300 ms, so progress 0.5 means 150 ms there and the key is reached only at 1.0. The
            // conversion drops the fraction.
            const uint32_t time =
                uint32_t(animation->GetSequencer()->GetProgress() * double(animation->GetDuration()));
            const TVec3 expected = reference(table.keys, time, key);
            EXPECT_NEAR(animation->GetValue().x, expected.x, 1e-4f);
            EXPECT_EQ(animation->GetCurrentKey(), key);
        }
    }
}

TEST_F(KeyedAnimationTest, AnAnimationNotInUseNeitherMovesNorAdvancesItsTimeline)
{
    // Running, so that an update which still advanced the sequencer would show in its time.
    std::shared_ptr<Sequencer> running = CreateBasicSequencer(1000, true, false);
    auto animation = Build({Key(0, 0.0f), Key(1000, 10.0f)}, running);
    Step(10);
    animation->Update(false);
    const float value = animation->GetValue().x;
    const uint32_t time = running->GetCurrentTime();
    animation->SetUsed(false);
    // Frames keep passing while the animation is unused. Both comparisons are exact because an
    // unused animation must not touch its value or its timeline at all.
    for (int i = 0; i < 10; ++i) {
        Step();
        animation->Update(false);
    }
    EXPECT_EQ(animation->GetValue().x, value);
    EXPECT_EQ(running->GetCurrentTime(), time);
}

TEST_F(KeyedAnimationTest, SeekingToAKeyFindsTheFirstOfItsNameAndRefusesUnknownNames)
{
    auto animation =
        Build({Key(0, 0.0f), Key(250, 1.0f, "twice"), Key(750, 2.0f, "twice"), Key(1000, 3.0f)}, Held());
    animation->SeekToKey("twice");
    EXPECT_EQ(animation->GetSequencer()->GetCurrentTime(), 250u);

    animation->SeekToKey("nowhere");
    EXPECT_EQ(animation->GetSequencer()->GetCurrentTime(), 250u);
    EXPECT_EQ(LogCount("WARNING (#ANIMATION): Can not find key named as nowhere"), 1);

    // All keys at 0: the animation lasts 0 ms and there is only its start.
    auto instant = Build({Key(0, 0.0f, "here")}, Held(400));
    // Puts the 400 ms timeline at 200, so that the 0 below can only come from seeking to the key.
    // The key's time over the duration would be 0 / 0 here.
    instant->GetSequencer()->Seek(0.5f);
    instant->SeekToKey("here");
    EXPECT_EQ(instant->GetSequencer()->GetCurrentTime(), 0u);
}

TEST_F(KeyedAnimationTest, ActionsAndSideEffectsAreToldApart)
{
    // Everything that counts as an action is a side effect too, but not the other way round:
    // sounds, particles and switching animations on or off are side effects only.
    const struct
    {
        const char* name;
        std::function<void(KeyRecord&)> fill;
        bool actions;
        bool sideEffects;
    } cases[] = {
        {"plain", [](KeyRecord&) {}, false, false},
        {"sound", [](KeyRecord& k) { k.sound = "click"; }, false, true},
        {"particles", [](KeyRecord& k) { k.particleEffect = std::make_shared<test::RecordingEffect>(100); },
         false, true},
        {"use", [](KeyRecord& k) { k.useList = {"a"}; }, false, true},
        {"unuse", [](KeyRecord& k) { k.unuseList = {"a"}; }, false, true},
        {"pause", [](KeyRecord& k) { k.pauseList = {"a"}; }, true, true},
        {"resume", [](KeyRecord& k) { k.resumeList = {"a"}; }, true, true},
        {"play", [](KeyRecord& k) { k.playList = {"a"}; }, true, true},
        {"run", [](KeyRecord& k) { k.runList = {"x = 1"}; }, true, true},
        {"seek",
         [](KeyRecord& k) {
             k.seekList = {SeekAction{"a", "", 0.5f, false}};
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filled key sits at 1000 ms while the timeline stays at 0, so it is never entered and
        // none of the made-up names or Lua text is acted on.
        KeyRecord last = Key(1000, 1.0f);
        c.fill(last);
        auto animation = Build({Key(0, 0.0f), last}, Held());
        EXPECT_EQ(animation->HasActions(), c.actions);
        EXPECT_EQ(animation->HasSideEffectKeys(), c.sideEffects);
    }
}

TEST_F(KeyedAnimationTest, KindNamesAreExactAndAnUnknownOneIsFatal)
{
    const struct
    {
        const char* name;
        AnimationKind kind;
    } cases[] = {{"animation", kAnimationFrames},  {"animation_extended", kAnimationFramesExtended},
                 {"position", kAnimationPosition}, {"rotation", kAnimationRotation},
                 {"scale", kAnimationScale},       {"transparency", kAnimationTransparency},
                 {"tint", kAnimationTint},         {"texture", kAnimationTexture}};
    for (const auto& c : cases)
        EXPECT_EQ(AnimationKindFromName(c.name), c.kind) << c.name;
    // "Position" differs from a known name only in its capital, and "sound" is something a key has
    // but not a kind.
    for (const char* wrong : {"Position", "sound", ""}) {
        try {
            AnimationKindFromName(wrong);
            // Reached only if the call returns, since the fatal error arrives here as an
            // exception.
            ADD_FAILURE() << wrong;
        } catch (const test::FatalErrorRaised& raised) {
            EXPECT_EQ(raised.message, std::string("Unknown animation ") + wrong);
        }
    }
}

TEST_F(KeyedAnimationTest, KeyActionsDriveRegisteredAnimationsSkipOthersAndSurviveALuaError)
{
    auto make = [&](const char* name, bool stopped) {
        auto target = std::make_shared<KeyedAnimation>(nullptr, 0, CreateBasicSequencer(1000, true, stopped));
        // Named before it is registered, since the manager finds the targets of key actions by
        // name.
        target->SetName(name);
        Manager().RegisterAnimation(target);
        return target;
    };
    auto paused = make("paused", false);
    auto resumed = make("resumed", true);
    auto played = make("played", true);
    auto unused = make("unused", false);
    auto seeked = make("seeked", true);
    Step(5);
    // Moves the target to 500 ms first, so that finding it at 0 later proves a restart and not
    // just a resume.
    played->GetSequencer()->Seek(0.5f);

    KeyRecord act = Key(500, 1.0f);
    // No animation called "ghost" is registered. It stands after the real target here and before
    // it in the resume list, so an unknown name must neither undo nor cut short the rest of a
    // list.
    act.pauseList = {"paused", "ghost"};
    act.resumeList = {"ghost", "resumed"};
    act.playList = {"played"};
    act.unuseList = {"unused"};
    // The failing text comes first, so the second one shows that the remaining actions still run
    // after an error.
    act.runList = {"error('broken action')", "afterError = true"};
    // The target has no keys, so 0.25 applies to its 1000 ms timeline and lands on 250.
    act.seekList = {SeekAction{"seeked", "", 0.25f, false}, SeekAction{"ghost", "k", 0.0f, true}};
    auto animation = Build({Key(0, 0.0f), act, Key(1000, 2.0f)}, Held());
    At(*animation, 0.5f);

    EXPECT_TRUE(paused->GetSequencer()->IsStopped());
    EXPECT_FALSE(resumed->GetSequencer()->IsStopped());
    EXPECT_FALSE(played->GetSequencer()->IsStopped());
    EXPECT_EQ(played->GetSequencer()->GetCurrentTime(), 0u) << "restarted";
    EXPECT_FALSE(unused->IsUsed());
    EXPECT_EQ(seeked->GetSequencer()->GetCurrentTime(), 250u);
    EXPECT_EQ(LuaString("afterError"), "true") << "the update goes on after a failed Lua action";
    EXPECT_EQ(LogCount("WARNING (#ANIMATION): The key action error('broken action') failed"), 1);
}

TEST_F(KeyedAnimationTest, WithoutAManagerKeyActionsDoNothing)
{
    DestroyAnimationManager();
    // At time 0 the key is entered inside the constructor, so the missing manager is met there
    // already. The key still becomes current, but even its Lua text is not run.
    KeyRecord act = Key(0, 1.0f);
    act.playList = {"anything"};
    act.runList = {"ranWithoutManager = true"};
    auto animation = Build({act}, Held());
    EXPECT_EQ(animation->GetCurrentKey(), 0);
    EXPECT_EQ(LuaString("ranWithoutManager"), "nil");
}

TEST_F(KeyedAnimationTest, ALoopingAnimationRestartsItsKeysEffectInsteadOfListingItAgain)
{
    EffectList effects;
    KeyRecord burst = Key(0, 0.0f);
    auto effect = std::make_shared<test::RecordingEffect>(100);
    burst.particleEffect = effect;
    std::vector<KeyRecord> keys = {burst, Key(50, 1.0f), Key(100, 2.0f)};
    // Loops every 100 ms, which matches the last key's time, so each new round passes into key 0
    // again and sets off its effect.
    auto animation =
        std::make_shared<KeyedAnimation>(keys.data(), keys.size(), CreateBasicSequencer(100, false, false));
    // The constructor entered key 0 before there was a list, so the effect can be listed only once
    // a later round comes back to that key.
    animation->SetEffectList(&effects);
    for (int frame = 0; frame < 200; ++frame) {
        Step();
        animation->Update(false);
        effects.Update();
    }
    // Makes sure that key 0 really was entered many times; otherwise a count of one effect would
    // prove nothing.
    EXPECT_GT(animation->GetSequencer()->GetLoopCount(), 10u);
    EXPECT_EQ(effects.GetCount(), 1u);
    EXPECT_TRUE(effects.Contains(effect.get()));
}

} // namespace
} // namespace zandor_interactive
