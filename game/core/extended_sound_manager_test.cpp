/*
 * Exercises the sound manager from start-up to teardown against a fake engine that records
 * requests, volumes and playings. A test builds a manager from a Lua configuration, plays sounds
 * through C++ or script calls, steps time with Frames and then reads what was recorded. The fake
 * does not end a playing by itself: a test calls End on it, which runs the manager's callback as
 * the engine would. A frame counts 16 ms of music time, and the expected ducking and fade values
 * rest on that.
 */
#include "game/core/extended_sound_manager.h"

#include "game/core/session.h"
#include "game/core/sound_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace zandor_interactive {
namespace {

using test::FakePlaybackState;

class ExtendedSoundManagerTest : public test::SoundCoreTest
{
protected:
    // Returns the text carried by the exception that the test's exit hook throws in place of
    // ending the process. The fallback is a readable phrase, so a configuration that wrongly loads
    // shows up plainly in the failed comparison.
    std::string FatalOf(const std::string& configuration)
    {
        try {
            MakeManager(configuration);
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
        return "no fatal error";
    }
};

TEST_F(ExtendedSoundManagerTest, ABrokenConfigurationEndsTheGameNamingWhatIsWrong)
{
    struct Case
    {
        const char* name;
        std::string script;
        const char* message;
    };
    // Each fragment ends in a comma so that it can precede another field or stand last, since Lua
    // accepts a trailing comma in a table constructor.
    const std::string music = "music_lists = {}, ";
    const std::string action = "action_sounds = {}, ";
    const Case cases[] = {
        {"does not run", "error('broken')",
         "The sound configuration scripts/common_sounds.lua failed to run"},
        {"sets a global only", "sounds = { music_lists = {}, action_sounds = {} }",
         "The sound configuration scripts/common_sounds.lua returned no table"},
        {"no music lists", "return { " + action + "}",
         "The sound configuration scripts/common_sounds.lua has no table 'music_lists'"},
        {"no action sounds", "return { " + music + "}",
         "The sound configuration scripts/common_sounds.lua has no table 'action_sounds'"},
        {"a missing file", "return { " + music + "action_sounds = { a = { 'sounds/gone.ogg' } } }",
         "Unable to open sound file 'sounds/gone.ogg?group=0'"},
        {"a missing track",
         "return { music_lists = { { name = 'm', music = { 'music/gone.ogg' } } }, " + action + "}",
         "Unable to open sound file 'music/gone.ogg?group=1'"},
        {"a name in two tables",
         "return { " + music + "action_sounds = { a = { 'x.ogg' } }, reward_sounds = { a = { 'y.ogg' } } }",
         "Name 'a' used more than once for single sound database"},
        {"a package that is no table", "return { music_lists = { 'menu' }, " + action + "}",
         "Empty entry within table found"},
        {"a package without tracks", "return { music_lists = { { name = 'menu' } }, " + action + "}",
         "Music package 'menu' has no list 'music' of tracks"},
    };
    // The fake compares full names, so the group suffix has to match: action sounds are asked for
    // with group 0, music tracks with group 1. Without it the files would count as present.
    engine->missing = {"sounds/gone.ogg?group=0", "music/gone.ogg?group=1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FatalOf(c.script), c.message);
        // A fatal error throws here instead of ending the process, so a half-built manager or a
        // registered Lua function would leak into the next case.
        EXPECT_EQ(GetExtendedSoundManager(), nullptr);
        EXPECT_FALSE(IsRegisteredLuaFunction("play_from_database"));
    }
}

TEST_F(ExtendedSoundManagerTest, StartUpQueuesEveryFileSetsTheEngineVolumesAndListensToThePause)
{
    CreateSession();
    ExtendedSoundManager& manager = MakeManager();
    // The whole vector is compared, so order and duplicates count too: a file requested twice or a
    // voice-over loaded early fails here.
    const std::vector<std::string> queued = {"sounds/click.ogg?group=0", "music/menu.ogg?group=1",
                                             "music/a.ogg?group=1", "music/b.ogg?group=1",
                                             "sounds/coin.ogg?group=4"};
    EXPECT_EQ(engine->requested, queued) << "voice-overs load only when played";
    EXPECT_EQ(engine->masterVolumes, std::vector<float>{1.0f});
    for (int kind = 0; kind < kSoundVolumeTypeCount; ++kind) {
        EXPECT_EQ(engine->groupVolumes[kind], 0.85f);
        EXPECT_EQ(manager.GetKindVolume(kind), 0.85f);
    }
    EXPECT_TRUE(IsRegisteredLuaFunction("play_from_database"));
    EXPECT_EQ(GetClockManager()->GetStackDepth(), 1u) << "the music clock pushed for the creation is popped";
    EXPECT_TRUE(manager.IsReady(0));
    EXPECT_FALSE(manager.IsReady(1)) << "the draw pass does not run the sound";

    FireSimple(GetSession()->PauseEvent);
    EXPECT_TRUE(manager.IsSuspended());
    FireSimple(GetSession()->ResumeEvent);
    EXPECT_FALSE(manager.IsSuspended());

    // The manager reference must not be used after this call, so the remaining checks go through
    // Lua and the session. A handler left in PauseEvent would reach a destroyed manager at the
    // next pause.
    DestroyExtendedSoundManager();
    EXPECT_FALSE(IsRegisteredLuaFunction("play_from_database"));
    EXPECT_EQ(LuaString("play_from_database"), "nil");
    EXPECT_EQ(GetSession()->PauseEvent.size(), 0u);
}

TEST_F(ExtendedSoundManagerTest, AnUnknownNameWarnsAndANameWithoutFilesIsSilent)
{
    ExtendedSoundManager& manager = MakeManager();
    // Both plays return null, but only the unknown name is reported; a known name with no files is
    // accepted as silence. HasSound tells the two apart.
    EXPECT_EQ(manager.PlaySoundFromDatabase("nothing", 1.0f, false, 0, 0), nullptr);
    EXPECT_TRUE(Logged("WARNING (#SOUND): Unable to find sound 'nothing' within the database"));
    EXPECT_EQ(manager.PlaySoundFromDatabase("empty", 1.0f, false, 0, 0), nullptr);
    EXPECT_FALSE(Logged("'empty'"));
    EXPECT_TRUE(manager.HasSound("empty"));
    EXPECT_TRUE(manager.HasSound("coin"));
    EXPECT_FALSE(manager.HasSound("lamp"));
}

TEST_F(ExtendedSoundManagerTest, VariantsComeEquallyOftenAndASeedRepeatsTheSequence)
{
    ExtendedSoundManager& manager = MakeManager(
        "return { music_lists = {}, action_sounds = { step = { 'a.ogg', '', 'b.ogg', 'c.ogg' } } }");
    // Reseeds, plays the sound count times and returns one letter per playing. Names such as
    // a.ogg?group=0 differ in their first character, so that alone identifies the variant.
    // StopSounds ends the instances so that one run does not carry over into the next.
    auto draw = [&](uint32_t seed, int count) {
        manager.GetRandom().Seed(seed);
        engine->playbacks.clear();
        std::string sequence;
        for (int i = 0; i < count; ++i) {
            manager.PlaySoundFromDatabase("step", 1.0f, false, 0, 0);
            sequence += engine->playbacks.back()->sound[0];
        }
        manager.StopSounds();
        return sequence;
    };
    const std::string many = draw(7, 3000);
    std::map<char, int> counts;
    for (char c : many)
        ++counts[c];
    EXPECT_EQ(counts.size(), 3u) << "the empty file name is no variant";
    // With 3000 draws over three variants the standard deviation is about 26, so a margin of 100
    // is nearly four deviations wide.
    for (const auto& [variant, count] : counts)
        EXPECT_NEAR(count, 1000, 100) << variant;
    EXPECT_NE(many.find("aa"), std::string::npos) << "repeats are allowed";
    // The order in which the two arguments are evaluated does not matter, as each call seeds the
    // generator again.
    EXPECT_EQ(draw(42, 20), draw(42, 20));
}

TEST_F(ExtendedSoundManagerTest, AVoiceOverDucksTheOtherKindsToAQuarterOverThreeSecondsAndBack)
{
    ExtendedSoundManager& manager = MakeManager();
    manager.PlaySoundFromDatabase("click", 1.0f, true, 0, 0);
    // The reference stays valid when later playings are appended, because the vector holds shared
    // pointers and only those move.
    FakePlaybackState& click = *engine->playbacks.back();
    std::shared_ptr<ExtendedSoundInstance> voice = manager.PlayVoiceover("lamp");
    FakePlaybackState& spoken = *engine->playbacks.back();
    EXPECT_EQ(manager.GetVoiceCount(), 1u);

    // The duck falls from 1 to 0.25 in 3 s, a rate of 0.25 per second. After 94 frames, or 1.504
    // s, it stands at 1 - 0.376 = 0.624.
    Frames(94);
    EXPECT_NEAR(manager.GetDuck(), 1.0f - 0.25f * 1.504f, 1e-4f) << "half-way after 1.5 s of music time";
    // 187 frames make 2.992 s and a duck of 0.252. The 188th passes 3 s, where the value is held
    // at exactly 0.25 instead of overshooting to 0.248.
    Frames(93);
    EXPECT_GT(manager.GetDuck(), 0.25f);
    Frames(1);
    EXPECT_EQ(manager.GetDuck(), 0.25f);
    EXPECT_FLOAT_EQ(click.Volume(), 0.85f * 0.25f);
    EXPECT_FLOAT_EQ(spoken.Volume(), 0.85f) << "the voice-over itself is not ducked";

    // End runs the callback at once, so the count drops before another frame has passed. The duck
    // moves only with time and needs 188 frames to climb back.
    spoken.End();
    EXPECT_EQ(manager.GetVoiceCount(), 0u);
    Frames(94);
    EXPECT_LT(manager.GetDuck(), 1.0f);
    Frames(94);
    EXPECT_EQ(manager.GetDuck(), 1.0f) << "back at the same rate";
    EXPECT_FLOAT_EQ(click.Volume(), 0.85f);
}

TEST_F(ExtendedSoundManagerTest, TwoVoiceOversDuckUntilBothHaveEnded)
{
    ExtendedSoundManager& manager = MakeManager();
    std::shared_ptr<ExtendedSoundInstance> first = manager.PlayVoiceover("lamp");
    std::shared_ptr<ExtendedSoundInstance> second = manager.PlayVoiceover("lamp");
    Frames(200);
    EXPECT_EQ(manager.GetVoiceCount(), 2u);
    // One voice-over ends by the engine's report and the other by Stop; both ways must lower the
    // count, or the other sounds would stay ducked.
    engine->playbacks[0]->End();
    EXPECT_EQ(manager.GetVoiceCount(), 1u);
    Frames(30);
    EXPECT_EQ(manager.GetDuck(), 0.25f) << "one voice-over still speaks";
    second->Stop();
    EXPECT_EQ(manager.GetVoiceCount(), 0u);
    Frames(30);
    EXPECT_GT(manager.GetDuck(), 0.25f);
}

TEST_F(ExtendedSoundManagerTest, DuckingCountsMusicTimeEvenWhenTheGameClockIsCurrent)
{
    ExtendedSoundManager& manager = MakeManager();
    std::shared_ptr<ExtendedSoundInstance> voice = manager.PlayVoiceover("lamp");
    // The game clock stands for a while (the pause window), so it reads less
    // than the music clock.
    GetClockManager()->SetRunningState(2);
    // 100 frames bring the duck to 1 - 0.25 x 1.6 = 0.6, far enough from 0.25 for a jump to show.
    Frames(100);
    GetClockManager()->SetRunningState(1);
    const float before = manager.GetDuck();
    {
        // A volume change from code that runs on the game clock.
        const ClockScope game(kGameClock);
        // The refresh must measure its step in music time although the game clock is current.
        // Mixing the two clocks would give a meaningless difference; the right step is 16 ms,
        // which lowers the duck by 0.004.
        Advance(16);
        manager.RefreshSounds();
    }
    EXPECT_NEAR(manager.GetDuck(), before - 0.25f * 0.016f, 1e-5f) << "no jump to the target";
}

TEST_F(ExtendedSoundManagerTest, EachVoiceOverRerunsTheConfigurationAndLeavesNoEntry)
{
    // The counter is a Lua global, so it survives between runs of the configuration: nil at first,
    // 1 after start-up, then one more for each rerun.
    const std::string configuration =
        "runs = (runs or 0) + 1\n" + std::string(test::kSmallSoundConfiguration);
    ExtendedSoundManager& manager = MakeManager(configuration);
    EXPECT_EQ(LuaString("runs"), "1");
    std::shared_ptr<ExtendedSoundInstance> first = manager.PlayVoiceover("lamp");
    EXPECT_EQ(LuaString("runs"), "2");
    // The entry loaded for the playing must be gone again, or the next rerun would meet the name
    // lamp a second time.
    EXPECT_FALSE(manager.HasSound("lamp"));
    first->Stop();
    std::shared_ptr<ExtendedSoundInstance> second = manager.PlayVoiceover("lamp");
    EXPECT_EQ(LuaString("runs"), "3");
    EXPECT_FALSE(manager.HasSound("lamp"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(engine->PlaybacksOf("sounds/voice.ogg?group=6").size(), 2u);

    EXPECT_EQ(manager.PlayVoiceover("nobody"), nullptr);
    EXPECT_FALSE(Logged("nobody")) << "a missing voice-over is no warning";
}

TEST_F(ExtendedSoundManagerTest, AConfigurationWithoutVoiceOversPlaysNoneAndGoesOn)
{
    ExtendedSoundManager& manager = MakeManager("return { music_lists = {}, action_sounds = {} }");
    EXPECT_EQ(manager.PlayVoiceover("lamp"), nullptr);
    EXPECT_EQ(manager.GetVoiceCount(), 0u);
}

TEST_F(ExtendedSoundManagerTest, WhileSuspendedNothingIsPushedOrDroppedButEndsAreStillReported)
{
    CreateSession();
    ExtendedSoundManager& manager = MakeManager();
    struct Listener
    {
        void OnEnded(const std::shared_ptr<ExtendedSoundInstance>&) { ++ended; }
        int ended = 0;
    } listener;
    std::shared_ptr<ExtendedSoundInstance> click = manager.PlaySoundFromDatabase("click", 1.0f, false, 0, 0);
    Subscribe(new ParametricHandler<Listener, const std::shared_ptr<ExtendedSoundInstance>&>(
                  &listener, &Listener::OnEnded),
              click->Ended);
    FakePlaybackState& playback = *engine->playbacks.back();
    FireSimple(GetSession()->PauseEvent);
    manager.SetKindVolume(0, 0.5f);
    // Listeners hear of the end during the pause, but the instance stays in the manager's list
    // until a frame runs after the resume.
    engine->playbacks.back()->End();
    Frames(10);
    EXPECT_EQ(listener.ended, 1);
    // The single entry is the volume set at the start; the change to 0.5 did not reach the engine.
    EXPECT_EQ(playback.volumes.size(), 1u);
    EXPECT_EQ(manager.GetPlayingCount(), 1u) << "the ended sound waits for the resume";
    FireSimple(GetSession()->ResumeEvent);
    Frames(1);
    EXPECT_EQ(manager.GetPlayingCount(), 0u);
}

TEST_F(ExtendedSoundManagerTest, MutingSilencesEveryInstanceAtTheNextRefreshAndTheyPlayOn)
{
    ExtendedSoundManager& manager = MakeManager();
    manager.PlaySoundFromDatabase("click", 1.0f, true, 0, 0);
    manager.PlaySoundFromDatabase("coin", 0.5f, false, 0, 0);
    manager.SetSoundsMuted(true);
    // Muting takes effect at a refresh. The playings get volume 0 without being stopped, so the
    // coin can return to 0.5 x 0.85 = 0.425.
    manager.RefreshSounds();
    for (const auto& playback : engine->playbacks) {
        EXPECT_EQ(playback->Volume(), 0.0f);
        EXPECT_FALSE(playback->Stopped());
    }
    manager.SetSoundsMuted(false);
    manager.RefreshSounds();
    EXPECT_FLOAT_EQ(engine->playbacks[1]->Volume(), 0.425f);
}

TEST_F(ExtendedSoundManagerTest, ScriptsPlayByNameWithLoopVolumeTagAndFadeIn)
{
    MakeManager();
    // select('#', ...) counts the returned values, so 0 means the function returns nothing at all,
    // which differs from returning nil.
    ASSERT_TRUE(Lua("results = select('#', play_from_database('click', true, 0.5, 3, 250))"));
    EXPECT_EQ(LuaString("results"), "0");
    ASSERT_EQ(engine->playbacks.size(), 1u);
    FakePlaybackState& playback = *engine->playbacks.back();
    EXPECT_TRUE(playback.looped);
    EXPECT_EQ(playback.Volume(), 0.0f) << "the fade-in starts from silence";
    // Eight frames are 128 ms, about half of the 250 ms fade; ten more make 288 ms and reach the
    // full 0.5 x 0.85.
    Frames(8);
    EXPECT_LT(playback.Volume(), 0.425f);
    Frames(10);
    EXPECT_FLOAT_EQ(playback.Volume(), 0.425f);

    ASSERT_TRUE(Lua("play_from_database('click')"));
    EXPECT_EQ(engine->playbacks.back()->volumes, std::vector<float>{0.0f}) << "missing numbers read as 0";
    ASSERT_TRUE(Lua("play_from_database('nothing', false, 1)"));
    EXPECT_TRUE(Logged("Unable to find sound 'nothing'"));
}

// A scene logic that exists and may or may not be setting up.
class FakeSceneLogic : public SceneLogicInterface
{
public:
    explicit FakeSceneLogic(bool initialising) : m_initialising(initialising) {}
    bool Exists() const override { return true; }
    bool DuringInit() const override { return m_initialising; }

private:
    bool m_initialising;
};

TEST_F(ExtendedSoundManagerTest, ActionSoundsOfScriptsPlayOnceASceneLogicHasSetItselfUp)
{
    MakeManager();
    struct Case
    {
        const char* name;
        std::unique_ptr<SceneLogicInterface> logic;
        bool plays;
    };
    Case cases[] = {
        {"no scene logic", nullptr, false},
        {"initialising", std::make_unique<FakeSceneLogic>(true), false},
        {"running", std::make_unique<FakeSceneLogic>(false), true},
    };
    // The cases' logics go with the test, also when an assertion ends it.
    struct Uninstall
    {
        // Declared after the cases, this object is destroyed before them, so the global pointer is
        // cleared while the logics are still alive.
        ~Uninstall() { SetSceneLogicInterface(nullptr); }
    } uninstall;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSceneLogicInterface(c.logic.get());
        // Cleared per case, because the count and the indexes 0 and 1 below refer to this case
        // alone.
        engine->playbacks.clear();
        PlayActionSound("click", 0.5f);
        ASSERT_EQ(engine->playbacks.size(), c.plays ? 1u : 0u);
        if (c.plays) {
            EXPECT_FALSE(engine->playbacks[0]->looped);
            EXPECT_EQ(engine->playbacks[0]->Volume(), 0.0f) << "100 ms of fade-in";
            PlayActionSoundFull("click", 1.0f, true, 0, 0);
            EXPECT_TRUE(engine->playbacks[1]->looped);
            EXPECT_FLOAT_EQ(engine->playbacks[1]->Volume(), 0.85f);
        }
    }
}

} // namespace
} // namespace zandor_interactive
