/*
 * Tests output volume, start offsets, fades, voice counting and endings against a fake engine
 * whose playbacks record what reaches them. The fixture makes a manager and gives one file a
 * length; plays go through ExtendedSound, so they land in the manager's list. The fade tests
 * advance the time in steps of 20 ms and refresh the manager after each, which lets them check the
 * volume at exact points of a fade.
 */
#include "game/core/extended_sound_instance.h"

#include "game/core/sound_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using test::FakePlaybackState;

class ExtendedSoundInstanceTest : public test::SoundCoreTest
{
protected:
    void SetUp() override
    {
        test::SoundCoreTest::SetUp();
        MakeManager();
        // The engine looks sounds up by full name, so this length of two seconds holds for the
        // file under kind 0 only.
        engine->durations["sounds/tick.ogg?group=0"] = 2.0f;
    }

    ExtendedSoundManager& Manager() { return *GetExtendedSoundManager(); }

    // The sound created here is a temporary; the returned instance shares it and keeps it alive.
    std::shared_ptr<ExtendedSoundInstance> Play(int kind, float volume, uint32_t fadeInMs = 0,
                                                uint32_t startOffsetMs = 0, bool looped = false,
                                                const char* file = "sounds/tick.ogg")
    {
        return CreateExtendedSound(file, kind, true)->Play(looped, volume, 0, fadeInMs, startOffsetMs);
    }

    // Call it only after a play that started. A refused start adds no playback, and this would
    // then give an older one.
    FakePlaybackState& Last() { return *engine->playbacks.back(); }

    // The voice-over count as the manager's plays raise it, with a voice-over
    // that the test ends.
    std::shared_ptr<ExtendedSoundInstance> PlayVoice() { return Manager().PlayVoiceover("lamp"); }
};

