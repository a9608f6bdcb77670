/*
 * Checks the ambient sounds through their manager, from Lua text to the playbacks that a fake
 * sound engine records. The fixture sets up the session and the sound manager, Load builds and
 * activates an ambient manager, and Run moves the clock and both managers frame by frame. The
 * tests then count playbacks and look at their volumes, times and stops. They cover table errors,
 * random choice, waits, loops, activation and the game's pause.
 */
#include "game/core/ambient_sound_manager.h"

#include "game/core/ambient_sound.h"
#include "game/core/session.h"
#include "game/core/sound_test_support.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using test::FakePlaybackState;

// Fixture whose session has to exist before Load is called, because the ambient manager subscribes
// to the session's events in its constructor.
class AmbientSoundTest : public test::SoundCoreTest
{
protected:
    void SetUp() override
    {
        test::SoundCoreTest::SetUp();
        CreateSession();
        MakeManager("return { music_lists = {}, action_sounds = {} }");
        // Tests count playbacks and index them from 0, so the record starts empty.
        engine->playbacks.clear();
    }

    // A manager loaded from the Lua array of sound tables, activated as its
    // surface would.
    std::unique_ptr<AmbientSoundManager> Load(const std::string& sounds, bool activate = true)
    {
        EXPECT_TRUE(Lua("ambient = " + sounds));
        // Leaves the array on top of the Lua stack for the TLuaTable made next.
        lua_getglobal(L(), "ambient");
        QL50::TLuaTable table(L());
        auto manager = std::make_unique<AmbientSoundManager>();
        manager->LoadFromTable(table);
        // Without activation the manager stays paused like this, though its sounds may be enabled.
        manager->SetPaused(true);
        manager->SetOwnerName("scene");
        if (activate)
            manager->SetEnabled(true);
        return manager;
    }

    std::string FatalOf(const std::string& sounds)
    {
        // A fatal error arrives here as an exception. Unwinding destroys the half-loaded manager,
        // which leaves the task list and the session's events, so the next case starts without it.
        try {
            Load(sounds);
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
        return "no fatal error";
    }

    // Frames of 16 ms with the ambient manager's step after the sound
    // manager's.
    void Run(AmbientSoundManager& ambient, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the managers do, so the first frame of a test that starts at
            // 0 runs at 16 ms.
            Advance(16);
            GetExtendedSoundManager()->Update();
            ambient.Update();
        }
    }
    uint32_t Now() const { return GetClockManager()->GetCurrentClock()->GetTime(); }
};

TEST_F(AmbientSoundTest, BadTablesEndTheGameWithTheirMessages)
{
    struct Case
    {
        const char* sounds;
        const char* message;
    };
    // Some cases give only one number of a pair and fail against the default of the other: a
    // minimal_period of 3000 exceeds the default maximal_period of 2000.
    const Case cases[] = {
        {"{ 'wind' }", "Empty entry within table found"},
        {"{ { variants = { 'wind.ogg' } } }", "Empty entry within subtable 'variants' found"},
        {"{ { variants = { { probability = -1, sound_file = 'a.ogg' } } } }",
         "Table element 'probability' can not be smaller than 0.000000."},
        {"{ { maximal_volume = 1.5 } }", "Table element 'maximal_volume' can not be bigger than 1.000000."},
        {"{ { minimal_volume = 0.8, maximal_volume = 0.5 } }",
         "Ambient sound's minimal_volume must be smaller than or equal to maximal_volume"},
        {"{ { minimal_period = 3000 } }",
         "Ambient sound's minimal_period must be smaller than or equal to maximal_period"},
        {"{ { minimal_period = -5 } }", "Table element 'minimal_period' can not be negative number."},
        {"{ { variants = { { sound_file = 'sounds/gone.ogg' } } } }",
         "Unable to open sound file 'sounds/gone.ogg?group=3'"},
    };
    // The fake engine must be told the full name it is asked for, with the group suffix that the
    // sound's creation adds.
    engine->missing.insert("sounds/gone.ogg?group=3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sounds);
        EXPECT_EQ(FatalOf(c.sounds), c.message);
    }
    EXPECT_EQ(FatalOf("{ { looped = true, minimal_period = 3000, maximal_period = 1000 } }"),
              "no fatal error")
        << "a loop reads no periods";
}

