/*
 * Checks when a music track starts, which one it is and how it fades, by stepping frames of 16 ms
 * against a fake engine that records each playback. A script held in the test supplies the
 * packages; a test selects one and steps frames until the engine's list of playbacks grows. Tracks
 * are ended by hand through End on their playback, and expected times are worked out from the
 * frame length, so most bounds allow a frame or two.
 */
#include "game/core/extended_sound_manager.h"

#include "game/core/sound_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using test::FakePlaybackState;

// The second package named one has its own pause and file, so a wrong winner would show. The three
// equal files of same make each draw repeat the last track, and silent has neither tracks nor a
// pause. The empty action_sounds is there because the manager's constructor insists on that table.
constexpr const char* kMusic = R"(
return {
  music_lists = {
    { name = "one", music_periode = 500, music = { "music/one.ogg" } },
    { name = "pair", music_periode = 1000, music = { "", "music/a.ogg", "music/b.ogg" } },
    { name = "three", music_periode = 0, music = { "music/x.ogg", "music/y.ogg", "music/z.ogg" } },
    { name = "same", music_periode = 100, music = { "music/s.ogg", "music/s.ogg", "music/s.ogg" } },
    { name = "silent", music = {} },
    { name = "late", music_periode = 60000, music = { "music/late.ogg" } },
    { name = "one", music_periode = 1, music = { "music/second.ogg" } },
  },
  action_sounds = {},
}
)";

class MusicTest : public test::SoundCoreTest
{
protected:
    void SetUp() override
    {
        test::SoundCoreTest::SetUp();
        MakeManager(kMusic);
    }

    ExtendedSoundManager& Manager() { return *GetExtendedSoundManager(); }
    uint32_t MusicTime() const { return GetClockManager()->FindClock(kMusicClock)->GetTime(); }

    // The file names of the tracks started so far, in order.
    std::vector<std::string> Started() const
    {
        std::vector<std::string> names;
        // In "music/a.ogg?group=1" the question mark is at index 11, so the 5 characters from
        // index 6 on are kept: a.ogg.
        for (const auto& playback : engine->playbacks)
            names.push_back(playback->sound.substr(6, playback->sound.find('?') - 6));
        return names;
    }
    FakePlaybackState& Track(size_t index) { return *engine->playbacks.at(index); }
    // Frames until a new track starts; the number of frames it took.
    int FramesUntilATrackStarts(int limit = 5000)
    {
        // Counts from 1, so that a start in the first frame gives 1, and answers -1 at the limit,
        // which fails the callers' check for more than 0.
        const size_t before = engine->playbacks.size();
        for (int frame = 1; frame <= limit; ++frame) {
            Frames(1);
            if (engine->playbacks.size() != before)
                return frame;
        }
        return -1;
    }
};