TEST_F(ExtendedSoundInstanceTest, TheOutputVolumeFollowsVolumeMuteKindDuckAndFade)
{
    struct Case
    {
        const char* name;
        int kind;
        float volume;
        bool muted;
        float kindVolume;
        bool ducked;     // a voice-over has played for 3 s
        uint32_t fadeIn; // read 500 ms into it
        float expected;
    };
    // The expected value is the product of the factors. Ducked: 1 * 0.8 * 0.25 = 0.2. Half-way
    // through a fade-in: 1 * 0.5 * 0.5 = 0.25. Ducked and fading: 0.5 * 1 * 0.25 * 0.5 = 0.0625.
    // Kind 6 keeps its full 0.8 under a voice-over.
    const Case cases[] = {
        {"plain", 0, 1.0f, false, 0.85f, false, 0, 0.85f},
        {"half volume", 3, 0.5f, false, 0.6f, false, 0, 0.3f},
        {"zero volume", 0, 0.0f, false, 0.85f, false, 0, 0.0f},
        {"negative volume", 0, -1.0f, false, 0.85f, false, 0, 0.0f},
        {"muted", 0, 1.0f, true, 0.85f, false, 0, 0.0f},
        {"kind silent", 4, 1.0f, false, 0.0f, false, 0, 0.0f},
        {"ducked", 1, 1.0f, false, 0.8f, true, 0, 0.2f},
        {"voice-over not ducked", 6, 1.0f, false, 0.8f, true, 0, 0.8f},
        {"half-way through a fade-in", 0, 1.0f, false, 0.5f, false, 1000, 0.25f},
        {"ducked and fading", 0, 0.5f, false, 1.0f, true, 1000, 0.0625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One manager serves all rows, so sounds left from the row before are stopped first.
        Manager().StopSounds();
        Frames(400); // the ducking rises back to 1
        Manager().SetKindVolume(c.kind, c.kindVolume);
        std::shared_ptr<ExtendedSoundInstance> voice;
        if (c.ducked) {
            voice = PlayVoice();
            Frames(200);
            // The expected values of the ducked rows are worked out with exactly this factor.
            ASSERT_EQ(Manager().GetDuck(), 0.25f);
        }
        std::shared_ptr<ExtendedSoundInstance> instance = Play(c.kind, c.volume, c.fadeIn);
        FakePlaybackState& playback = Last();
        // Muted only once the sound has started, so the row checks that a running sound goes
        // silent and is not stopped.
        Manager().SetSoundsMuted(c.muted);
        // 25 steps of 20 ms make 500 ms, half of the 1000 ms fade-in.
        for (int i = 0; i < 25; ++i) {
            Advance(20);
            Manager().RefreshSounds();
        }
        EXPECT_NEAR(playback.Volume(), c.expected, 1e-6f);
        EXPECT_FALSE(playback.Stopped()) << "a silent sound plays on";
        Manager().SetSoundsMuted(false);
        Manager().SetKindVolume(c.kind, 0.85f);
    }
}

TEST_F(ExtendedSoundInstanceTest, TheFirstVolumeIsAlwaysPushedAndUnchangedOnesNeverAgain)
{
    std::shared_ptr<ExtendedSoundInstance> silent = Play(0, 0.0f);
    EXPECT_EQ(Last().volumes, std::vector<float>{0.0f}) << "even 0.0 goes out first";
    std::shared_ptr<ExtendedSoundInstance> loud = Play(0, 1.0f);
    FakePlaybackState& playback = Last();
    Frames(10);
    // Ten frames at an unchanged volume add no second entry to the list.
    EXPECT_EQ(playback.volumes, std::vector<float>{0.85f});
    loud->volume = 0.5f;
    EXPECT_TRUE(loud->Update());
    EXPECT_EQ(playback.volumes.size(), 2u);
    // 0.5 from the caller times 0.85 for the kind.
    EXPECT_FLOAT_EQ(playback.Volume(), 0.425f);
}

TEST_F(ExtendedSoundInstanceTest, AStartOffsetAtOrPastTheEndPlaysNothingUnlessTheSoundLoops)
{
    struct Case
    {
        uint32_t offset;
        bool looped;
        bool plays;
        float position;
    };
    // An offset of 2000 equals the length and is already refused. The looped row ignores its
    // offset of 9000 and starts at 0.
    const Case cases[] = {
        {0, false, true, 0.0f},     {1500, false, true, 1.5f}, {2000, false, false, 0.0f},
        {9000, false, false, 0.0f}, {9000, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << (c.looped ? " looped" : ""));
        const size_t before = engine->playbacks.size();
        std::shared_ptr<ExtendedSoundInstance> instance = Play(0, 1.0f, 0, c.offset, c.looped);
        EXPECT_EQ(instance->IsPlaying(), c.plays);
        EXPECT_EQ(engine->playbacks.size(), before + (c.plays ? 1 : 0));
        EXPECT_EQ(instance->Update(), c.plays);
        // Without a new playback, Last would give the one of an earlier row.
        if (c.plays) {
            EXPECT_FLOAT_EQ(Last().position, c.position);
        }
    }
}

TEST_F(ExtendedSoundInstanceTest, AFadeOutFromAFadeInAtFortyPercentStartsThereAndStopsAtItsEnd)
{
    std::shared_ptr<ExtendedSoundInstance> instance = Play(0, 1.0f, 1000);
    FakePlaybackState& playback = Last();
    // 20 steps of 20 ms make 400 of 1000 ms, a fade-in level of 0.4.
    for (int i = 0; i < 20; ++i) {
        Advance(20);
        Manager().RefreshSounds();
    }
    EXPECT_NEAR(playback.Volume(), 0.4f * 0.85f, 1e-6f);
    instance->FadeOut(1000);
    Manager().RefreshSounds();
    EXPECT_NEAR(playback.Volume(), 0.4f * 0.85f, 1e-6f) << "the fade-out starts where the fade-in was";
    // Another 400 ms bring the fade-out to progress 0.4, where 1 - 0.4 - 0.6 leaves nothing.
    for (int i = 0; i < 20; ++i) {
        Advance(20);
        Manager().RefreshSounds();
    }
    EXPECT_EQ(playback.Volume(), 0.0f) << "silent after 40 % of the fade-out";
    // The fade's timeline decides when the playing stops, not its level, so it runs on in silence
    // for the remaining 600 ms.
    EXPECT_TRUE(instance->IsPlaying());
    // 400 ms plus 29 steps of 20 ms make 980 ms, one step short of the end.
    for (int i = 0; i < 29; ++i) {
        Advance(20);
        Manager().RefreshSounds();
    }
    EXPECT_TRUE(instance->IsPlaying()) << "980 ms into the fade-out";
    Advance(20);
    Manager().RefreshSounds();
    EXPECT_FALSE(instance->IsPlaying()) << "stopped as the fade-out's timeline ends";
    EXPECT_EQ(playback.stops, 1);
    EXPECT_EQ(Manager().GetPlayingCount(), 0u);
}

TEST_F(ExtendedSoundInstanceTest, ASecondFadeOutChangesNothing)
{
    std::shared_ptr<ExtendedSoundInstance> instance = Play(0, 1.0f);
    FakePlaybackState& playback = Last();
    instance->FadeOut(400);
    for (int i = 0; i < 10; ++i) {
        Advance(20);
        Manager().RefreshSounds();
    }
    const float halfWay = playback.Volume();
    EXPECT_NEAR(halfWay, 0.5f * 0.85f, 1e-6f);
    // If this call took effect, the sound would still be playing after the next 200 ms.
    instance->FadeOut(10000);
    for (int i = 0; i < 10; ++i) {
        Advance(20);
        Manager().RefreshSounds();
    }
    EXPECT_FALSE(instance->IsPlaying()) << "the first fade-out keeps its 400 ms";
}

TEST_F(ExtendedSoundInstanceTest, StopThenTheEnginesEndLowersTheVoiceCountOnceAndThenFiresEnded)
{
    // Declared before the instances, so it outlives them and the handler's pointer to it stays
    // valid. It keeps raw pointers, so the record does not hold an instance alive.
    struct Listener
    {
        void OnEnded(const std::shared_ptr<ExtendedSoundInstance>& instance)
        {
            ended.push_back(instance.get());
        }
        std::vector<ExtendedSoundInstance*> ended;
    } listener;
    std::shared_ptr<ExtendedSoundInstance> first = PlayVoice();
    std::shared_ptr<ExtendedSoundInstance> second = PlayVoice();
    ASSERT_TRUE(first && second);
    // Two voice-overs were started, so the first one's playback is the last but one.
    FakePlaybackState& firstPlayback = *engine->playbacks[engine->playbacks.size() - 2];
    Subscribe(new ParametricHandler<decltype(listener), const std::shared_ptr<ExtendedSoundInstance>&>(
                  &listener, &decltype(listener)::OnEnded),
              first->Ended);
    EXPECT_EQ(Manager().GetVoiceCount(), 2u);

    first->Stop();
    first->Stop();
    EXPECT_EQ(Manager().GetVoiceCount(), 1u);
    EXPECT_EQ(firstPlayback.stops, 1);
    EXPECT_TRUE(listener.ended.empty()) << "stopping fires nothing";
    // The engine reports the end even after a stop, and it is this report that fires Ended.
    firstPlayback.End();
    EXPECT_EQ(Manager().GetVoiceCount(), 1u) << "the end of a stopped voice-over is not counted again";
    EXPECT_EQ(listener.ended, std::vector<ExtendedSoundInstance*>{first.get()});

    // The second voice-over ends without a Stop, so here the report itself lowers the count from 1
    // to 0.
    engine->playbacks.back()->End();
    EXPECT_EQ(Manager().GetVoiceCount(), 0u);
    EXPECT_FALSE(second->IsPlaying());
}

TEST_F(ExtendedSoundInstanceTest, AFileThatDoesNotDecodeEndsAtOnceAndIsDropped)
{
    // Entered before the play, under the full name of the voice-over with its kind 6.
    engine->undecodable.insert("sounds/voice.ogg?group=6");
    std::shared_ptr<ExtendedSoundInstance> voice = PlayVoice();
    ASSERT_TRUE(voice);
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(Manager().GetVoiceCount(), 0u);
    // A playing that could not start is still registered, and stays in the manager's list until
    // the next frame drops it.
    EXPECT_EQ(Manager().GetPlayingCount(), 1u);
    Frames(1);
    EXPECT_EQ(Manager().GetPlayingCount(), 0u);
}

} // namespace
} // namespace zandor_interactive
