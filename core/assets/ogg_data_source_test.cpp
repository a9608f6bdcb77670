/*
 * Checks the Ogg source and its builder on files encoded on the spot, so the expected lengths
 * follow from the rate, channels and duration given to the encoder. Most tests run both streamed
 * and in memory, since the two use different read and seek callbacks under the same decoder. The
 * later tests cut or alter the encoded bytes to see how far a read goes on bad data. The log text
 * is part of what is checked, as some failures must be logged and others must stay silent.
 */
#include "core/assets/ogg_data_source.h"

#include "core/assets/memory_data_source.h"
#include "core/assets/sound_test_support.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstring>
#include <vector>

namespace QL50 {
namespace {

using test::EncodeTone;

class OggDataSourceTest : public test::SoundTest
{
protected:
    // The whole sound as the source delivers it from the start.
    static std::vector<uint8_t> ReadAll(TSoundDataSource& source)
    {
        // The extra 4096 bytes leave room for a source that delivers too much, so the size of the
        // result would show it.
        std::vector<uint8_t> pcm(static_cast<size_t>(source.GetLength()) + 4096);
        pcm.resize(source.Read(pcm.data(), 0, static_cast<uint32_t>(pcm.size())));
        return pcm;
    }
};

TEST_F(OggDataSourceTest, OpensAStreamWithItsLayoutAndLength)
{
    AddFile("one_second.ogg", EncodeTone(44100, 2, 1.0));
    TOggDataSource source;
    ASSERT_TRUE(source.Open("one_second.ogg", true));
    EXPECT_EQ(source.GetSampleRate(), 44100u);
    EXPECT_EQ(source.GetChannels(), 2u);
    // 44100 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(source.GetLength(), 176400u);
    EXPECT_DOUBLE_EQ(source.GetDuration(), 1.0);
    EXPECT_EQ(ReadAll(source).size(), 176400u);
}

TEST_F(OggDataSourceTest, ANameWithoutExtensionOpensTheOggBesideIt)
{
    AddFile("sounds/click.ogg", EncodeTone(22050, 1, 0.1));
    TOggDataSource source;
    EXPECT_TRUE(source.Open("sounds/click", false));
    EXPECT_EQ(source.GetChannels(), 1u);
    TOggDataSource missing;
    EXPECT_FALSE(missing.Open("sounds/none", true));
    // Neither the fallback to the \".ogg\" name nor a missing file may log anything.
    EXPECT_EQ(m_log.Text(), "");
}

TEST_F(OggDataSourceTest, ReadsAtAnyPositionGiveTheSameBytesAsOneReadFromTheStart)
{
    AddFile("tone.ogg", EncodeTone(44100, 2, 0.5));
    for (bool streamed : {true, false}) {
        TOggDataSource source;
        ASSERT_TRUE(source.Open("tone.ogg", streamed));
        const std::vector<uint8_t> whole = ReadAll(source);
        // Fatal on purpose: the comparisons below index into whole by position and need its full
        // length of 22050 * 4 = 88200 bytes.
        ASSERT_EQ(whole.size(), source.GetLength());

        // Elsewhere (a seek to frame 2,000), then on from there (no seek),
        // then back to the start.
        const uint32_t positions[] = {8000, 8000 + 4000, 0, 80000};
        std::vector<uint8_t> part(4000);
        for (uint32_t position : positions) {
            ASSERT_EQ(source.Read(part.data(), position, 4000), 4000u);
            EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + position))
                << position << (streamed ? " streamed" : " in memory");
        }
        // Only 100 bytes remain before the end, so the request for 4000 is cut to them.
        EXPECT_EQ(source.Read(part.data(), static_cast<uint32_t>(whole.size()) - 100, 4000), 100u);
        // Lies past the last frame, where the decoder refuses the seek and Read gives nothing.
        EXPECT_EQ(source.Read(part.data(), static_cast<uint32_t>(whole.size()) + 400, 4000), 0u);
    }
}

TEST_F(OggDataSourceTest, TheBuilderDecidesHowEachSoundIsHeld)
{
    AddFile("short.ogg", EncodeTone(22050, 1, 1.5));
    AddFile("long.ogg", EncodeTone(22050, 1, 2.5));
    struct Case
    {
        const char* name;
        bool streamed;
        bool keepUncompressed;
        bool decodedWhole;
    };
    // In order: whole because it is short, compressed because it is long, whole because of the
    // setting, and then two streamed sounds, for which neither the length nor the setting counts.
    const Case cases[] = {
        {"short.ogg", false, false, true}, {"long.ogg", false, false, false}, {"long.ogg", false, true, true},
        {"short.ogg", true, false, false}, {"long.ogg", true, true, false},
    };
    for (const Case& c : cases) {
        SetSetting("keepogguncompressed", c.keepUncompressed ? "1" : "0");
        const std::shared_ptr<TSoundDataSource> source = GetOggDataSourceBuilder().Build(c.name, c.streamed);
        ASSERT_TRUE(source) << c.name;
        // The wrapper's type is the visible sign that the sound was decoded whole.
        EXPECT_EQ(dynamic_cast<TMemDataSource*>(source.get()) != nullptr, c.decodedWhole)
            << c.name << " streamed " << c.streamed << " keep " << c.keepUncompressed;
        EXPECT_EQ(source->GetSampleRate(), 22050u);
    }
}

