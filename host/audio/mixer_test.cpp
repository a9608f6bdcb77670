/*
 * Checks the mixer without an audio device: the tests write known samples through Lock and Unlock,
 * pull frames by calling Mix directly and compare samples or cursors. Since the pulls run on the
 * test's own thread, the results can be worked out in advance. Apart from the half-rate test, the
 * buffers that play run at kOutputRate, where samples are copied without interpolation.
 */
#include "host/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace host::audio {
namespace {

// Writes samples into a buffer through its lock.
void Fill(Buffer& buffer, uint32_t offset, const std::vector<int16_t>& samples)
{
    // A failed ASSERT leaves only this helper, before the memcpy could use a null pointer; the
    // calling test goes on. Offset and length count bytes, two to a sample.
    void* data = nullptr;
    ASSERT_TRUE(buffer.Lock(offset, static_cast<uint32_t>(samples.size() * 2), &data, nullptr));
    std::memcpy(data, samples.data(), samples.size() * 2);
    ASSERT_TRUE(buffer.Unlock(nullptr));
}

std::vector<int16_t> Ramp(int count, int step)
{
    std::vector<int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(i * step);
    }
    return samples;
}

std::vector<int16_t> Mix(Mixer& mixer, int frames)
{
    // Filled with a value the mixer has to overwrite, so that a sample left unwritten shows up
    // even where silence is expected.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

std::pair<uint32_t, uint32_t> Cursors(Buffer& buffer)
{
    uint32_t play = 99;
    uint32_t write = 99;
    EXPECT_TRUE(buffer.GetCurrentPosition(&play, &write, nullptr));
    return {play, write};
}

// Sixteen stereo frames are the first 32 samples of the ramp, 0 to 3100, and at full volume the
// gain of 65536 gives each back unchanged.
TEST(MixerTest, StereoAtTheOutputRateIsCopiedSampleForSample)
{
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({2, kOutputRate}, 64 * 4, nullptr);
    ASSERT_TRUE(buffer);
    Fill(*buffer, 0, Ramp(128, 100));
    ASSERT_TRUE(buffer->Play(nullptr));

    const std::vector<int16_t> out = Mix(mixer, 16);
    const std::vector<int16_t> expected = Ramp(32, 100);
    EXPECT_EQ(out, expected);
}

TEST(MixerTest, NothingPlayingGivesSilence)
{
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({2, kOutputRate}, 64 * 4, nullptr);
    Fill(*buffer, 0, Ramp(128, 100));
    EXPECT_EQ(Mix(mixer, 8), std::vector<int16_t>(16, 0));
}

// A stereo frame is 4 bytes, so 30 frames move the write cursor to 120. The last pull goes from
// frame 60 to 110, which wraps to 10 in the ring of 100: byte 40.
TEST(MixerTest, CursorsShowTheLastPullAndWrapAroundTheRing)
{
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({2, kOutputRate}, 100 * 4, nullptr);
    EXPECT_EQ(Cursors(*buffer), std::make_pair(0u, 0u));
    buffer->Play(nullptr);
    Mix(mixer, 30);
    EXPECT_EQ(Cursors(*buffer), std::make_pair(0u, 120u));
    Mix(mixer, 30);
    EXPECT_EQ(Cursors(*buffer), std::make_pair(120u, 240u));
    Mix(mixer, 50);
    EXPECT_EQ(Cursors(*buffer), std::make_pair(240u, 40u));
}

// Ten frames take 20 samples, so the stopped cursors stand at byte 40 and playing resumes at
// sample 20, value 200. The silent pull in between must not move the position.
TEST(MixerTest, StopKeepsThePositionAndPlayGoesOnFromIt)
{
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({2, kOutputRate}, 64 * 4, nullptr);
    Fill(*buffer, 0, Ramp(128, 10));
    buffer->Play(nullptr);
    Mix(mixer, 10);
    buffer->Stop(nullptr);
    EXPECT_EQ(Cursors(*buffer), std::make_pair(40u, 40u));
    EXPECT_EQ(Mix(mixer, 4), std::vector<int16_t>(8, 0));
    buffer->Play(nullptr);
    const std::vector<int16_t> out = Mix(mixer, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{200, 210, 220, 230}));
}

// Volume -600 gives a gain of 32846, and 10000 * 32846 >> 16 is 5011; the tolerance of 2 leaves
// room for this rounding down.
TEST(MixerTest, VolumeIsAnAttenuationInHundredthsOfADecibel)
{
    struct Case
    {
        long volume;
        int expected;
    };
    const Case cases[] = {{0, 10000}, {-600, 5012}, {-2000, 1000}, {-10000, 0}};
    for (const Case& c : cases) {
        Mixer mixer;
        auto buffer = mixer.CreateBuffer({1, kOutputRate}, 8, nullptr);
        Fill(*buffer, 0, std::vector<int16_t>(4, 10000));
        ASSERT_TRUE(buffer->SetVolume(c.volume, nullptr));
        buffer->Play(nullptr);
        EXPECT_NEAR(Mix(mixer, 1)[0], c.expected, 2) << c.volume;
    }
}

