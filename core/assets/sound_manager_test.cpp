/*
 * Steps the sound manager by hand and checks what comes out. Sounds of a known byte pattern are
 * played through the fixture, Tick and DispatchEvents move the manager on, and the tests then look
 * at the recorded callback calls, the state of the instances and the buffers behind them. The last
 * test does without the fixture: it checks how an output that opens in the background reaches the
 * static pointer the TSoundManagerData objects share, and it changes an environment variable that
 * it puts back at its end.
 */
#include "core/assets/sound_manager.h"

#include "core/assets/sound_instance.h"
#include "core/assets/sound_manager_data.h"
#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace QL50 {
namespace {

// Records what it hears, with the instance's clock at that moment.
class TRecorder : public TSoundCallBack
{
public:
    // The instance is kept as a bare address and holds no reference, so a recorder never prolongs
    // the life of what it heard.
    struct Call
    {
        TSoundInstance* instance;
        bool finished;
        uint32_t playTime;
    };

    void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) override
    {
        // The play time is read during the delivery, because the tests compare it with the length
        // of the sound and the clock may move on afterwards.
        calls.push_back({instance.get(), finished, instance->GetPlayTime()});
    }

    std::vector<Call> calls;
};

// Buffer(0), Buffer(1) and so on follow the order in which a test played its sounds, so that order
// matters wherever buffers are checked.
class SoundManagerTest : public test::SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        MakeManager();
    }

    // Plays a pattern of the given length at 44100 Hz in stereo; 2.5 seconds make 110250 frames.
    // The name may carry options, as in "a.pat?group=3".
    std::shared_ptr<TSoundInstance> PlayPattern(const std::string& name, double seconds, bool looped = false)
    {
        // The options are cut off for the file's name, so "a.pat?group=3" and "a.pat" share one
        // registered file; without a question mark find gives npos and the whole name stays.
        const std::string file = name.substr(0, name.find('?'));
        if (!m_files.count(file)) {
            AddPattern(file, 44100, 2, static_cast<unsigned long long>(seconds * 44100));
        }
        std::shared_ptr<TSound> sound = TSound::GetSound(name.c_str(), true);
        EXPECT_TRUE(sound) << name;
        // Holding the sound keeps it alive for the whole test and lets a test reach it by its
        // index, as the pausing test does.
        m_sounds.push_back(sound);
        return sound ? sound->Play(looped, 0.0f) : nullptr;
    }

    // Ticks, frames and deliveries until the time has passed.
    void Run(unsigned ms, TRecorder* recorder = nullptr, size_t stopAtCalls = 0)
    {
        // The time is rounded up to whole steps of 30 ms: 2490 gives 83 rounds, 400 gives 14.
        for (unsigned t = 0; t < ms; t += TSoundManager::kTickMs) {
            Tick();
            m_manager->DispatchEvents();
            // With stopAtCalls left at 0 the run goes its full length, which is how a test shows
            // that no further call follows.
            if (recorder && recorder->calls.size() >= stopAtCalls && stopAtCalls > 0) {
                return;
            }
        }
    }

    std::vector<std::shared_ptr<TSound>> m_sounds;
};

// The first call of DispatchEvents delivers nothing and the second delivers both waiting events,
// in one go. The third event then waits through call three and arrives with call four.
TEST_F(SoundManagerTest, EverySecondDispatchDeliversTheEventsQueuedSoFar)
{
    const auto instance = PlayPattern("a.pat", 10.0);
    TRecorder recorder;
    m_manager->PostEvent({instance, &recorder, 0});
    m_manager->DispatchEvents();
    EXPECT_TRUE(recorder.calls.empty());
    m_manager->PostEvent({instance, &recorder, 0});
    m_manager->DispatchEvents();
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_FALSE(recorder.calls[0].finished);
    m_manager->PostEvent({instance, &recorder, 0});
    m_manager->DispatchEvents();
    EXPECT_EQ(recorder.calls.size(), 2u);
    m_manager->DispatchEvents();
    EXPECT_EQ(recorder.calls.size(), 3u);
}

