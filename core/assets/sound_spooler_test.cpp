/*
 * Tests the filling of sound data at two levels. The first group calls the spooler directly and
 * compares the bytes it writes with a pattern whose value at any position is known. The second
 * drives TSoundInstanceData on a fake device: a test sets the play and write cursors, calls
 * Update, and checks which half of the buffer was locked and what was written there. Sizes are in
 * bytes, with 4 to a stereo frame.
 */
#include "core/assets/sound_spooler.h"

#include "core/assets/sound_instance_data.h"
#include "core/assets/sound_manager_data.h"
#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace QL50 {
namespace {

using test::TFakeBufferState;
using test::TPatternSource;

// Half of the 524288 byte buffer, 262144 bytes, is the amount one refill writes.
constexpr uint32_t kHalf = TSoundInstanceData::kBufferSize / 2;

// The spooler just holds this sound to keep it alive; the data comes from the source given beside
// it.
std::shared_ptr<TSound> AnySound()
{
    return std::make_shared<TSound>("any", 0, false);
}

// Whether bytes hold the source's pattern from a position on.
::testing::AssertionResult HoldsPattern(const uint8_t* bytes, uint32_t count, uint64_t from)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] != TPatternSource::ByteAt(from + i)) {
            return ::testing::AssertionFailure() << "byte " << i << " is not the pattern at " << from + i;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsSilent(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) {
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(bytes[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(SoundSpoolerTest, AShortSoundIsWrittenOnceAndPaddedWithSilence)
{
    TSoundSpooler spooler(std::make_shared<TPatternSource>(44100, 2, 250), AnySound());
    // The filler 0xEE shows that the rest of the buffer is really cleared, and the 77 below that
    // the count is set and not added to.
    std::vector<uint8_t> out(4096, 0xEE);
    uint32_t written = 77;
    EXPECT_FALSE(spooler.Fill(4096, out.data(), written, false));
    // 250 stereo frames of 16 bits are 1000 bytes, leaving 3096 bytes of silence.
    EXPECT_EQ(written, 1000u);
    EXPECT_TRUE(HoldsPattern(out.data(), 1000, 0));
    EXPECT_TRUE(IsSilent(out.data() + 1000, 3096));
    EXPECT_EQ(spooler.GetTotalDuration(), 0.0f);

    EXPECT_FALSE(spooler.Fill(4096, out.data(), written, false));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(IsSilent(out.data(), 4096));
}

// With a loop of 1000 bytes, the first fill of 2500 takes two rounds and a half. The second goes
// on at byte 500 and wraps after 500 bytes, so the position is kept between fills.
TEST(SoundSpoolerTest, ALoopedSoundGoesOnFromItsStartWithinTheSameFill)
{
    TSoundSpooler spooler(std::make_shared<TPatternSource>(44100, 2, 250), AnySound());
    std::vector<uint8_t> out(2500);
    uint32_t written = 0;
    EXPECT_TRUE(spooler.Fill(2500, out.data(), written, true));
    EXPECT_EQ(written, 2500u);
    EXPECT_TRUE(HoldsPattern(out.data(), 1000, 0));
    EXPECT_TRUE(HoldsPattern(out.data() + 1000, 1000, 0));
    EXPECT_TRUE(HoldsPattern(out.data() + 2000, 500, 0));
    EXPECT_TRUE(spooler.Fill(600, out.data(), written, true));
    EXPECT_TRUE(HoldsPattern(out.data(), 500, 500));
    EXPECT_TRUE(HoldsPattern(out.data() + 500, 100, 0));
}

// One source is empty, the other claims 1000 bytes but delivers none. Both must end although
// looping is asked for, since starting over would keep Fill in its loop for ever.
TEST(SoundSpoolerTest, ALoopedSourceThatGivesNothingFromItsStartEnds)
{
    auto failing = std::make_shared<TPatternSource>(44100, 2, 250);
    failing->deliverable = 0;
    const std::shared_ptr<TSoundDataSource> sources[] = {
        std::make_shared<TPatternSource>(44100, 2, 0),
        failing,
    };
    for (const auto& source : sources) {
        TSoundSpooler spooler(source, AnySound());
        std::vector<uint8_t> out(4096);
        uint32_t written = 1;
        EXPECT_FALSE(spooler.Fill(4096, out.data(), written, true));
        EXPECT_EQ(written, 0u);
    }
}

TEST(SoundSpoolerTest, AShortReadIsTheEndOfTheData)
{
    auto source = std::make_shared<TPatternSource>(44100, 2, 1000);
    // The source claims 4000 bytes but stops after 1200, and the spooler has to count what it got.
    source->deliverable = 1200;
    TSoundSpooler spooler(source, AnySound());
    std::vector<uint8_t> out(8000);
    uint32_t written = 0;
    EXPECT_FALSE(spooler.Fill(8000, out.data(), written, false));
    EXPECT_EQ(written, 1200u);
}

TEST(SoundSpoolerTest, StartPositionsAreWholeFramesAndNeverPassTheEnd)
{
    struct Case
    {
        uint32_t rate;
        uint32_t channels;
        float seconds;
        uint32_t firstByte;
        uint32_t written;
    };
    // This makes 400000 bytes in stereo and 200000 in mono, or about 2.27 seconds at 44100 Hz, so
    // a start at 5 seconds lies past the end.
    const uint64_t frames = 100000;
    const Case cases[] = {
        {44100, 2, 1.5f, 264600, 400000 - 264600},
        {22050, 1, 0.5f, 22050, 200000 - 22050},
        {44100, 2, 0.0f, 0, 4096},
        {44100, 2, -3.0f, 0, 4096},
        {44100, 2, 5.0f, 0, 0},
        {44100, 2, 1e30f, 0, 0},
    };
    for (const Case& c : cases) {
        TSoundSpooler spooler(std::make_shared<TPatternSource>(c.rate, c.channels, frames), AnySound());
        spooler.SetBytePosition(c.seconds);
        std::vector<uint8_t> out(400000);
        uint32_t written = 0;
        // An expected count of 4096 also selects the small fill; the other cases ask for more than
        // remains and so measure the distance to the end.
        spooler.Fill(c.written == 4096 ? 4096 : 400000, out.data(), written, false);
        EXPECT_EQ(written, c.written) << c.seconds;
        if (written > 0) {
            EXPECT_TRUE(HoldsPattern(out.data(), 16, c.firstByte)) << c.seconds;
        }
    }
}

// The refill of a playback object against a buffer whose cursors the test
// moves.
class SoundRefillTest : public ::testing::Test
{
protected:
    // Wrapping the fake device in TSoundManagerData makes it the current output, which is where
    // new playback objects get their buffer.
    SoundRefillTest() : m_device(std::make_unique<test::TFakeDevice>(m_buffers)) {}

    // Play alone does not start the buffer; the first Update fills a half and then starts it, so a
    // test may still set a position in between.
    std::unique_ptr<TSoundInstanceData> Make(uint64_t frames, bool looped)
    {
        m_source = std::make_shared<TPatternSource>(44100, 2, frames);
        auto data = std::make_unique<TSoundInstanceData>(TClock::Create(), m_source, AnySound(), looped);
        data->Play(true, 0.0f);
        return data;
    }

    // The newest buffer, so a test that makes several playback objects in turn sees the latest
    // one's.
    TFakeBufferState& Buffer() { return *m_buffers->back(); }

    void Cursors(uint32_t play, uint32_t write)
    {
        Buffer().play = play;
        Buffer().write = write;
    }

    // This has to stay declared above m_device: members are initialised in this order, and the
    // device is built from the list.
    std::shared_ptr<std::vector<std::shared_ptr<TFakeBufferState>>> m_buffers =
        std::make_shared<std::vector<std::shared_ptr<TFakeBufferState>>>();
    TSoundManagerData m_device;
    std::shared_ptr<TPatternSource> m_source;
};

TEST_F(SoundRefillTest, TheBufferHasTheSourcesLayoutAndAFixedSize)
{
    auto data = Make(1000, false);
    EXPECT_EQ(Buffer().size, 524288u);
    EXPECT_EQ(Buffer().format.channels, 2);
    EXPECT_EQ(Buffer().format.sampleRate, 44100);
}

TEST_F(SoundRefillTest, TheHalfThePlayCursorIsNotInIsKeptFilled)
{
    // A million frames are 4000000 bytes, far more than the four halves read here, so the end of
    // the data plays no part.
    auto data = Make(1000000, false);
    EXPECT_FALSE(Buffer().playing);

    // The start fills the first half and only then plays.
    data->Update();
    ASSERT_EQ(Buffer().locks.size(), 1u);
    EXPECT_EQ(Buffer().locks[0], std::make_pair(0u, kHalf));
    EXPECT_TRUE(HoldsPattern(Buffer().data.data(), kHalf, 0));
    EXPECT_TRUE(Buffer().playing);
    EXPECT_EQ(Buffer().plays, 1);

    // The next tick fills the second half while the first plays.
    data->Update();
    ASSERT_EQ(Buffer().locks.size(), 2u);
    EXPECT_EQ(Buffer().locks[1], std::make_pair(kHalf, kHalf));
    EXPECT_TRUE(HoldsPattern(Buffer().data.data() + kHalf, kHalf, kHalf));

    struct Step
    {
        uint32_t play;
        uint32_t write;
        size_t locks; // after the tick
        uint64_t from;
    };
    // A step with a from of 0 expects no new lock. The others name the position in the source
    // where the refilled half begins, which grows by one half with each refill.
    const Step steps[] = {
        {4096, 8192, 2, 0},                       // both halves already filled
        {kHalf + 10, kHalf + 4096, 3, 2 * kHalf}, // playing the second half: refill the first
        {kHalf + 90000, kHalf + 94096, 3, 0},
        {2 * kHalf - 100, 3996, 3, 0}, // the write cursor has wrapped: wait
        {100, 4196, 4, 3 * kHalf},     // back in the first half: refill the second
    };
    for (const Step& step : steps) {
        Cursors(step.play, step.write);
        data->Update();
        ASSERT_EQ(Buffer().locks.size(), step.locks) << step.play;
        if (step.from != 0) {
            const uint32_t offset = Buffer().locks.back().first;
            EXPECT_TRUE(HoldsPattern(Buffer().data.data() + offset, kHalf, step.from)) << step.play;
        }
    }
    EXPECT_FALSE(data->IsDone());
    EXPECT_EQ(Buffer().plays, 1);
}

// The 40000 bytes of data fit into the first half and the second is filled with silence. Reaching
// that silence proves that the data has been heard.
TEST_F(SoundRefillTest, AShortSoundEndsOnceThePlayCursorReachesTheSilentHalf)
{
    auto data = Make(10000, false);
    data->Update();
    EXPECT_TRUE(HoldsPattern(Buffer().data.data(), 40000, 0));
    EXPECT_TRUE(IsSilent(Buffer().data.data() + 40000, kHalf - 40000));
    EXPECT_TRUE(data->IsDataEnded());

    data->Update();
    EXPECT_TRUE(Buffer().HalfIsSilent(2));

    // Even past byte 40000 the sound is not done; what counts is leaving the half that held data.
    for (uint32_t play : {1000u, 40000u, kHalf - 10}) {
        Cursors(play, play + 4096);
        data->Update();
        EXPECT_FALSE(data->IsDone()) << play;
    }
    Cursors(kHalf + 10, kHalf + 4106);
    data->Update();
    EXPECT_TRUE(data->IsDone());
    EXPECT_FALSE(Buffer().playing);
    // The final tick stops the buffer without filling it again.
    EXPECT_EQ(Buffer().locks.size(), 2u);
}

TEST_F(SoundRefillTest, ALoopedSoundNeverRunsDry)
{
    auto data = Make(10000, true);
    data->Update();
    EXPECT_TRUE(HoldsPattern(Buffer().data.data(), 40000, 0));
    EXPECT_TRUE(HoldsPattern(Buffer().data.data() + 40000, 40000, 0));
    for (int round = 0; round < 6; ++round) {
        // The play cursor changes halves from round to round, so later rounds ask for a new fill;
        // one half holds more than six rounds of the 40000 byte loop.
        Cursors(round % 2 ? kHalf + 10 : 10, (round % 2 ? kHalf : 0) + 4106);
        data->Update();
        EXPECT_FALSE(data->IsDataEnded());
        EXPECT_FALSE(data->IsDone());
    }
}

TEST_F(SoundRefillTest, AStartAtOrPastTheEndEndsAfterOneSilentHalf)
{
    // The sound is exactly one second long, so the first start lies on its end and the second well
    // past it.
    for (float start : {1.0f, 7.5f}) {
        auto data = Make(44100, false);
        data->SetPosition(start);
        data->Update();
        EXPECT_TRUE(Buffer().HalfIsSilent(1)) << start;
        EXPECT_TRUE(Buffer().playing);
        // No half ever held data, so the second update ends the sound although the cursor has not
        // moved.
        data->Update();
        EXPECT_TRUE(data->IsDone()) << start;
        EXPECT_FALSE(Buffer().playing);
    }
}

TEST_F(SoundRefillTest, AStartOffsetIsWhereTheFirstFillReads)
{
    auto data = Make(441000, false);
    data->SetPosition(1.5f);
    data->Update();
    // 1.5 × 44100 frames × 4 bytes = 264600.
    EXPECT_TRUE(HoldsPattern(Buffer().data.data(), kHalf, 264600));
}

TEST_F(SoundRefillTest, AStoppedOrPausedBufferIsNotRefilled)
{
    auto data = Make(1000000, false);
    data->Update();
    data->Pause(true, 0.0f);
    EXPECT_FALSE(Buffer().playing);
    data->Update();
    // The second half is still due at this point, so an unchanged count shows that the pause held
    // the refill back; after the resume it is made.
    EXPECT_EQ(Buffer().locks.size(), 1u);
    data->Pause(false, 0.0f);
    EXPECT_TRUE(Buffer().playing);
    data->Update();
    EXPECT_EQ(Buffer().locks.size(), 2u);
    data->Stop(0.0f);
    EXPECT_TRUE(data->IsDone());
    data->Update();
    EXPECT_EQ(Buffer().locks.size(), 2u);
}

} // namespace
} // namespace QL50