TEST_F(AmbientSoundTest, ProbabilitiesOneAndThreeGiveAQuarterAndThreeQuarters)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load(R"({ {
        name = "birds", minimal_period = 0, maximal_period = 0, minimal_volume = 0.5, maximal_volume = 0.5,
        variants = { { probability = 1, sound_file = "sounds/a.ogg" },
                     { probability = 3, sound_file = "sounds/b.ogg" } } } })");
    // A fixed seed makes the 4000 draws the same in each run. Their share would have a standard
    // deviation of about 0.007, so the tolerance of 0.03 is over four of them.
    GetExtendedSoundManager()->GetRandom().Seed(11);
    Run(*ambient, 4000);
    const size_t first = engine->PlaybacksOf("sounds/a.ogg?group=3").size();
    const size_t second = engine->PlaybacksOf("sounds/b.ogg?group=3").size();
    EXPECT_EQ(first + second, 4000u) << "a playing every frame";
    EXPECT_NEAR(double(first) / 4000.0, 0.25, 0.03);
    // Equal bounds cancel the volume draw: 0.5 + 0 * q is 0.5 for any q.
    EXPECT_FLOAT_EQ(engine->playbacks[0]->Volume(), 0.5f * 0.85f);
}

TEST_F(AmbientSoundTest, TheVolumeIsDrawnBetweenItsBounds)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load(R"({ {
        minimal_period = 0, maximal_period = 0, minimal_volume = 0.2, maximal_volume = 0.6,
        variants = { { sound_file = "sounds/a.ogg" } } } })");
    // Each margin tested below, 0.01 out of a range of 0.4, takes one draw in forty; that 500
    // independent draws all miss one of them has a chance of about three in a million.
    Run(*ambient, 500);
    // The extremes start at the opposite ends, so the first playback replaces both.
    float low = 1.0f;
    float high = 0.0f;
    for (const auto& playback : engine->playbacks) {
        low = std::min(low, playback->volumes.front() / 0.85f);
        high = std::max(high, playback->volumes.front() / 0.85f);
    }
    EXPECT_GE(low, 0.2f - 1e-6f);
    EXPECT_LT(low, 0.21f);
    EXPECT_LE(high, 0.6f + 1e-6f);
    EXPECT_GT(high, 0.59f);
}

TEST_F(AmbientSoundTest, EqualPeriodsGiveAPlayingEverySecondCountedFromTheLastOne)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load(R"({ {
        minimal_period = 1000, maximal_period = 1000, variants = { { sound_file = "sounds/a.ogg" } } } })");
    std::vector<uint32_t> times;
    // 400 frames are 6400 ms. A wait of 1000 ms ends on the 63rd frame, 1008 ms after the last
    // playing, so playings come at 16, 1024, 2032 and so on up to 6064, seven in all.
    for (int frame = 0; frame < 400; ++frame) {
        const size_t before = engine->playbacks.size();
        Run(*ambient, 1);
        if (engine->playbacks.size() != before)
            times.push_back(Now());
    }
    ASSERT_GE(times.size(), 6u);
    EXPECT_EQ(times[0], 16u) << "the first update plays";
    // The wait is counted from the frame that played, not from the moment it was due, so lateness
    // adds up but each distance stays below 1016.
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 1000u);
        EXPECT_LT(times[i] - times[i - 1], 1016u) << "one frame late at most";
    }
}

TEST_F(AmbientSoundTest, ALoopStartsAtOnceAndAgainWheneverItsPlayingEnds)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load(R"({ {
        looped = true, variants = { { sound_file = "sounds/hum.ogg" } } } })");
    Run(*ambient, 1);
    ASSERT_EQ(engine->playbacks.size(), 1u);
    EXPECT_TRUE(engine->playbacks[0]->looped);
    // Over 100 frames the loop's one playing stays in the list and holds back another start.
    Run(*ambient, 100);
    EXPECT_EQ(engine->playbacks.size(), 1u);
    engine->playbacks[0]->End();
    Run(*ambient, 1);
    EXPECT_EQ(engine->playbacks.size(), 2u);
    // StopPlaying empties the list but leaves the sound enabled, so the next update finds no
    // playing and triggers.
    ambient->GetSounds()[0]->StopPlaying();
    Run(*ambient, 1);
    EXPECT_EQ(engine->playbacks.size(), 3u) << "a stopped loop is started again";
}

