/*
 * Drives one playback object against a fake device and checks what its buffer receives: volume,
 * starts, stops and locks. In the fixture time stands still until a test moves it, so fades can be
 * checked to the tick. A fixture tick moves the time, applies the volume and then refills. The
 * tests outside the fixture use manager data made from a null device and check the log and the
 * flags instead.
 */
#include "core/assets/sound_instance_data.h"

#include "core/assets/sound_manager_data.h"
#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace QL50 {
namespace {

using test::TFakeBufferState;
using test::TPatternSource;

// A playback object on a fake buffer, with engine time in the test's hands.
class SoundInstanceDataTest : public ::testing::Test
{
protected:
    SoundInstanceDataTest() : m_device(std::make_unique<test::TFakeDevice>(m_buffers))
    {
        SetPlatformTimerSource(&test::FakeTimer);
        // The fake timer is already installed here, so the instance's clock starts on it.
        m_data = std::make_unique<TSoundInstanceData>(TClock::Create(),
                                                      std::make_shared<TPatternSource>(44100, 2, 44100 * 60),
                                                      std::make_shared<TSound>("any", 0, false), false);
    }

    ~SoundInstanceDataTest() override
    {
        m_data.reset();
        SetPlatformTimerSource(nullptr);
    }

    TFakeBufferState& Buffer() { return *m_buffers->back(); }

    // One sound-thread tick: the volume with the group factor, then the refill.
    void Tick(unsigned ms = 30, float groupFactor = 1.0f)
    {
        test::FakeNow() += ms;
        m_data->ApplyVolume(groupFactor);
        m_data->Update();
    }

    TLogCapture m_log;
    // Declared before m_device, which the constructor builds from it: members are initialised in
    // declaration order, whatever the initialiser list says.
    std::shared_ptr<std::vector<std::shared_ptr<TFakeBufferState>>> m_buffers =
        std::make_shared<std::vector<std::shared_ptr<TFakeBufferState>>>();
    TSoundManagerData m_device;
    std::unique_ptr<TSoundInstanceData> m_data;
};

// The attenuation is -5000 x (1 - own x group), so 0.5 x 0.5 gives -5000 x 0.75 = -3750. Exactly 0
// skips the ramp and gives -10000, and an own volume outside 0..1 is clamped before the product is
// taken.
TEST_F(SoundInstanceDataTest, VolumeMapsOntoFiftyDecibelsAndSilence)
{
    struct Case
    {
        float own;
        float group;
        long attenuation;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0},      {0.5f, 1.0f, -2500}, {0.5f, 0.5f, -3750},   {0.0f, 1.0f, -10000},
        {1.0f, 0.0f, -10000}, {1.7f, 1.0f, 0},     {-0.2f, 1.0f, -10000}, {0.9f, 1.0f, -500},
    };
    for (const Case& c : cases) {
        m_data->ApplyVolume(c.group);
        m_data->SetVolume(c.own);
        EXPECT_EQ(Buffer().volume, c.attenuation) << c.own << " x " << c.group;
    }
}

TEST_F(SoundInstanceDataTest, AGroupFactorAboveOneIsFullVolumeNotARefusedCall)
{
    m_data->ApplyVolume(0.5f);
    ASSERT_EQ(Buffer().volume, -2500);
    for (float factor : {1.6f, 40.0f}) {
        m_data->ApplyVolume(factor);
        EXPECT_EQ(Buffer().volume, 0) << factor;
    }
    // It is the product that is cut to 1, not the factor: 0.8 x 1.25 reaches full volume, while a
    // factor cut to 1 beforehand would leave it about 10 dB down.
    m_data->SetVolume(0.8f);
    m_data->ApplyVolume(1.25f);
    EXPECT_EQ(Buffer().volume, 0);
    EXPECT_EQ(m_log.Count("DX Error"), 0);
}

TEST_F(SoundInstanceDataTest, AFadeInRisesFromSilenceInTickSteps)
{
    m_data->Play(true, 2.0f);
    EXPECT_EQ(Buffer().volume, -10000);
    std::vector<long> heard;
    for (int tick = 0; tick < 70; ++tick) {
        Tick();
        heard.push_back(Buffer().volume);
    }
    // Each tick moves the ramp by 30 ms of 2 s.
    EXPECT_EQ(heard[0], static_cast<long>(-5000.0f * (1.0f - 0.015f)));
    EXPECT_EQ(heard[32], static_cast<long>(-5000.0f * (1.0f - 0.495f)));
    // Index 65 is the tick at 1,980 ms, the last one on the ramp; index 66 is at 2,010 ms, past
    // the 2 s, where the fade is dropped and its end value 1 gives 0.
    for (size_t i = 1; i < 66; ++i) {
        ASSERT_GT(heard[i], heard[i - 1]) << i;
    }
    EXPECT_EQ(heard[66], 0);
    EXPECT_EQ(heard[69], 0);
    EXPECT_TRUE(Buffer().playing);
}

