/*
 * Runs sound instances under a TSoundManager, on fake buffers or with no device, and checks
 * pauses, fades, endings, callbacks and damaged files from the outside. Time moves in ticks of 30
 * ms made by the tests, which is why several checks are exact tick counts. Finish callbacks arrive
 * through DispatchEvents, which the tests call themselves, and an instance that is done may stay
 * in the manager's set until the next update.
 */
#include "core/assets/sound_instance.h"

#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QL50 {
namespace {

class TFinishCounter : public TSoundCallBack
{
public:
    void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) override
    {
        if (finished) {
            ++finishes;
            lastPlayTime = instance->GetPlayTime();
        }
    }
    int finishes = 0;
    uint32_t lastPlayTime = 0;
};

class SoundInstanceTest : public test::SoundTest
{
protected:
    std::shared_ptr<TSound> Pattern(const std::string& name, double seconds)
    {
        // The part before '?' names the file, so "fx.pat?group=1" uses fx.pat. A file already
        // there keeps its length, and seconds is then ignored.
        const std::string file = name.substr(0, name.find('?'));
        if (!m_files.count(file)) {
            AddPattern(file, 44100, 2, static_cast<unsigned long long>(seconds * 44100));
        }
        return TSound::GetSound(name.c_str(), true);
    }

    // Plays the sound out on the fake device; the ticks it took, or -1.
    int PlayOut(const std::shared_ptr<TSoundInstance>& instance, TSoundCallBack* callback = nullptr,
                int limit = 1000)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            TickPlaying();
            m_manager->DispatchEvents();
            if (instance->IsDonePlaying() && (!callback || m_manager->GetPlayingCount() == 0)) {
                return tick;
            }
        }
        return -1;
    }
};

TEST_F(SoundInstanceTest, AnInstanceStartedDuringAGlobalPauseWaitsSilentlyButItsClockRuns)
{
    MakeManager();
    m_manager->PauseAll(true);
    const auto sound = Pattern("a.pat", 10.0);
    const auto instance = sound->Play(false, 0.0f);
    Tick();
    Tick();
    EXPECT_FALSE(Buffer(0).playing);
    EXPECT_TRUE(Buffer(0).locks.empty());
    EXPECT_EQ(instance->GetPlayTime(), 60u);

    m_manager->PauseAll(false);
    Tick();
    EXPECT_TRUE(Buffer(0).playing);
    EXPECT_EQ(Buffer(0).locks.size(), 1u);
}

TEST_F(SoundInstanceTest, AnOwnPauseOutlastsAGlobalOneWhileTheClockFollowsTheGlobalResume)
{
    MakeManager();
    const auto instance = Pattern("a.pat", 10.0)->Play(false, 0.0f);
    Tick();
    instance->SetPaused(true, 0.0f);
    EXPECT_FALSE(Buffer(0).playing);
    const uint32_t pausedAt = instance->GetPlayTime();
    Advance(500);
    EXPECT_EQ(instance->GetPlayTime(), pausedAt);

    m_manager->PauseAll(true);
    Advance(500);
    m_manager->PauseAll(false);
    EXPECT_FALSE(Buffer(0).playing);
    // The global resume sets the clock going although the instance's own pause still holds the
    // buffer, so these 200 ms count and the 500 ms under the global pause do not.
    Advance(200);
    EXPECT_EQ(instance->GetPlayTime(), pausedAt + 200);

    instance->SetPaused(false, 0.0f);
    EXPECT_TRUE(Buffer(0).playing);
}