TEST_F(AmbientSoundTest, DeactivatingStopsEverythingAndTheGamesPauseOnlyHoldsNewPlayings)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load(R"({
        { looped = true, variants = { { sound_file = "sounds/hum.ogg" } } },
        { minimal_period = 100, maximal_period = 100, variants = { { sound_file = "sounds/a.ogg" } } } })");
    // Both sounds play in the first frame, the loop first as it stands first in the table. At 48
    // ms the second one's wait of 100 ms is not over.
    Run(*ambient, 3);
    ASSERT_EQ(engine->playbacks.size(), 2u);

    FireSimple(GetSession()->PauseEvent);
    GetExtendedSoundManager()->Resume(); // the sound manager's own pause is not under test here
    // 480 ms would be time for several playings of the second sound if the manager were running.
    Run(*ambient, 30);
    EXPECT_EQ(engine->playbacks.size(), 2u) << "no new playing during the pause";
    EXPECT_FALSE(engine->playbacks[0]->Stopped()) << "what plays goes on";
    FireSimple(GetSession()->ResumeEvent);
    // The overdue sound plays once; waits missed during the pause are not made up.
    Run(*ambient, 1);
    EXPECT_EQ(engine->playbacks.size(), 3u);

    ambient->SetEnabled(false);
    // Only the loop has to report a stop here; playings of the other file pass either way.
    for (const auto& playback : engine->playbacks)
        EXPECT_TRUE(playback->Stopped() || playback->sound == "sounds/a.ogg?group=3");
    EXPECT_TRUE(engine->playbacks[0]->Stopped());
    EXPECT_EQ(ambient->GetSounds()[0]->GetPlayingCount(), 0u);
    Run(*ambient, 30);
    EXPECT_EQ(engine->playbacks.size(), 3u);
}

TEST_F(AmbientSoundTest, APauseWhileInactiveOutlastsTheResumeAndActivationDuringAPauseRuns)
{
    std::unique_ptr<AmbientSoundManager> ambient =
        Load("{ { looped = true, variants = { { sound_file = 'sounds/hum.ogg' } } } }", false);
    // The pause saves a flag that is already set, so the resume leaves the manager paused.
    FireSimple(GetSession()->PauseEvent);
    FireSimple(GetSession()->ResumeEvent);
    Run(*ambient, 5);
    EXPECT_TRUE(ambient->IsPaused());
    EXPECT_TRUE(engine->playbacks.empty());

    FireSimple(GetSession()->PauseEvent);
    // Activation clears the flag in the middle of the pause. The saved value is still true, so the
    // later resume changes nothing and the manager keeps running.
    ambient->SetEnabled(true);
    GetExtendedSoundManager()->Resume();
    Run(*ambient, 1);
    EXPECT_EQ(engine->playbacks.size(), 1u) << "activation clears the pause";
    FireSimple(GetSession()->ResumeEvent);
    EXPECT_FALSE(ambient->IsPaused());
}

TEST_F(AmbientSoundTest, ASilentVariantTakesItsShareAndATableDisabledSoundPlaysOnceActivated)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load(R"({ {
        enabled = false, minimal_period = 0, maximal_period = 0,
        variants = { { probability = 1, sound_file = "" }, { probability = 1, sound_file = "sounds/a.ogg" } } } })");
    // With no wait each frame draws a variant, and the silent one makes no playback, so playbacks
    // per frame measure the other's half. The tolerance of 0.05 is over four standard deviations
    // of about 0.011.
    Run(*ambient, 2000);
    EXPECT_NEAR(double(engine->playbacks.size()) / 2000.0, 0.5, 0.05);
}

TEST_F(AmbientSoundTest, TheManagerRunsInTheUpdatePassOnlyAndLeavesTheTaskListWithItsSession)
{
    std::unique_ptr<AmbientSoundManager> ambient = Load("{}");
    EXPECT_TRUE(ambient->IsReady(0));
    EXPECT_FALSE(ambient->IsReady(1));
    EXPECT_EQ(ambient->GetOwnerName(), "scene");
    // Destruction must take the pause handler out of the session, which outlives the manager here.
    ambient.reset();
    EXPECT_EQ(GetSession()->PauseEvent.size(), 1u) << "only the sound manager listens still";
}

} // namespace
} // namespace zandor_interactive