// The callback posts a new event from inside its own delivery. Were that one handled in the same
// pass, the pass would never end; instead it waits for the next delivering call, so four calls of
// DispatchEvents give two deliveries.
TEST_F(SoundManagerTest, ADeliveryHandlesOnlyTheEventsQueuedWhenItBegan)
{
    const auto instance = PlayPattern("a.pat", 10.0);
    struct TChain : TSoundCallBack
    {
        TSoundManager* manager = nullptr;
        std::shared_ptr<TSoundInstance> instance;
        int calls = 0;
        void OnSoundEvent(const std::shared_ptr<TSoundInstance>&, bool) override
        {
            ++calls;
            manager->PostEvent({instance, this, 0});
        }
    } chain;
    chain.manager = m_manager.get();
    chain.instance = instance;
    m_manager->PostEvent({instance, &chain, 0});
    m_manager->DispatchEvents();
    m_manager->DispatchEvents();
    EXPECT_EQ(chain.calls, 1);
    m_manager->DispatchEvents();
    m_manager->DispatchEvents();
    EXPECT_EQ(chain.calls, 2);
}

// The 441000 bytes of this sound are read out by the second fill of 262144 bytes, long before they
// have been heard, so the end event has to wait in the queue.
TEST_F(SoundManagerTest, AnEndEventWaitsUntilTheInstanceHasPlayedTheSoundsLength)
{
    const auto instance = PlayPattern("long.pat", 2.5);
    TRecorder recorder;
    instance->SetCallback(&recorder);
    Run(2490, &recorder, 1);
    EXPECT_TRUE(recorder.calls.empty());
    Run(2000, &recorder, 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].finished);
    EXPECT_GE(recorder.calls[0].playTime, 2500u);
    // Two ticks of slack are allowed: one for the step that passes 2500 ms and one because every
    // second dispatch delivers nothing.
    EXPECT_LT(recorder.calls[0].playTime, 2500u + 2 * TSoundManager::kTickMs);
}

// Half a second is 88200 bytes, which the first fill takes whole. The data has therefore left the
// spooler before the callback is set, and the end must still be announced.
TEST_F(SoundManagerTest, ACallbackSetAfterTheDataRanDryIsStillCalledAtTheEnd)
{
    const auto instance = PlayPattern("blip.pat", 0.5);
    Tick();
    Tick();
    TRecorder recorder;
    instance->SetCallback(&recorder);
    // Two ticks and these 14 rounds make 16 steps of 30 ms, or 480 ms, just short of the sound's
    // 500.
    Run(400, &recorder, 1);
    EXPECT_TRUE(recorder.calls.empty());
    Run(400, &recorder, 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_GE(recorder.calls[0].playTime, 500u);
}

// An event with a duration of 0 would announce an advance, so a sound without any data still has
// to arrive here as finished.
TEST_F(SoundManagerTest, AnEmptySoundFinishesToo)
{
    const auto instance = PlayPattern("empty.pat", 0.0);
    TRecorder recorder;
    instance->SetCallback(&recorder);
    Run(300, &recorder, 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].finished);
}

TEST_F(SoundManagerTest, AStartPastTheEndFinishesOnce)
{
    const auto instance = PlayPattern("blip.pat", 0.5);
    instance->SetPosition(0.7f);
    TRecorder recorder;
    instance->SetCallback(&recorder);
    // The run does not stop at the first call, so a second announcement would be counted.
    Run(1500);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].finished);
}

TEST_F(SoundManagerTest, ACallbackDestroyedWhileItsEventIsQueuedIsNeverCalled)
{
    const auto instance = PlayPattern("blip.pat", 0.5);
    auto recorder = std::make_unique<TRecorder>();
    instance->SetCallback(recorder.get());
    Tick();
    Tick();
    // The two ticks have read the sound out and its end event is waiting, with a plain pointer to
    // this recorder. Destroying the recorder must clear that pointer from the queue as well as
    // from the instance.
    recorder.reset();
    EXPECT_EQ(instance->GetCallback(), nullptr);
    // A call now would reach freed memory, which the sanitiser reports.
    Run(2000);

    // And one destroyed while the instance still plays is simply dropped.
    const auto other = PlayPattern("long.pat", 2.5);
    auto late = std::make_unique<TRecorder>();
    other->SetCallback(late.get());
    late.reset();
    EXPECT_EQ(other->GetCallback(), nullptr);
    Run(4000);
}