// After three refusals the sample still comes out near 1000, the level set by -2000, so no bad
// value reached the gain.
TEST(MixerTest, VolumeOutsideTheRangeIsRefusedAndTheOldOneKept)
{
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({1, kOutputRate}, 8, nullptr);
    Fill(*buffer, 0, std::vector<int16_t>(4, 10000));
    ASSERT_TRUE(buffer->SetVolume(-2000, nullptr));
    for (long bad : {1L, 500L, -10001L}) {
        Error error;
        EXPECT_FALSE(buffer->SetVolume(bad, &error));
        EXPECT_EQ(error.code, kErrorBadVolume);
        EXPECT_FALSE(error.text.empty());
    }
    buffer->Play(nullptr);
    EXPECT_NEAR(Mix(mixer, 1)[0], 1000, 2);
}

// The sum of 60000 is cut to 32767 while -30100 fits. A mono sample fills both output channels,
// hence the pairs.
TEST(MixerTest, BuffersAreSummedAndClipped)
{
    Mixer mixer;
    auto a = mixer.CreateBuffer({1, kOutputRate}, 4, nullptr);
    auto b = mixer.CreateBuffer({1, kOutputRate}, 4, nullptr);
    Fill(*a, 0, {30000, -30000});
    Fill(*b, 0, {30000, -100});
    a->Play(nullptr);
    b->Play(nullptr);
    EXPECT_EQ(Mix(mixer, 2), (std::vector<int16_t>{32767, 32767, -30100, -30100}));
}

// The dominant frequency of a signal, by counting rising zero crossings.
double ZeroCrossingFrequency(const std::vector<int16_t>& stereo, int channel, int rate)
{
    int crossings = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = 1; i < frames; ++i) {
        // Only a step from below zero to zero or above counts, so a tone that begins at zero
        // misses its first crossing: one in 1000, inside the 2 Hz the test allows.
        if (stereo[2 * (i - 1) + channel] < 0 && stereo[2 * i + channel] >= 0) {
            ++crossings;
        }
    }
    return crossings * static_cast<double>(rate) / frames;
}

TEST(MixerTest, MonoAtHalfTheRateIsResampledToBothChannels)
{
    constexpr int kRate = 22050;
    constexpr int kFrames = kRate; // one second
    std::vector<int16_t> tone(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        tone[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
    }
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({1, kRate}, kFrames * 2, nullptr);
    Fill(*buffer, 0, tone);
    buffer->Play(nullptr);

    const std::vector<int16_t> first = Mix(mixer, 1024);
    // A pull of 1,024 output frames takes 512 source frames.
    EXPECT_EQ(Cursors(*buffer), std::make_pair(0u, 1024u));
    std::vector<int16_t> out = first;
    // Completes one second: 44,100 output frames use up 22,050 source frames, one lap of the ring.
    const std::vector<int16_t> rest = Mix(mixer, kOutputRate - 1024);
    out.insert(out.end(), rest.begin(), rest.end());

    EXPECT_NEAR(ZeroCrossingFrequency(out, 0, kOutputRate), 1000.0, 2.0);
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], out[i + 1]);
    }
    // Interpolated points lie between their neighbours: no overshoot.
    EXPECT_LE(*std::max_element(out.begin(), out.end()), 16000);
}

// A range of 60 + 8 runs past the 64 bytes. The Lock on an already locked buffer must come back
// refused, not wait for the mutex this thread already holds.
TEST(MixerTest, LocksOutsideTheBufferAndStrayUnlocksAreRefused)
{
    Mixer mixer;
    auto buffer = mixer.CreateBuffer({2, kOutputRate}, 64, nullptr);
    void* data = nullptr;
    Error error;
    EXPECT_FALSE(buffer->Lock(60, 8, &data, &error));
    EXPECT_EQ(error.code, kErrorBadRange);
    EXPECT_FALSE(buffer->Lock(0, 0, &data, &error));
    EXPECT_FALSE(buffer->Unlock(&error));
    EXPECT_EQ(error.code, kErrorNotLocked);
    ASSERT_TRUE(buffer->Lock(32, 32, &data, &error));
    EXPECT_FALSE(buffer->Lock(0, 8, &data, &error));
    EXPECT_TRUE(buffer->Unlock(&error));
}

TEST(MixerTest, FormatsTheMixerCannotPlayAreRefused)
{
    struct Case
    {
        Format format;
        uint32_t bytes;
    };
    // The 60 bytes are whole frames for 3 channels, so only the channel count is wrong there,
    // while 6 and 3 bytes end inside a stereo and a mono frame.
    const Case cases[] = {
        {{0, 44100}, 64}, {{3, 44100}, 60}, {{2, 0}, 64}, {{2, 44100}, 0}, {{2, 44100}, 6}, {{1, 22050}, 3},
    };
    Mixer mixer;
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(mixer.CreateBuffer(c.format, c.bytes, &error));
        EXPECT_EQ(error.code, kErrorBadFormat);
    }
}

// The buffer shares ownership of the mixer's State, so the mutex that Play and SetVolume take is
// still there.
TEST(MixerTest, ABufferMayOutliveItsMixer)
{
    std::unique_ptr<Buffer> buffer;
    {
        Mixer mixer;
        buffer = mixer.CreateBuffer({2, kOutputRate}, 64, nullptr);
    }
    EXPECT_TRUE(buffer->Play(nullptr));
    EXPECT_TRUE(buffer->SetVolume(-100, nullptr));
}

} // namespace
} // namespace host::audio
