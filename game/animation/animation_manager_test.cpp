/*
 * Tests the animation manager from outside: how it files and finds named animations, what it does
 * with ones nobody else holds, and how saved states are written, restored and stored on disk. Most
 * tests register a 1000 ms animation without keys, so a progress can be read back as a time, 0.3
 * as 300 ms. A saved state takes effect when an animation of its name is registered, so the order
 * of recording and registering decides what a test sees. The store's file is built and compared as
 * raw bytes, which holds its format still.
 */
#include "game/animation/animation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace zandor_interactive {
namespace {

using namespace QL50;
using SavedState = AnimationManager::SavedState;

class AnimationManagerTest : public test::AnimationTest
{
protected:
    // A registered 1000 ms animation without keys, held by the test too.
    std::shared_ptr<KeyedAnimation> Register(const char* name, bool stopped = true, bool keepState = false)
    {
        // With no keys there is no value to work out, so these tests look at the timeline alone:
        // its time and whether it is stopped.
        auto animation =
            std::make_shared<KeyedAnimation>(nullptr, 0, CreateBasicSequencer(1000, true, stopped));
        // The name has to be set before registering, because the manager files the animation and
        // looks up its saved state under that name.
        animation->SetName(name);
        animation->SetKeepState(keepState);
        Manager().RegisterAnimation(animation);
        return animation;
    }