TEST_F(OggDataSourceTest, DataThatIsNotOggIsRefusedWithALogLine)
{
    // The length of 16 is given because the literal holds zero bytes; without it the string would
    // end after \"RIFF\".
    AddFile("voice.ogg", std::string("RIFF\0\0\0\0WAVEfmt ", 16) + std::string(200, 'x'));
    AddFile("empty.ogg", "");
    for (const char* name : {"voice.ogg", "empty.ogg"}) {
        for (bool streamed : {true, false}) {
            EXPECT_FALSE(GetOggDataSourceBuilder().Build(name, streamed)) << name;
        }
    }
    // Two files, each tried streamed and in memory, give one line per attempt.
    EXPECT_EQ(m_log.Count("OGG file could not be opened"), 4);
}

TEST_F(OggDataSourceTest, ATruncatedFileGivesWhatItHasAndNeverHangs)
{
    const std::string whole = EncodeTone(44100, 2, 1.0);
    // Half a file should still hold sound, while the small cuts may end within the stream's
    // headers.
    for (size_t keep : {whole.size() / 2, size_t(60), size_t(4000)}) {
        AddFile("cut.ogg", whole.substr(0, keep));
        for (bool streamed : {true, false}) {
            const std::shared_ptr<TSoundDataSource> source =
                GetOggDataSourceBuilder().Build("cut.ogg", streamed);
            // A cut that leaves nothing to open is a valid outcome; only a source that does open
            // has to keep to the limit.
            if (!source) {
                continue;
            }
            std::vector<uint8_t> pcm(200000);
            // The buffer is larger than the full second of 176400 bytes, so reading beyond it
            // would be noticed. Read must also return at all, which an endless loop over missing
            // data would prevent.
            EXPECT_LE(source->Read(pcm.data(), 0, static_cast<uint32_t>(pcm.size())), 176400u) << keep;
        }
    }
}

TEST_F(OggDataSourceTest, AGapInTheStreamIsSkippedAndTheRestStillPlays)
{
    // Noise, so that the stream has many pages.
    std::string file = test::EncodeOgg(44100, 2, 88200, [](long frame, int channel) {
        // A fixed formula in place of random numbers gives the same file on each run; the
        // remainder of 0 to 2000 becomes a value from -0.3 to 0.3.
        return 0.3f * static_cast<float>((frame * 7919 + channel * 104729) % 2001 - 1000) / 1000.0f;
    });
    // Damage a page in the middle: the decoder reports a hole there and
    // finds its way again at the next page.
    const size_t middle = file.find("OggS", file.size() / 2);
    ASSERT_NE(middle, std::string::npos);
    // The changed bytes lie behind the 27 fixed bytes of the page header, so the page is still
    // found but its checksum no longer matches and it is dropped. The XOR with a non-zero value
    // makes sure that each byte really changes.
    for (size_t i = middle + 30; i < middle + 40; ++i) {
        file[i] = static_cast<char>(file[i] ^ 0x5A);
    }
    AddFile("gap.ogg", file);
    for (bool streamed : {true, false}) {
        TOggDataSource source;
        ASSERT_TRUE(source.Open("gap.ogg", streamed));
        std::vector<uint8_t> pcm(static_cast<size_t>(source.GetLength()));
        const uint32_t delivered = source.Read(pcm.data(), 0, static_cast<uint32_t>(pcm.size()));
        // Losing a page may cost some sound, but stopping at the hole, near the middle of the
        // file, would deliver too little to pass.
        EXPECT_GT(delivered, source.GetLength() * 3 / 4);
    }
    // A hole is skipped without a word; the damage line is for errors that end the sound.
    EXPECT_EQ(m_log.Text(), "");
}

TEST_F(OggDataSourceTest, AnUnderstatedLengthIsNeverReadPast)
{
    // The last page claims a quarter of the frames the stream really holds;
    // its checksum is made good again, so only the length is wrong.
    std::string file = test::EncodeOgg(44100, 1, 44100, [](long frame, int) {
        return 0.3f * static_cast<float>((frame * 7919) % 2001 - 1000) / 1000.0f;
    });
    const size_t last = file.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    auto* header = reinterpret_cast<unsigned char*>(&file[last]);
    // Byte 26 of a page header counts the segments, and that many one-byte segment lengths follow
    // the 27 fixed bytes. Their sum is the length of the body.
    const long headerLength = 27 + header[26];
    long bodyLength = 0;
    for (int i = 0; i < header[26]; ++i) {
        bodyLength += header[27 + i];
    }
    const ogg_int64_t understated = 44100 / 4;
    // Writes the granule position, 8 bytes from offset 6 with the lowest byte first: 11025 is
    // 0x2B11, so 0x11 and 0x2B come first and six zeros follow.
    for (int i = 0; i < 8; ++i) {
        header[6 + i] = static_cast<unsigned char>(understated >> (8 * i));
    }
    ogg_page page;
    // The page points into the string itself, so the new checksum is written straight into file.
    // Without it the decoder would drop the page and the false length would not be seen.
    page.header = header;
    page.header_len = headerLength;
    page.body = header + headerLength;
    page.body_len = bodyLength;
    ogg_page_checksum_set(&page);
    AddFile("short.ogg", file);

    for (bool streamed : {true, false}) {
        TOggDataSource source;
        ASSERT_TRUE(source.Open("short.ogg", streamed));
        // Makes sure the altered length took effect; the true one would be 44100 mono frames of 2
        // bytes.
        ASSERT_LT(source.GetLength(), 44100u * 2);
        std::vector<uint8_t> pcm(44100 * 2 + 4096);
        EXPECT_EQ(source.Read(pcm.data(), 0, static_cast<uint32_t>(pcm.size())), source.GetLength());
        EXPECT_EQ(source.Read(pcm.data(), static_cast<uint32_t>(source.GetLength()), 4096), 0u);
    }
}

} // namespace
} // namespace QL50