TEST_F(SoundManagerTest, GroupVolumesMultiplyTheMasterVolume)
{
    m_manager->SetMasterVolume(0.8f);
    m_manager->SetGroupVolume(3, 0.5f);
    EXPECT_FLOAT_EQ(m_manager->GetVolume(3), 0.4f);
    EXPECT_FLOAT_EQ(m_manager->GetVolume(0), 0.8f);
    EXPECT_FLOAT_EQ(m_manager->GetVolume(-1), 0.8f);
    EXPECT_FLOAT_EQ(m_manager->GetGroupVolumeLocked(-1), 0.8f);

    m_manager->SetMasterVolume(0.5f);
    const auto grouped = PlayPattern("a.pat?group=3", 10.0);
    const auto plain = PlayPattern("a.pat", 10.0);
    EXPECT_EQ(grouped->GetGroup(), 3);
    EXPECT_EQ(Buffer(0).volume, -3750);
    EXPECT_EQ(Buffer(1).volume, -2500);

    // A volume change reaches buffers that already play, without a tick between.
    m_manager->SetGroupVolume(3, 1.0f);
    EXPECT_EQ(Buffer(0).volume, -2500);
    m_manager->SetMasterVolume(0.0f);
    EXPECT_EQ(Buffer(0).volume, -10000);
    EXPECT_EQ(Buffer(1).volume, -10000);
}

TEST_F(SoundManagerTest, MasterTimesGroupAboveOneIsPlayedAtFullVolume)
{
    const auto instance = PlayPattern("a.pat?group=2", 10.0);
    m_manager->SetGroupVolume(2, 0.5f);
    ASSERT_EQ(Buffer(0).volume, -2500);
    // The product is 1.0 × 3.0 = 3.0, which the manager passes on unbounded; the instance limits
    // it to 1.0, which is 0 at the buffer.
    m_manager->SetGroupVolume(2, 3.0f);
    EXPECT_EQ(Buffer(0).volume, 0);
    Tick();
    EXPECT_EQ(Buffer(0).volume, 0);
    EXPECT_EQ(m_log.Count("DX Error"), 0);
}

// The pause of the whole manager and the pause asked for by a caller are separate states: lifting
// the first leaves an instance paused by the second silent.
TEST_F(SoundManagerTest, PauseAllPausesEveryInstanceOnceAndResumesThoseNotPausedByTheirCaller)
{
    const auto a = PlayPattern("a.pat", 10.0);
    const auto b = PlayPattern("b.pat", 10.0);
    Tick();
    b->SetPaused(true, 0.0f);
    ASSERT_FALSE(Buffer(1).playing);

    m_manager->PauseAll(true);
    EXPECT_FALSE(Buffer(0).playing);
    const int stops = Buffer(0).stops;
    m_manager->PauseAll(true);
    // A repeated PauseAll must not stop the buffer again, so the count of stops stays as it was.
    EXPECT_EQ(Buffer(0).stops, stops);

    m_manager->PauseAll(false);
    EXPECT_TRUE(Buffer(0).playing);
    EXPECT_FALSE(Buffer(1).playing);
}

TEST_F(SoundManagerTest, PausingASoundPausesOnlyItsInstances)
{
    const auto a = PlayPattern("a.pat", 10.0);
    const auto b = PlayPattern("b.pat", 10.0);
    Tick();
    m_sounds[0]->Pause(true);
    EXPECT_FALSE(Buffer(0).playing);
    EXPECT_TRUE(Buffer(1).playing);
    m_sounds[0]->Pause(false);
    EXPECT_TRUE(Buffer(0).playing);
}