TEST_F(SoundInstanceDataTest, AFadeOutKeepsPlayingThenStopsAndIsDone)
{
    m_data->Play(true, 0.0f);
    Tick();
    m_data->Stop(1.5f);
    long last = 0;
    // At exactly 1,500 ms the fade has not ended, since GetValue wants more than the duration: the
    // value is 0 and the buffer is silent but still playing. The tick at 1,530 ms stops it.
    for (unsigned elapsed = 30; elapsed <= 1500; elapsed += 30) {
        Tick();
        ASSERT_TRUE(Buffer().playing) << elapsed;
        ASSERT_FALSE(m_data->IsDone()) << elapsed;
        ASSERT_LT(Buffer().volume, last) << elapsed;
        last = Buffer().volume;
    }
    Tick();
    EXPECT_TRUE(m_data->IsDone());
    EXPECT_FALSE(Buffer().playing);
}

TEST_F(SoundInstanceDataTest, APauseWithAFadeFallsSilentThenStopsAndResumesAtFullVolume)
{
    m_data->Play(true, 0.0f);
    Tick();
    Tick();
    // Two ticks have filled both halves, the first under the restart and the second because the
    // play cursor is still in the first half, so no fill is left over to disturb the count.
    const size_t locks = Buffer().locks.size();
    m_data->Pause(true, 1.0f);
    for (int tick = 0; tick < 33; ++tick) {
        Tick();
        ASSERT_TRUE(Buffer().playing) << tick;
    }
    Tick();
    EXPECT_FALSE(Buffer().playing);
    EXPECT_FALSE(m_data->IsDone());

    m_data->Pause(false, 0.0f);
    EXPECT_TRUE(Buffer().playing);
    // The resume drops any fade but does not touch the buffer's volume, which is still silent; the
    // next ApplyVolume raises it.
    Tick();
    EXPECT_EQ(Buffer().volume, 0);
    // It plays on from where it stopped: no half is filled afresh.
    EXPECT_EQ(Buffer().locks.size(), locks);
}

TEST_F(SoundInstanceDataTest, AFinishedSoundIsNotPlayedAgainByAResume)
{
    m_data->Play(true, 0.0f);
    Tick();
    m_data->Stop(0.0f);
    ASSERT_TRUE(m_data->IsDone());
    m_data->Pause(true, 0.0f);
    m_data->Pause(false, 0.0f);
    EXPECT_FALSE(Buffer().playing);
}

TEST(SoundInstanceDataWithoutDeviceTest, TheMissingDeviceIsToldOnceForEachSoundManager)
{
    const char* const kLine = "Warning: No DirectSound handle found. No sound device on system?";
    TLogCapture log;
    auto silent = [] {
        return std::make_unique<TSoundInstanceData>(TClock::Create(),
                                                    std::make_shared<TPatternSource>(44100, 2, 4410),
                                                    std::make_shared<TSound>("any", 0, false), false);
    };
    {
        TSoundManagerData none(nullptr);
        for (int i = 0; i < 5; ++i)
            silent();
        EXPECT_EQ(log.Count(kLine), 1);
    }
    // The next run's manager (the next test's, in one process) tells again.
    TSoundManagerData none(nullptr);
    silent();
    silent();
    EXPECT_EQ(log.Count(kLine), 2);
}

TEST(SoundInstanceDataWithoutDeviceTest, WarnsAndAcceptsEveryOperation)
{
    TLogCapture log;
    TSoundManagerData none(nullptr);
    TSoundInstanceData data(TClock::Create(), std::make_shared<TPatternSource>(44100, 2, 4410),
                            std::make_shared<TSound>("any", 0, false), false);
    EXPECT_EQ(log.Count("Warning: No DirectSound handle found. No sound device on system?"), 1);
    data.Play(true, 1.0f);
    data.SetVolume(0.3f);
    data.ApplyVolume(2.0f);
    data.Pause(true, 0.5f);
    data.Pause(false, 0.0f);
    data.Update();
    EXPECT_FALSE(data.IsDone());
    // With no buffer there is nothing to fade, so the 2 s are ignored and the instance is done at
    // once.
    data.Stop(2.0f);
    EXPECT_TRUE(data.IsDone());
    EXPECT_EQ(log.Count("DX Error"), 0);
}

} // namespace
} // namespace QL50
