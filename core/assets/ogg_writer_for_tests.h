/*
 * Encodes samples from a callback into a complete Ogg Vorbis file held in a string. Samples pass
 * in chunks through the Vorbis encoder, which makes packets; the Ogg stream gathers these into
 * pages, and each finished page is appended to the string. EncodeTone feeds the same path with a
 * sine wave.
 */
#pragma once

// Ogg Vorbis files made on the spot for tests and benchmarks.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace QL50::test {

// An Ogg Vorbis file of frames sample frames; sample(frame, channel) gives
// values in -1..1. Empty when the encoder refuses the layout.
inline std::string EncodeOgg(int rate, int channels, long frames,
                             const std::function<float(long, int)>& sample)
{
    std::string file;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return file;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;
    const auto appendPage = [&] {
        file.append(reinterpret_cast<const char*>(page.header), page.header_len);
        file.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };

    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing sends out the three headers even if their page is not full, as Vorbis wants the
    // sound to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage();
    }

    // Takes out all blocks the encoder can complete so far. Samples that do not yet fill a block
    // stay inside it for the next call, and pageout likewise holds packets back until a page is
    // due.
    const auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage();
                }
            }
        }
    };
    constexpr long kChunk = 4096;
    for (long start = 0; start < frames; start += kChunk) {
        // The last chunk is shorter: 44100 frames make ten chunks of 4096 and one of 3140.
        const long count = std::min(kChunk, frames - start);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (int c = 0; c < channels; ++c) {
            for (long i = 0; i < count; ++i) {
                buffer[c][i] = sample(start + i, c);
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain();
    }
    // Zero samples mark the end of the sound, which lets the encoder release its last blocks and
    // flag the final packet. The flush after it writes the page that is still partly filled.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage();
    }

    // Block and encoder state refer to info, so info is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return file;
}

inline std::string EncodeTone(int rate, int channels, double seconds, double hertz = 1000.0,
                              float amplitude = 0.5f)
{
    // Rounded rather than cut, so that a product falling just below a whole number, as 0.1 s times
    // a rate may, does not lose a frame. The channel is ignored: all channels carry the same tone.
    return EncodeOgg(rate, channels, std::lround(seconds * rate), [=](long frame, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * M_PI * hertz * frame / rate));
    });
}

} // namespace QL50::test