    std::string StoreFile() const { return m_userDir + "/default_3.dat"; }
    std::string ReadStoreFile() const
    {
        // Binary mode keeps the bytes as they are on platforms that translate line ends. A file
        // that can not be opened reads as an empty string.
        std::ifstream in(StoreFile(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteStoreFile(const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a following reload opens the file. Opening it this way drops the earlier content.
        std::ofstream(StoreFile(), std::ios::binary) << bytes;
    }

    static void Put32(std::string& bytes, uint32_t value)
    {
        // Lowest byte first, whatever the byte order of the machine: the value 2 becomes 02 00 00
        // 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xff));
    }
    // The file of the records, as the store writes it.
    static std::string StatesFile(const std::vector<std::tuple<std::string, bool, float>>& records)
    {
        // The layout is a record count, then for each record the length of its name, the name, a
        // zero byte, one byte for stopped and four for the progress. One record named "a" takes 4
        // + 4 + 2 + 1 + 4 = 15 bytes.
        std::string bytes;
        Put32(bytes, uint32_t(records.size()));
        for (const auto& [name, stopped, progress] : records) {
            // The length counts the closing zero too, so "a" is written with a length of 2.
            Put32(bytes, uint32_t(name.size() + 1));
            bytes += name;
            bytes.push_back('\0');
            bytes.push_back(stopped ? 1 : 0);
            uint32_t bits;
            // Copying the bytes is the defined way to get at a float's bits; reading it through a
            // pointer to an integer type would break the aliasing rules.
            std::memcpy(&bits, &progress, 4);
            Put32(bytes, bits);
        }
        return bytes;
    }

    bool State(const char* name, SavedState& out) { return Manager().GetSavedState(name, out); }
};

TEST_F(AnimationManagerTest, NamedAnimationsAreFiledReplacedAndLookedUp)
{
    // The record says stopped while the animation below is registered running, so applying it by
    // mistake would show in the run state.
    Manager().SetSavedState("undefined", true, 0.5f);
    auto undefined = Register("undefined", false);
    auto unnamed = Register("", false);
    EXPECT_EQ(Manager().GetRegisteredCount(), 0u);
    EXPECT_FALSE(undefined->GetSequencer()->IsStopped()) << "no saved state is applied to it";

    auto first = Register("door");
    auto second = Register("door");
    EXPECT_EQ(Manager().GetAnimation("door", false), second);
    EXPECT_EQ(first.use_count(), 1) << "the registry let the first go";

    // The second argument tells whether the name may be missing: true gives null quietly, false
    // ends in a fatal error, which the test support turns into an exception.
    EXPECT_EQ(Manager().GetAnimation("nothing", true), nullptr);
    EXPECT_EQ(ReadLog().find("nothing"), std::string::npos) << "a lookup that may miss logs nothing";
    try {
        Manager().GetAnimation("nothing", false);
        ADD_FAILURE() << "no fatal error";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message, "Can not locate animation with name nothing");
    }
}

TEST_F(AnimationManagerTest, AnAnimationOnlyTheRegistryHoldsIsStaleItsStateIsKeptForTheNextOfItsName)
{
    auto gone = Register("gone", false);
    // A place and run state unlike those of a fresh running animation, so the record checked below
    // can only come from this one.
    gone->GetSequencer()->Seek(0.3f);
    gone->GetSequencer()->Pause();
    gone.reset();
    auto kept = Register("kept");
    auto purged = Register("purged");
    purged.reset();

    // It is the lookup that finds the registry to be the last holder: it records the state, drops
    // the entry and answers null. The count goes from 3 to 2, as "purged" has not been looked up.
    EXPECT_EQ(Manager().GetAnimation("gone", true), nullptr);
    SavedState state;
    ASSERT_TRUE(State("gone", state)) << "recorded although it keeps no state";
    EXPECT_EQ(state, SavedState(true, 0.3f));
    EXPECT_EQ(Manager().GetRegisteredCount(), 2u);

    // "kept" survives because the test still holds its pointer.
    Manager().PurgeUnusedAnimations();
    EXPECT_EQ(Manager().GetRegisteredCount(), 1u);
    EXPECT_FALSE(State("purged", state)) << "a purge records nothing";

    // Registered running at 0, then overruled by the record of its predecessor: stopped at 0.3,
    // which is 300 of 1000 ms.
    auto again = Register("gone", false);
    EXPECT_TRUE(again->GetSequencer()->IsStopped());
    EXPECT_EQ(again->GetSequencer()->GetCurrentTime(), 300u);
}

// The middle of the timeline is the shown place, with showing before it and hiding after it. A
// call made in the wrong half mirrors the progress p to 1 - p and plays on from there: showing at
// 0.8 continues from 200 ms, hiding at 0.25 from 750 ms.
TEST_F(AnimationManagerTest, HalfAnimationsShowAndHideFromWhereTheyStand)
{
    enum Op
    {
        kShow,
        kHide,
        kVisible
    };
    // Show and hide answer true when nothing is left to play. Hiding at 0 mirrors to the end, 1000
    // ms, and stays stopped there. Visible asks for a stopped timeline at or past the middle, so
    // 600 passes, while 400 and a running 500 do not.
    const struct
    {
        const char* name;
        Op op;
        bool stopped;
        float progress;
        bool result;
        uint32_t time; // after the call
        bool stoppedAfter;
    } cases[] = {
        {"show when shown", kShow, true, 0.5f, true, 500, true},
        {"show when nearly hidden", kShow, true, 0.05f, false, 50, false},
        {"show from the second half", kShow, true, 0.8f, false, 200, false},
        {"hide when shown", kHide, true, 0.5f, false, 500, false},
        {"hide from the first half", kHide, true, 0.25f, false, 750, false},
        {"hide when hidden", kHide, true, 0.0f, true, 1000, true},
        {"running at the middle", kVisible, false, 0.5f, false, 500, false},
        {"stopped at the middle", kVisible, true, 0.5f, true, 500, true},
        {"stopped at 400", kVisible, true, 0.4f, false, 400, true},
        {"stopped at 600", kVisible, true, 0.6f, true, 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round registers a new animation under the same name, which takes the place of the
        // one before, and then seeks it to the case's start.
        auto half = Register("half", c.stopped);
        half->GetSequencer()->Seek(c.progress);
        bool result = false;
        if (c.op == kShow)
            result = Manager().PatternHalfAnimShow("half");
        else if (c.op == kHide)
            result = Manager().PatternHalfAnimHide("half");
        else
            result = Manager().PatternHalfAnimVisible("half");
        EXPECT_EQ(result, c.result);
        // One millisecond of slack, because 1 - 0.8 in floats comes out just below 0.2 and may be
        // cut to 199 ms.
        EXPECT_NEAR(double(half->GetSequencer()->GetCurrentTime()), double(c.time), 1.0);
        EXPECT_EQ(half->GetSequencer()->IsStopped(), c.stoppedAfter);
    }
}

TEST_F(AnimationManagerTest, HalfAnimationsThatDoNotExistWarnAndAnswerAsIfDone)
{
    // Answering true lets a caller that waits for the show or hide to be done go on, although
    // there is nothing to play.
    EXPECT_TRUE(Manager().PatternHalfAnimShow("absent"));
    EXPECT_TRUE(Manager().PatternHalfAnimHide("absent"));
    EXPECT_FALSE(Manager().PatternHalfAnimVisible("absent"));
    EXPECT_EQ(LogCount("WARNING (#ANIMATION): Can not perform PatternHalfAnimShow because animation 'absent' "
                       "does not exists"),
              1);
    EXPECT_EQ(LogCount("WARNING (#ANIMATION): Can not perform PatternHalfAnimHide because animation 'absent' "
                       "does not exists"),
              1);
    EXPECT_EQ(LogCount("WARNING (#ANIMATION): Can not perform PatternHalfAnimVisible because animation "
                       "'absent' does not exists. Returning false as visible state"),
              1);
}

TEST_F(AnimationManagerTest, CommandsWriteTheStateAnAnimationRegisteredLaterTakes)
{
    // No animation of these names is registered, so a command can only change the record. Resume
    // and pause keep a recorded progress of 0.4 and take 0 without a record; the rewinding ones go
    // to 0 and "forwardandpause" to 1. Command names are case sensitive: "Pause" is not taken as
    // "pause" and leaves a running state at 0.
    const struct
    {
        const char* command;
        bool withRecord; // a record (stopped, 0.4) of the opposite run state first
        SavedState state;
    } cases[] = {
        {"resume", false, {false, 0.0f}},        {"resume", true, {false, 0.4f}},
        {"pause", false, {true, 0.0f}},          {"pause", true, {true, 0.4f}},
        {"rewind", true, {false, 0.0f}},         {"rewindandpause", true, {true, 0.0f}},
        {"restart", true, {false, 0.0f}},        {"forwardandpause", false, {true, 1.0f}},
        {"forwardandpause", true, {true, 1.0f}}, {"Pause", true, {false, 0.0f}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.withRecord ? " over a record" : ""));
        // A new name for each case keeps the record of one from reaching the next.
        const str name = StrPrintf("animation%d", n++);
        if (c.withRecord)
            Manager().SetSavedState(name, c.command != std::string("resume"), 0.4f);
        Manager().ApplyCommand(name, c.command);
        SavedState state;
        ASSERT_TRUE(Manager().GetSavedState(name, state));
        EXPECT_EQ(state, c.state);
    }

    // Both are registered running afterwards, so being stopped can only come from the records the
    // commands left.
    Manager().ApplyCommand("paused", "pause");
    Manager().ApplyCommand("forward", "forwardandpause");
    auto paused = Register("paused", false);
    auto forward = Register("forward", false);
    EXPECT_TRUE(paused->GetSequencer()->IsStopped());
    EXPECT_EQ(paused->GetSequencer()->GetCurrentTime(), 0u);
    EXPECT_TRUE(forward->GetSequencer()->IsStopped());
    EXPECT_EQ(forward->GetSequencer()->GetCurrentTime(), 1000u) << "held at its end";
}

TEST_F(AnimationManagerTest, AnAnimationRestoredStoppedShowsItsSavedPlaceAtOnceWithoutItsKeysActions)
{
    // The value climbs evenly from 0 to 100 over 1000 ms, so progress 0.75 must read 75. The key
    // at 500 lies on the way there and carries an action, which a restore has to pass without
    // running it.
    std::vector<KeyRecord> keys = {test::Key(0, 0.0f), test::Key(500, 50.0f, "middle"),
                                   test::Key(1000, 100.0f)};
    keys[1].runList = {"passedMiddle = true"};
    Manager().SetSavedState("held", true, 0.75f);
    Manager().SetSavedState("running", false, 0.75f);
    auto held = std::make_shared<KeyedAnimation>(keys.data(), keys.size(), 1000, "held", nullptr, true,
                                                 CreateBasicSequencer(1000, true, false));
    auto running = std::make_shared<KeyedAnimation>(keys.data(), keys.size(), 1000, "running", nullptr, true,
                                                    CreateBasicSequencer(1000, true, false));
    // Listening starts after construction, which enters a key itself, and before registration, so
    // what the listener hears comes from the restore or later.
    test::KeyListener listener;
    listener.Listen(*held);
    Manager().RegisterAnimation(held);
    Manager().RegisterAnimation(running);
    EXPECT_FLOAT_EQ(held->GetValue().x, 75.0f) << "at its saved place before any frame";
    EXPECT_TRUE(listener.keys.empty());
    EXPECT_EQ(running->GetValue().x, 0.0f) << "a running one moves there with its next update";
    // The first update after a restore could still take the key at 500 for newly reached, so a
    // frame is run and the checks are repeated.
    Step();
    held->Update(false);
    EXPECT_FLOAT_EQ(held->GetValue().x, 75.0f);
    EXPECT_TRUE(listener.keys.empty()) << "the key it was restored past is not entered";
}

TEST_F(AnimationManagerTest, ScriptActionsAnswerWhetherTheyRan)
{
    EXPECT_TRUE(Manager().RunScriptAction("ranAction = 1"));
    EXPECT_EQ(LuaString("ranAction"), "1");
    const int top = lua_gettop(L());
    // The two ways to fail: an error raised while the code runs, and text that does not compile.
    // Lua pushes a message for either, and one left behind would make the stack grow with each
    // failed action.
    EXPECT_FALSE(Manager().RunScriptAction("error('no')"));
    EXPECT_FALSE(Manager().RunScriptAction("((("));
    EXPECT_EQ(lua_gettop(L()), top) << "a failed action leaves nothing on the stack";
    EXPECT_EQ(LogCount("WARNING (#ANIMATION): The key action"), 2);
}

TEST_F(AnimationManagerTest, AStateIsSavedInTheStoresOwnByteForm)
{
    Manager().SetSavedState("a", true, 0.5f);
    ASSERT_TRUE(Manager().GetStore().SaveIfDirty());
    // The explicit length is needed because the bytes contain zeros: without it the string would
    // end after the first byte. Written out by hand, this also checks the layout that StatesFile
    // assumes.
    const std::string golden("\x01\x00\x00\x00\x02\x00\x00\x00\x61\x00\x01\x00\x00\x00\x3F", 15);
    EXPECT_EQ(ReadStoreFile(), golden);
}

TEST_F(AnimationManagerTest, ALoadRewindsEveryAnimationAndRestoresOnlyThoseThatKeepTheirState)
{
    // The three differ in what a load needs: "keep" has the flag and a record, "plain" a record
    // but no flag, "unrecorded" the flag but no record.
    auto keep = Register("keep", true, true);
    auto plain = Register("plain", false, false);
    auto unrecorded = Register("unrecorded", true, true);
    // Moved off both 0 and the recorded places, so that a rewind and a restore can each be told
    // from no change.
    for (auto* animation : {&keep, &plain, &unrecorded})
        (*animation)->GetSequencer()->Seek(0.7f);
    WriteStoreFile(StatesFile({{"keep", true, 0.5f}, {"plain", true, 0.25f}}));

    Manager().GetStore().Reload();
    EXPECT_TRUE(keep->GetSequencer()->IsStopped());
    EXPECT_EQ(keep->GetSequencer()->GetCurrentTime(), 500u);
    EXPECT_FALSE(plain->GetSequencer()->IsStopped());
    EXPECT_EQ(plain->GetSequencer()->GetCurrentTime(), 0u) << "rewound, not restored";
    EXPECT_EQ(unrecorded->GetSequencer()->GetCurrentTime(), 0u);
}

TEST_F(AnimationManagerTest, DamagedOrStrangeStoreFilesLoadWhatTheyCanAndNothingIsFatal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string good = StatesFile({{"a", true, 0.5f}});
    std::string hugeCount = good;
    // The count now claims 4294967295 records in a file of 15 bytes.
    hugeCount[0] = hugeCount[1] = hugeCount[2] = hugeCount[3] = '\xff';
    // A progress off the timeline is pulled to its nearest end, 1.5 to 1 and -2 to 0, while a
    // record whose progress is not a number is dropped without a warning. Of two records with one
    // name the later wins.
    const struct
    {
        const char* name;
        std::string bytes;
        int warnings;
        std::vector<std::pair<const char*, SavedState>> records;
    } cases[] = {
        {"whole", good, 0, {{"a", {true, 0.5f}}}},
        {"cut short", good.substr(0, good.size() - 2), 1, {}},
        {"a count the file cannot hold", hugeCount, 1, {}},
        {"a repeated name", StatesFile({{"a", false, 0.25f}, {"a", true, 0.75f}}), 0, {{"a", {true, 0.75f}}}},
        {"progress off the timeline",
         StatesFile({{"high", true, 1.5f}, {"low", false, -2.0f}, {"nan", true, nan}, {"ok", true, 0.5f}}),
         0,
         {{"high", {true, 1.0f}}, {"low", {false, 0.0f}}, {"ok", {true, 0.5f}}}},
        {"empty", StatesFile({}), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStoreFile(c.bytes);
        // The log keeps the lines of earlier cases, so only the growth during this reload counts.
        const int before = LogCount("is damaged or short");
        Manager().GetStore().Reload();
        EXPECT_EQ(LogCount("is damaged or short") - before, c.warnings);
        // The size shows that a load replaces the records instead of adding to them: "cut short"
        // follows "whole" and must not find its "a" again.
        EXPECT_EQ(Manager().PeekSavedStates().size(), c.records.size());
        for (const auto& [name, expected] : c.records) {
            SavedState state;
            ASSERT_TRUE(Manager().GetSavedState(name, state)) << name;
            EXPECT_EQ(state, expected) << name;
        }
    }
}

TEST_F(AnimationManagerTest, ASurfaceSwitchRecordsOnlyTheAnimationsThatKeepTheirState)
{
    auto door = Register("door", true, true);
    door->GetSequencer()->Seek(0.25f);
    auto lamp = Register("lamp", true, false);
    lamp->GetSequencer()->Seek(0.5f);
    // Both animations are still held and both have moved, so the keep flag alone decides here,
    // unlike for a stale animation, whose state is recorded without it.
    Manager().OnSurfaceSwitch(nullptr);
    SavedState state;
    ASSERT_TRUE(State("door", state));
    EXPECT_EQ(state, SavedState(true, 0.25f));
    EXPECT_FALSE(State("lamp", state));
}

TEST_F(AnimationManagerTest, ClosingTheManagerSavesTheStatesOfItsKeepStateAnimationsForTheNextRun)
{
    auto door = Register("door", true, true);
    door->GetSequencer()->Seek(0.75f);
    auto lamp = Register("lamp", false, false);
    lamp->GetSequencer()->Seek(0.5f);
    // The manager goes while the test still holds both animations, so the states are taken from
    // live timelines.
    DestroyAnimationManager();
    EXPECT_EQ(ReadStoreFile(), StatesFile({{"door", true, 0.75f}}));

    CreateAnimationManager();
    // Registered running, so the stop and the 750 ms show that the new manager took the state the
    // old one had written.
    auto reopened = Register("door", false, true);
    EXPECT_TRUE(reopened->GetSequencer()->IsStopped());
    EXPECT_EQ(reopened->GetSequencer()->GetCurrentTime(), 750u);
}

} // namespace
} // namespace zandor_interactive