TEST_F(SoundManagerTest, StoppedAndFinishedInstancesLeaveOnTheNextTick)
{
    const auto a = PlayPattern("a.pat", 10.0);
    const auto b = PlayPattern("blip.pat", 0.2);
    Tick();
    EXPECT_EQ(m_manager->GetPlayingCount(), 2u);
    a->Stop(0.0f);
    // Stop ends the sound but leaves the instance in the playing set; the next Update takes it
    // out.
    EXPECT_EQ(m_manager->GetPlayingCount(), 2u);
    Tick();
    EXPECT_EQ(m_manager->GetPlayingCount(), 1u);
    // The short one is done once its silent half is reached.
    Buffer(1).play = 262144 + 100;
    Buffer(1).write = 262144 + 4196;
    // The first tick sees the play cursor in the silent half and finishes the instance, the second
    // drops it from the set.
    Tick();
    Tick();
    EXPECT_TRUE(b->IsDonePlaying());
    EXPECT_EQ(m_manager->GetPlayingCount(), 0u);
}

TEST_F(SoundManagerTest, StopGroupStopsOneGroupOrAll)
{
    const auto music = PlayPattern("m.pat?group=2", 10.0);
    const auto effect = PlayPattern("e.pat?group=1", 10.0);
    const auto voice = PlayPattern("v.pat", 10.0);
    Tick();
    m_manager->StopGroup(2);
    EXPECT_TRUE(music->IsDonePlaying());
    EXPECT_FALSE(effect->IsDonePlaying());
    // StopGroup removes the instances itself, so the count falls without a tick.
    EXPECT_EQ(m_manager->GetPlayingCount(), 2u);
    m_manager->StopGroup(-1);
    EXPECT_TRUE(effect->IsDonePlaying());
    EXPECT_TRUE(voice->IsDonePlaying());
    EXPECT_EQ(m_manager->GetPlayingCount(), 0u);
}

TEST_F(SoundManagerTest, TheManagerIsFoundWhileItLives)
{
    EXPECT_EQ(GetSoundManager(), m_manager.get());
    EXPECT_TRUE(m_manager->IsAvailable());
    const auto instance = PlayPattern("a.pat", 10.0);
    TRecorder recorder;
    instance->SetCallback(&recorder);
    m_manager.reset();
    EXPECT_EQ(GetSoundManager(), nullptr);
    // The test still holds a reference to the instance, so the instance outlives the manager and
    // must have been stopped by it.
    EXPECT_TRUE(instance->IsDonePlaying());
}

// The default output opens on a thread of its own while the program goes
// on: the first to ask for it gets it once it is open, a manager gone
// before it opened takes it along, and a manager given its own device
// meanwhile keeps that one.
TEST(SoundManagerData, TheDefaultOutputOpeningBesideTheProgramGoesToItsManager)
{
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string driver = before != nullptr ? before : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    {
        TSoundManagerData opening;
        // This waits on the pending opening and hands the device to its manager; the second call
        // finds nothing pending and reads the same pointer.
        host::audio::Device* output = TSoundManagerData::GetOutput();
        ASSERT_NE(output, nullptr) << "the dummy driver's output opened";
        EXPECT_EQ(TSoundManagerData::GetOutput(), output);
    }
    EXPECT_EQ(TSoundManagerData::GetOutput(), nullptr) << "it closed with its manager";

    // Gone before anyone asked.
    for (int i = 0; i < 5; ++i) {
        // Each destructor waits for its own opening to end and then closes the device, so nothing
        // is left for the next round.
        TSoundManagerData gone;
    }
    EXPECT_EQ(TSoundManagerData::GetOutput(), nullptr);

    {
        TSoundManagerData opening;
        auto made = std::make_shared<std::vector<std::shared_ptr<test::TFakeBufferState>>>();
        auto fake = std::make_unique<test::TFakeDevice>(made);
        host::audio::Device* own = fake.get();
        // The constructor first completes the pending opening, which stores that device as the
        // output, and then stores its own. In the other order the late device would replace the
        // given one.
        TSoundManagerData given(std::move(fake));
        EXPECT_EQ(TSoundManagerData::GetOutput(), own);
    }

    if (before != nullptr)
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace QL50