TEST_F(SoundInstanceTest, AFadeOutEndsTheInstanceAndTheManagerDropsIt)
{
    MakeManager();
    const auto instance = Pattern("a.pat", 10.0)->Play(false, 0.0f);
    Tick();
    instance->Stop(0.5f);
    int ticks = 0;
    while (!instance->IsDonePlaying() && ticks < 100) {
        EXPECT_TRUE(Buffer(0).playing);
        Tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 17); // 510 ms: the first tick past the fade's end
    EXPECT_FALSE(Buffer(0).playing);
    // TSoundManager::Update asks IsDonePlaying before it applies the volume. This fade ended in
    // the volume step, so the instance is dropped one update later.
    EXPECT_EQ(m_manager->GetPlayingCount(), 1u);
    Tick();
    EXPECT_EQ(m_manager->GetPlayingCount(), 0u);
}

TEST_F(SoundInstanceTest, AFadeInRisesOverTheSoundThreadsTicks)
{
    MakeManager();
    const auto instance = Pattern("a.pat", 10.0)->Play(false, 0.3f);
    EXPECT_EQ(Buffer(0).volume, -10000);
    long last = -10000;
    for (int tick = 0; tick < 10; ++tick) {
        Tick();
        EXPECT_GT(Buffer(0).volume, last) << tick;
        last = Buffer(0).volume;
    }
    Tick();
    EXPECT_EQ(Buffer(0).volume, 0);
}

TEST_F(SoundInstanceTest, PausingAStoppedInstanceEndsItAndResumingDoesNothing)
{
    MakeManager();
    const auto instance = Pattern("a.pat", 10.0)->Play(false, 0.0f);
    Tick();
    instance->Stop(2.0f);
    Tick();
    EXPECT_FALSE(instance->IsDonePlaying());
    instance->SetPaused(false, 0.0f);
    EXPECT_FALSE(instance->IsDonePlaying());
    // TSoundInstanceData::Pause drops any fade, and with it the stop at the fade's end. An
    // instance merely paused here would be left unfinished, so it has to end now.
    instance->SetPaused(true, 0.0f);
    EXPECT_TRUE(instance->IsDonePlaying());
    EXPECT_FALSE(Buffer(0).playing);
}

TEST_F(SoundInstanceTest, WithoutADeviceInstancesEndByTheirClockAndTheirCallbacksFire)
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    m_manager = std::make_unique<TSoundManager>(std::make_unique<TSoundManagerData>(), false);
    // The output opens beside the program; the first to ask for it waits.
    EXPECT_EQ(TSoundManagerData::GetOutput(), nullptr);
    // The variable can be cleared now and not sooner: GetOutput() has returned, so the attempt to
    // open the driver that does not exist is over.
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(m_log.Count("File soundmanagerdata, Line 40"), 1) << m_log.Text();
    EXPECT_EQ(m_log.Count("DX Error: "), 1);

    const auto instance = Pattern("a.pat", 1.2)->Play(false, 0.0f);
    const auto looped = Pattern("b.pat", 0.3)->Play(true, 0.0f);
    // Told once for the run, not once for each sound.
    EXPECT_EQ(m_log.Count("Warning: No DirectSound handle found. No sound device on system?"), 1);
    TFinishCounter counter;
    instance->SetCallback(&counter);

    int ticks = 0;
    while (!instance->IsDonePlaying() && ticks < 1000) {
        Tick();
        m_manager->DispatchEvents();
        ++ticks;
    }
    // A clock equal to the length is enough, as EndWithoutOutput waits just while the played time
    // is below it: 40 x 30 ms = 1.2 s.
    EXPECT_EQ(ticks, 40); // 1,200 ms
    // DispatchEvents skips the call after one that handled the queue, so another round is made in
    // case the finish fell on a skipped call.
    Tick();
    m_manager->DispatchEvents();
    EXPECT_EQ(counter.finishes, 1);
    EXPECT_GE(counter.lastPlayTime, 1200u);
    EXPECT_FALSE(looped->IsDonePlaying());
    EXPECT_EQ(m_log.Count("DX Error: "), 1);
}

