// A sound played through the whole engine into SDL's "disk" driver, which
// writes what the device would have played into a file, in real time.

#include "core/assets/sound_instance.h"
#include "core/assets/sound_test_support.h"
#include "core/platform/temp_folder_for_tests.h"
#include "host/os/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace QL50 {
namespace {

// Counts end events and notes the instance's clock at delivery, so a test can tell a missing,
// repeated or early event.
class TFinished : public TSoundCallBack
{
public:
    void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) override
    {
        if (finished) {
            ++calls;
            playTime = instance->GetPlayTime();
        }
    }
    int calls = 0;
    uint32_t playTime = 0;
};

// The strength of one frequency in a signal (Goertzel).
double Strength(const std::vector<int16_t>& stereo, size_t first, size_t last, double hertz)
{
    // At 1000 Hz the coefficient is 2·cos(2π·1000/44100), about 1.9797. The rate is fixed, so the
    // recording must have 44100 frames a second.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hertz / 44100.0);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (size_t frame = first; frame < last; ++frame) {
        // Index 2 × frame picks the left channel only.
        const double next = stereo[2 * frame] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = next;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

class SoundEndToEndTest : public test::SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // Comes after the base SetUp, so that no timer source set there stays in force while this
        // test waits in real time.
        SetPlatformTimerSource(nullptr);
        m_output = m_folder.Path() + "/device.raw";
        // SDL reads these variables when audio is opened, so they must be set before the test
        // makes its TSoundManager.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_output.c_str(), 1);
    }

    void TearDown() override
    {
        // Keeps later tests in the same process from opening the disk driver.
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        SoundTest::TearDown();
    }

    TTempFolder m_folder;
    std::string m_output;
};

TEST_F(SoundEndToEndTest, AToneReachesTheDeviceWithItsPitchAndLength)
{
    AddFile("sounds/tone.ogg", test::EncodeTone(44100, 2, 1.0, 1000.0, 0.5f));
    m_manager = std::make_unique<TSoundManager>();
    TFinished finished;
    {
        const std::shared_ptr<TSound> sound = TSound::GetSound("sounds/tone", true);
        ASSERT_TRUE(sound);
        const auto instance = sound->Play(false, 0.0f);
        ASSERT_TRUE(instance);
        // Set after playback has begun; if the data had already run dry, SetCallback would post
        // the end event itself.
        instance->SetCallback(&finished);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The callback comes once the sound's length has passed; the instance
        // is done a little later, once the device has taken the last data.
        while ((finished.calls == 0 || !instance->IsDonePlaying()) &&
               std::chrono::steady_clock::now() < limit) {
            host::os::SleepMs(10);
            // Delivers the queued events on this thread; without it the callback count would stay
            // 0 until the time limit.
            m_manager->DispatchEvents();
        }
        EXPECT_TRUE(instance->IsDonePlaying());
    }
    // The manager goes before the file is read, since the driver may write to it as long as the
    // device is open.
    m_manager.reset();
    EXPECT_EQ(finished.calls, 1);
    EXPECT_GE(finished.playTime, 1000u);

    std::ifstream file(m_output, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Two bytes make one sample, and two samples make one stereo frame.
    std::vector<int16_t> stereo(bytes.size() / 2);
    std::memcpy(stereo.data(), bytes.data(), stereo.size() * 2);
    const size_t frames = stereo.size() / 2;
    ASSERT_GT(frames, 44100u);

    // These starting values mean that nothing loud was found: first stays above last, and the
    // assertion after the loop fails.
    size_t first = frames;
    size_t last = 0;
    for (size_t frame = 0; frame < frames; ++frame) {
        // The threshold, about a tenth of full scale, skips the silence the device writes around
        // the tone and faint coding noise at its edges.
        if (std::abs(stereo[2 * frame]) > 3000 || std::abs(stereo[2 * frame + 1]) > 3000) {
            first = std::min(first, frame);
            last = frame;
        }
    }
    ASSERT_LT(first, last);
    // Both ends count, hence the + 1: frames 0 to 44099 make exactly 1.0 second. The tolerance of
    // 0.01 is 441 frames.
    const double seconds = static_cast<double>(last + 1 - first) / 44100.0;
    EXPECT_NEAR(seconds, 1.0, 0.01);

    double loudest = 0.0;
    double loudestHertz = 0.0;
    // Tries 77 frequencies, 50 Hz apart. Over one second of signal the neighbours at 950 and 1050
    // Hz are far weaker than the tone.
    for (double hertz = 200.0; hertz <= 4000.0; hertz += 50.0) {
        const double strength = Strength(stereo, first, last, hertz);
        if (strength > loudest) {
            loudest = strength;
            loudestHertz = hertz;
        }
    }
    // An exact comparison works because the steps are whole numbers, which a double holds without
    // rounding.
    EXPECT_EQ(loudestHertz, 1000.0);
}

} // namespace
} // namespace QL50