TEST_F(MusicTest, TheFirstTrackStartsOnceThePackagesPauseHasPassedSinceTheStart)
{
    struct Case
    {
        const char* package;
        uint32_t pause;
        const char* track;
    };
    const Case cases[] = {{"one", 500, "one.ogg"}, {"late", 60000, "late.ogg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        // The first pause is counted from music time 0, so each case starts with new clocks. The
        // manager is remade after them because its constructor looks the music clock up.
        DestroyExtendedSoundManager();
        DestroyClockManager();
        CreateClockManager();
        engine->playbacks.clear();
        MakeManager(kMusic);
        Manager().SetMusicPackage(c.package);
        EXPECT_EQ(Manager().GetCurrentMusicPackage(), c.package);
        // The pause of 60000 ms takes 3750 frames, which is why the limit is 4000.
        ASSERT_GT(FramesUntilATrackStarts(4000), 0);
        EXPECT_GE(MusicTime(), c.pause);
        EXPECT_LT(MusicTime(), c.pause + 16);
        EXPECT_EQ(Started(), std::vector<std::string>{c.track});
        EXPECT_EQ(Track(0).volumes, std::vector<float>{0.85f}) << "no fade-in for a track after a pause";
        EXPECT_FALSE(Track(0).looped);
    }
}

TEST_F(MusicTest, TheFirstPackageOfANameStaysAndAnUnknownOneChangesNothing)
{
    Manager().SetMusicPackage("one");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    EXPECT_EQ(Started(), std::vector<std::string>{"one.ogg"});
    Manager().SetMusicPackage("nothing");
    EXPECT_TRUE(Logged("WARNING (#SOUND): Music package nothing not found. thus not playing"));
    EXPECT_EQ(Manager().GetCurrentMusicPackage(), "one");
    Frames(10);
    EXPECT_FALSE(Track(0).Stopped());
}

TEST_F(MusicTest, TwoTracksAlternateWithThePauseBetweenThem)
{
    Manager().SetMusicPackage("pair");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    for (int i = 0; i < 3; ++i) {
        engine->playbacks.back()->End();
        // The first frame notes the end and the pause runs from there; 63 more frames bring 1008
        // ms, so 64 frames or 1024 ms are counted.
        const int frames = FramesUntilATrackStarts();
        EXPECT_GE(frames * 16, 1000);
        EXPECT_LT(frames * 16, 1000 + 32);
    }
    EXPECT_EQ(Started(), (std::vector<std::string>{"a.ogg", "b.ogg", "a.ogg", "b.ogg"}));
}

TEST_F(MusicTest, ThreeTracksNeverRepeatTheOneThatJustPlayed)
{
    // A fixed seed makes the draws repeatable. Over 60 starts each track should come about 20
    // times, so more than 10 leaves room for chance.
    Manager().GetRandom().Seed(3);
    Manager().SetMusicPackage("three");
    for (int i = 0; i < 60; ++i) {
        ASSERT_GT(FramesUntilATrackStarts(), 0);
        engine->playbacks.back()->End();
    }
    const std::vector<std::string> started = Started();
    for (size_t i = 1; i < started.size(); ++i)
        EXPECT_NE(started[i], started[i - 1]);
    for (const char* track : {"x.ogg", "y.ogg", "z.ogg"})
        EXPECT_GT(std::count(started.begin(), started.end(), track), 10);
}

TEST_F(MusicTest, ThreeTracksOfOneFileStillGiveTheNextTrack)
{
    Manager().SetMusicPackage("same");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    engine->playbacks.back()->End();
    // All 16 draws repeat the last track and the final one is taken. The pause of 100 ms is over
    // after 8 frames, well within 20.
    ASSERT_GT(FramesUntilATrackStarts(20), 0) << "the choice ends";
    Manager().SetMusicPackage("same");
    EXPECT_EQ(engine->playbacks.size(), 2u) << "the same file plays on";
    EXPECT_FALSE(Track(1).Stopped());
}

TEST_F(MusicTest, AChangeOfPackageCrossFadesOverTwoSeconds)
{
    Manager().SetMusicPackage("one");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Frames(5);
    Manager().SetMusicPackage("pair");
    ASSERT_EQ(Started(), (std::vector<std::string>{"one.ogg", "a.ogg"}));
    FakePlaybackState& old = Track(0);
    FakePlaybackState& next = Track(1);
    EXPECT_EQ(next.Volume(), 0.0f);
    Frames(62); // 992 ms
    // 992 of 2000 ms are 0.496 of the fade, so the old track has 0.504 of its volume left.
    EXPECT_NEAR(old.Volume(), 0.85f * 0.504f, 0.01f);
    EXPECT_NEAR(next.Volume(), 0.85f * 0.496f, 0.01f);
    Frames(63);
    EXPECT_TRUE(old.Stopped()) << "the old track is gone after 2 s";
    EXPECT_FLOAT_EQ(next.Volume(), 0.85f);
    EXPECT_EQ(Manager().GetMusicInstance()->GetSound()->GetName(), "music/a.ogg?group=1");
}

TEST_F(MusicTest, SelectingThePackageInEffectChangesTrackOnlyWhenItHasAChoice)
{
    Manager().SetMusicPackage("one");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Manager().SetMusicPackage("one");
    Frames(10);
    EXPECT_EQ(engine->playbacks.size(), 1u);
    EXPECT_EQ(Track(0).volumes.size(), 1u) << "one track plays on without a fade";

    Manager().SetMusicPackage("pair");
    Frames(200);
    Manager().SetMusicPackage("pair");
    EXPECT_EQ(Started(), (std::vector<std::string>{"one.ogg", "a.ogg", "b.ogg"}))
        << "the other track fades in";
}

TEST_F(MusicTest, APackageWithoutTracksFadesTheMusicOutAndTheOldOneComesBack)
{
    Manager().SetMusicPackage("pair");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Manager().SetMusicPackage("silent");
    Frames(130);
    EXPECT_TRUE(Track(0).Stopped());
    EXPECT_EQ(engine->playbacks.size(), 1u) << "nothing follows";
    Frames(100);
    EXPECT_EQ(engine->playbacks.size(), 1u);

    Manager().SetMusicPackage("pair");
    EXPECT_EQ(engine->playbacks.size(), 1u) << "between tracks: no fade, the pause runs first";
    // The pause counts from the end of the old track, more than 1.5 s ago by now, so its 1000 ms
    // are already over and only a start is asked for, not a delay.
    const int frames = FramesUntilATrackStarts();
    EXPECT_GT(frames, 0);
    EXPECT_EQ(Started(), (std::vector<std::string>{"a.ogg", "b.ogg"}));
}

TEST_F(MusicTest, SelectingTheOldPackageWhileItsTrackFadesStartsAnotherTrack)
{
    Manager().SetMusicPackage("pair");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Manager().SetMusicPackage("silent");
    // After 480 ms the old track is still fading and still held as the music instance, so the
    // switch below cross-fades at once instead of waiting for a pause.
    Frames(30);
    Manager().SetMusicPackage("pair");
    EXPECT_EQ(Started(), (std::vector<std::string>{"a.ogg", "b.ogg"}));
    EXPECT_EQ(Track(1).Volume(), 0.0f) << "faded in over 2 s";
}

TEST_F(MusicTest, StopMusicThenASwitchStartsTheNewTrackAfterAFullPause)
{
    Manager().SetMusicPackage("one");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Frames(20);
    Manager().StopMusic();
    const uint32_t stopped = MusicTime();
    Manager().SetMusicPackage("pair");
    Frames(1);
    EXPECT_TRUE(Track(0).Stopped());
    EXPECT_EQ(engine->playbacks.size(), 1u) << "no cross-fade without a track";
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    // The first frame at or after 1000 ms comes at 63 * 16 = 1008.
    EXPECT_GE(MusicTime() - stopped, 1000u);
    EXPECT_LT(MusicTime() - stopped, 1016u);
    EXPECT_EQ(Started(), (std::vector<std::string>{"one.ogg", "a.ogg"}));
    EXPECT_EQ(Track(1).volumes, std::vector<float>{0.85f});
}

TEST_F(MusicTest, SuspendingTheMusicFadesItOutUntilItIsRestored)
{
    Manager().SetMusicPackage("one");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Manager().SetMusicSuspended(true);
    EXPECT_EQ(Manager().GetCurrentMusicPackage(), "one");
    // 3200 ms outlast both the fade of 2000 and the pause of 500, so a list still in effect would
    // have started a track.
    Frames(200);
    EXPECT_TRUE(Track(0).Stopped());
    EXPECT_EQ(engine->playbacks.size(), 1u);
    Manager().SetMusicSuspended(false);
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    Manager().SetMusicSuspended(false);
    EXPECT_EQ(Started(), (std::vector<std::string>{"one.ogg", "one.ogg"}));
    EXPECT_FALSE(Track(1).Stopped()) << "restoring a list that is there does nothing";
}

TEST_F(MusicTest, MusicTimeRulesThePauseEvenWhenTheGameClockIsCurrent)
{
    Manager().SetMusicPackage("one");
    ASSERT_GT(FramesUntilATrackStarts(), 0);
    // The game clock stood for a second, then the track ends.
    GetClockManager()->SetRunningState(2);
    Frames(63);
    GetClockManager()->SetRunningState(1);
    engine->playbacks.back()->End();
    Frames(1);
    {
        // A volume change from code that runs on the game clock refreshes.
        const ClockScope game(kGameClock);
        Advance(16);
        // Game time is behind the noted track end here. Read in place of music time it would make
        // the unsigned difference wrap, 1000 - 2000 giving 4294966296, and the pause would seem
        // over.
        Manager().RefreshSounds();
    }
    EXPECT_EQ(engine->playbacks.size(), 1u) << "the next track waits for its pause";
    const int frames = FramesUntilATrackStarts();
    // The 16 ms advanced above already count towards the pause; the 32 covers them and one frame
    // more.
    EXPECT_GE(frames * 16 + 32, 500);
}

} // namespace
} // namespace zandor_interactive