TEST_F(SoundInstanceTest, WithoutADeviceAPausedInstanceDoesNotEnd)
{
    m_manager = std::make_unique<TSoundManager>(std::make_unique<TSoundManagerData>(nullptr), false);
    const auto instance = Pattern("a.pat", 0.3)->Play(false, 0.0f);
    Tick();
    instance->SetPaused(true, 0.0f);
    // 30 ticks are 900 ms, three times the length, but the pause stops the instance's clock. It
    // stands at 30 ms, and the ten ticks after the resume bring it to 330 ms, past the 300.
    for (int tick = 0; tick < 30; ++tick) {
        Tick();
    }
    EXPECT_FALSE(instance->IsDonePlaying());
    instance->SetPaused(false, 0.0f);
    for (int tick = 0; tick < 10; ++tick) {
        Tick();
    }
    EXPECT_TRUE(instance->IsDonePlaying());
}

TEST_F(SoundInstanceTest, AWeaklyHeldSoundLivesUntilItsDataIsOutThenItsInstanceStops)
{
    SetSetting("warnondeadsound", "1");
    MakeManager();
    std::shared_ptr<TSound> sound = Pattern("fx.pat?group=1", 0.5);
    const auto instance = sound->Play(false, 0.0f);
    const std::weak_ptr<TSound> watch = sound;
    sound.reset();
    m_assets->ReleaseFinishedLoads();
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(instance->GetSound());

    Tick(); // the data leaves the spooler with the first fill
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(instance->GetSound());
    EXPECT_EQ(instance->GetGroup(), 1);
    // This update's IsDonePlaying finds the sound gone and ends the instance, so it is dropped in
    // the same update; asking again below logs no second line.
    Tick();
    EXPECT_TRUE(instance->IsDonePlaying());
    EXPECT_FALSE(Buffer(0).playing);
    EXPECT_EQ(m_log.Count("::IsDonePlaying() notices no owner - calls Kill."), 1);
    EXPECT_EQ(m_log.Count(":fx.pat]"), 1);
    EXPECT_EQ(m_manager->GetPlayingCount(), 0u);
}

TEST_F(SoundInstanceTest, BadFilesGiveNoSoundAndNeverHang)
{
    MakeManager();
    const std::string tone = test::EncodeTone(44100, 2, 1.0);
    AddFile("fake.ogg", "this is not an Ogg Vorbis stream");
    AddFile("cut.ogg", tone.substr(0, tone.size() / 2));
    AddFile("stub.ogg", tone.substr(0, 200));
    EXPECT_FALSE(TSound::GetSound("missing", true));
    for (const char* name : {"fake", "stub", "cut", "cut?inmemory", "fake?inmemory"}) {
        const std::shared_ptr<TSound> sound = TSound::GetSound(name, true);
        ASSERT_TRUE(sound) << name;
        const auto instance = sound->Play(false, 0.0f);
        // Play may give no instance for a damaged file, which is accepted; one that it does give
        // must end before PlayOut's limit, where the result would be -1.
        if (instance) {
            EXPECT_GT(PlayOut(instance), 0) << name;
        }
    }
}

TEST_F(SoundInstanceTest, ASoundPlaysOutAndEndsOnAMovingBuffer)
{
    MakeManager();
    AddFile("tone.ogg", test::EncodeTone(44100, 2, 1.0));
    const auto instance = TSound::GetSound("tone", true)->Play(false, 0.0f);
    TFinishCounter counter;
    instance->SetCallback(&counter);
    // The one second of data fits into the first half, which lasts 262,144 / 176,400 = 1.49 s. The
    // second fill is empty, and the sound is done when the play cursor enters that half, at about
    // tick 50.
    const int ticks = PlayOut(instance, &counter);
    // Done once the silent half after the data is reached: about 1.5 s.
    EXPECT_NEAR(ticks, 50, 2);
    for (int tick = 0; tick < 4; ++tick) {
        TickPlaying();
        m_manager->DispatchEvents();
    }
    EXPECT_EQ(counter.finishes, 1);
}

} // namespace
} // namespace QL50
