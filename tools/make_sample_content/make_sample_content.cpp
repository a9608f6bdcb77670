// Draws the pictures and composes the sounds of the sample content, so that
// every binary file under content/ (but the fonts) can be made again from
// source:
//   make_sample_content <content folder> <art folder>
// writes the pictures, palettes, icons, sounds and music that main() lists,
// each below the folder of the surface or manager that loads it, and renders
// every SVG source of the art folder (tools/sample_art) that
// sample_art::Pieces() names. The output
// depends on nothing but this file and the libraries' versions: the streams
// carry a fixed serial number.
#include "epilogue_movie.h"
#include "sample_art.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

struct Colour
{
    double r, g, b, a;
};

Colour Mix(const Colour& from, const Colour& to, double t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

class Picture
{
public:
    Picture(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height * 4, 0)
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Lays the colour over the pixel with the given coverage (0..1).
    void Blend(int x, int y, const Colour& colour, double coverage)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0.0)
            return;
        uint8_t* p = &m_pixels[(size_t(y) * m_width + x) * 4];
        const double a = std::clamp(colour.a * coverage, 0.0, 1.0);
        const double below = p[3] / 255.0;
        const double out = a + below * (1.0 - a);
        const double channels[3] = {colour.r, colour.g, colour.b};
        for (int c = 0; c < 3; ++c) {
            const double mixed = out > 0.0 ? (channels[c] * a + p[c] / 255.0 * below * (1.0 - a)) / out : 0.0;
            p[c] = uint8_t(std::lround(std::clamp(mixed, 0.0, 1.0) * 255.0));
        }
        p[3] = uint8_t(std::lround(out * 255.0));
    }

    // Fills every pixel where the shape holds, with 4 x 4 samples a pixel
    // for smooth edges; colourAt gives the colour at a pixel centre.
    void Fill(const std::function<bool(double x, double y)>& inside,
              const std::function<Colour(double x, double y)>& colourAt)
    {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
                if (hits > 0)
                    Blend(x, y, colourAt(x + 0.5, y + 0.5), hits / 16.0);
            }
        }
    }

    bool SavePng(const std::filesystem::path& path) const
    {
        std::string png;
        return sample_art::EncodePng(m_width, m_height, m_pixels, png) && WriteBytes(path, png);
    }

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
};

Colour Rgb(int r, int g, int b, double a = 1.0)
{
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

bool InDisc(double x, double y, double cx, double cy, double radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool InRoundedRect(double x, double y, double left, double top, double right, double bottom, double radius)
{
    if (x < left || x > right || y < top || y > bottom)
        return false;
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return InDisc(x, y, cx, cy, radius);
}

// The whole screen: night blue, lighter at the top.
Picture Background()
{
    Picture picture(1024, 768);
    const Colour top = Rgb(34, 46, 86);
    const Colour bottom = Rgb(10, 14, 32);
    picture.Fill([](double, double) { return true; },
                 [&](double, double y) { return Mix(top, bottom, y / 768.0); });
    return picture;
}

// A disc of the colour in a dark ring, with a soft highlight up and left;
// its middle is the plain colour.
Picture Emblem(const Colour& colour)
{
    Picture picture(160, 160);
    const Colour ring = Mix(colour, Rgb(0, 0, 0), 0.55);
    picture.Fill([](double x, double y) { return InDisc(x, y, 80, 80, 78); },
                 [&](double, double) { return ring; });
    picture.Fill([](double x, double y) { return InDisc(x, y, 80, 80, 70); },
                 [&](double, double) { return colour; });
    picture.Fill([](double x, double y) { return InDisc(x, y, 56, 52, 16); },
                 [](double, double) { return Rgb(255, 255, 255, 0.45); });
    return picture;
}

// A rounded button face: a border, and a fill a little lighter at the top.
Picture ButtonFace(const Colour& fill, const Colour& border)
{
    Picture picture(240, 64);
    picture.Fill([](double x, double y) { return InRoundedRect(x, y, 0, 0, 240, 64, 16); },
                 [&](double, double) { return border; });
    const Colour light = Mix(fill, Rgb(255, 255, 255), 0.18);
    picture.Fill([](double x, double y) { return InRoundedRect(x, y, 4, 4, 236, 60, 12); },
                 [&](double, double y) { return Mix(light, fill, std::clamp((y - 4) / 28.0, 0.0, 1.0)); });
    return picture;
}

// A picture of one colour, edge to edge: the epilogue's swatch.
Picture Flat(int width, int height, const Colour& colour)
{
    Picture picture(width, height);
    picture.Fill([](double, double) { return true; }, [&](double, double) { return colour; });
    return picture;
}

// The texture of the COLLADA walker, 64 x 64: a teal and white check of
// 8-pixel squares.
Picture WalkerCheck()
{
    Picture picture(64, 64);
    picture.Fill([](double, double) { return true; },
                 [](double x, double y) {
                     const bool teal = ((int(x) / 8) + (int(y) / 8)) % 2 == 0;
                     return teal ? Rgb(20, 150, 160) : Rgb(245, 245, 245);
                 });
    return picture;
}

// The background of an inventory piece counter, 40 x 24: a dark rounded
// plate with a light rim.
Picture CounterPlate()
{
    Picture picture(40, 24);
    picture.Fill([](double x, double y) { return InRoundedRect(x, y, 0, 0, 40, 24, 8); },
                 [](double, double) { return Rgb(200, 170, 90); });
    picture.Fill([](double x, double y) { return InRoundedRect(x, y, 2, 2, 38, 22, 6); },
                 [](double, double) { return Rgb(40, 30, 20, 0.85); });
    return picture;
}

// Eight frames of 64 x 64 side by side: a ring of eight dots whose bright
// dot goes round, trailing fainter ones.
Picture SpinnerSheet()
{
    Picture picture(8 * 64, 64);
    for (int frame = 0; frame < 8; ++frame) {
        for (int dot = 0; dot < 8; ++dot) {
            const double angle = dot * kPi / 4.0 - kPi / 2.0;
            const double cx = frame * 64 + 32 + 22 * std::cos(angle);
            const double cy = 32 + 22 * std::sin(angle);
            const int behind = (frame - dot + 8) % 8;
            const double light = 1.0 - behind / 8.0;
            const Colour colour = Mix(Rgb(90, 90, 110, 0.5), Rgb(255, 214, 64, 1.0), light * light);
            picture.Fill([&](double x, double y) { return InDisc(x, y, cx, cy, 6.5); },
                         [&](double, double) { return colour; });
        }
    }
    return picture;
}

// A particle's picture, 16 x 16: a warm white glow, opaque in the middle and
// fading to nothing at the edge, for additive drawing.
Picture Spark()
{
    Picture picture(16, 16);
    picture.Fill([](double x, double y) { return InDisc(x, y, 8, 8, 8); },
                 [](double x, double y) {
                     const double d = std::sqrt((x - 8) * (x - 8) + (y - 8) * (y - 8)) / 8.0;
                     const double glow = std::clamp(1.0 - d, 0.0, 1.0);
                     return Colour{1.0, 0.85 + 0.15 * glow, 0.45 + 0.55 * glow, glow * glow};
                 });
    return picture;
}

// The hint stars' picture, 16 x 16: a white five-pointed star with a warm
// rim, point up, on transparent.
Picture Star()
{
    Picture picture(16, 16);
    const double cx = 8.0, cy = 8.5, outer = 7.8, inner = 3.2;
    double px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const double angle = -kPi / 2 + i * kPi / 5;
        const double radius = i % 2 == 0 ? outer : inner;
        px[i] = cx + radius * std::cos(angle);
        py[i] = cy + radius * std::sin(angle);
    }
    // Even-odd crossing test over the star's outline.
    auto inside = [&](double x, double y) {
        bool in = false;
        for (int i = 0, j = 9; i < 10; j = i++)
            if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
                in = !in;
        return in;
    };
    picture.Fill(inside, [&](double x, double y) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / outer;
        return Mix(Colour{1.0, 1.0, 1.0, 1.0}, Colour{1.0, 0.85, 0.35, 1.0}, std::clamp(d, 0.0, 1.0));
    });
    return picture;
}

// Sixteen 16 x 16 swatches of exact colours side by side; boxes cut the
// inner 8 x 8 texels of one, so filtering never mixes two swatches. The
// first swatch (black) has the given opacity: the dialogs' dimming is a
// half-transparent black.
Picture Palette(double blackOpacity = 1.0)
{
    static const int kSwatches[16][3] = {
        {0, 0, 0},      {255, 255, 255}, {128, 128, 128}, {200, 200, 200}, {64, 64, 64}, {220, 40, 40},
        {40, 180, 60},  {40, 80, 220},   {240, 210, 40},  {139, 69, 19},   {20, 30, 90}, {0, 128, 128},
        {120, 40, 160}, {240, 140, 20},  {240, 120, 180}, {60, 200, 230},
    };
    Picture picture(256, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x) {
            const int* c = kSwatches[x / 16];
            picture.Blend(x, y, Rgb(c[0], c[1], c[2], x < 16 ? blackOpacity : 1.0), 1.0);
        }
    return picture;
}

// An Ogg Vorbis stream of the mono samples (-1..1); empty when the encoder
// refuses.
std::string EncodeOgg(int rate, const std::vector<float>& samples, float quality)
{
    std::string file;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return file;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "make_sample_content");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x564d5234);
    ogg_page page;
    ogg_packet packet;
    const auto appendPage = [&] {
        file.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        file.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    };

    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage();

    const auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    appendPage();
            }
        }
    };
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < samples.size(); at += kChunk) {
        const size_t count = std::min(kChunk, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, int(count));
        std::copy(samples.begin() + long(at), samples.begin() + long(at + count), buffer[0]);
        vorbis_analysis_wrote(&dsp, int(count));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return file;
}

// A short bright tick.
std::vector<float> Click()
{
    constexpr int kRate = 44100;
    std::vector<float> samples(size_t(kRate * 0.09));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double tone = std::sin(2 * kPi * 1760 * t) + 0.4 * std::sin(2 * kPi * 2640 * t);
        samples[i] = float(0.45 * tone * std::exp(-t * 55.0));
    }
    return samples;
}

double NoteFrequency(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds a plucked note: a soft tone with a quick attack and a long decay.
void AddNote(std::vector<float>& samples, int rate, double start, double length, int midi, double volume,
             double decay)
{
    const double frequency = NoteFrequency(midi);
    const size_t first = size_t(start * rate);
    const size_t count = size_t(length * rate);
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const double attack = std::min(1.0, t / 0.012);
        const double release = std::min(1.0, (length - t) / 0.03);
        const double envelope = attack * release * std::exp(-t * decay);
        const double tone = std::sin(2 * kPi * frequency * t) + 0.35 * std::sin(4 * kPi * frequency * t) +
                            0.12 * std::sin(6 * kPi * frequency * t);
        samples[first + i] += float(volume * envelope * tone);
    }
}

// Eight seconds of a calm tune in A minor over a bass line; it ends where it
// began, so it repeats without a seam.
std::vector<float> Theme()
{
    constexpr int kRate = 22050;
    constexpr double kBeat = 0.25;
    std::vector<float> samples(size_t(kRate * 32 * kBeat), 0.0f);
    // MIDI notes, one an eighth; 0 rests.
    const int melody[32] = {69, 72, 76, 74, 72, 0, 69, 67, 65, 69, 72, 74, 72, 0,  69, 0,
                            67, 71, 74, 72, 71, 0, 67, 64, 64, 67, 69, 71, 72, 71, 69, 0};
    for (int i = 0; i < 32; ++i) {
        if (melody[i] != 0)
            AddNote(samples, kRate, i * kBeat, kBeat * 1.6, melody[i], 0.22, 3.0);
    }
    const int bass[4] = {45, 41, 43, 40};
    for (int bar = 0; bar < 4; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            AddNote(samples, kRate, (bar * 8 + beat * 2) * kBeat, kBeat * 2, bass[bar] + (beat == 2 ? 7 : 0),
                    0.18, 2.0);
    }
    for (float& sample : samples)
        sample = std::clamp(sample, -0.95f, 0.95f);
    return samples;
}

// Two soft bell tones, 880 Hz then 1320 Hz, in 0.4 seconds.
std::vector<float> Chime()
{
    constexpr int kRate = 22050;
    std::vector<float> samples(size_t(kRate * 0.4), 0.0f);
    for (const auto& [start, frequency] : {std::pair<double, double>{0.0, 880.0}, {0.15, 1320.0}}) {
        const size_t first = size_t(start * kRate);
        for (size_t i = first; i < samples.size(); ++i) {
            const double t = double(i - first) / kRate;
            const double attack = std::min(1.0, t / 0.005);
            const double release = std::min(1.0, (0.4 - start - t) / 0.02);
            samples[i] +=
                float(0.3 * attack * release * std::exp(-t * 9.0) * std::sin(2 * kPi * frequency * t));
        }
    }
    return samples;
}

// A stand-in voice: five short syllable blips at speech-like pitches, each a
// buzz shaped by a vowel-like resonance, over 1.2 seconds.
std::vector<float> VoiceLamp()
{
    constexpr int kRate = 22050;
    std::vector<float> samples(size_t(kRate * 1.2), 0.0f);
    const double pitches[5] = {180.0, 210.0, 165.0, 195.0, 150.0};
    const double formants[5] = {700.0, 500.0, 900.0, 600.0, 400.0};
    for (int syllable = 0; syllable < 5; ++syllable) {
        const size_t first = size_t((0.05 + syllable * 0.23) * kRate);
        const size_t count = size_t(0.18 * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double t = double(i) / kRate;
            const double envelope = std::sin(kPi * t / 0.18);
            double tone = 0.0;
            for (int harmonic = 1; harmonic <= 8; ++harmonic) {
                const double frequency = pitches[syllable] * harmonic;
                const double distance = (frequency - formants[syllable]) / 300.0;
                tone += std::exp(-distance * distance) * std::sin(2 * kPi * frequency * t) / harmonic;
            }
            samples[first + i] += float(0.4 * envelope * tone);
        }
    }
    for (float& sample : samples)
        sample = std::clamp(sample, -0.95f, 0.95f);
    return samples;
}

// A page turned: a breath of paper noise, 0.35 seconds, that swells and
// fades while its band slides down, as a sheet's edge sweeps past. The noise
// comes from a fixed linear congruential sequence, so the file is the same
// every time.
std::vector<float> PageTurn()
{
    constexpr int kRate = 22050;
    constexpr double kLength = 0.35;
    std::vector<float> samples(size_t(kRate * kLength), 0.0f);
    uint32_t seed = 0x5eed1234u;
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        // Two one-pole filters: their difference keeps a band whose top
        // falls from about 4 kHz to 1 kHz.
        const double top = 0.65 - 0.45 * (t / kLength);
        low += top * (noise - low);
        band += 0.08 * (low - band);
        const double envelope = std::sin(kPi * t / kLength) * (1.0 - 0.5 * t / kLength);
        samples[i] = float(0.9 * envelope * (low - band));
    }
    return samples;
}

// A dull thud, 0.2 seconds: 110 Hz with its octave, falling quickly, for a
// click that does nothing.
std::vector<float> Thud()
{
    constexpr int kRate = 22050;
    std::vector<float> samples(size_t(kRate * 0.2), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double frequency = 110.0 * (1.0 - 0.2 * t / 0.2);
        samples[i] = float(0.6 * attack * std::exp(-t * 22.0) *
                           (std::sin(2 * kPi * frequency * t) + 0.3 * std::sin(4 * kPi * frequency * t)));
    }
    return samples;
}

// A soft two-second room tone that loops without a click: low hum partials
// whose periods divide the length.
std::vector<float> AmbienceLoop()
{
    constexpr int kRate = 22050;
    std::vector<float> samples(size_t(kRate * 2), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        samples[i] = float(0.12 * std::sin(2 * kPi * 110.0 * t) + 0.06 * std::sin(2 * kPi * 165.0 * t) +
                           0.03 * std::sin(2 * kPi * 0.5 * t) * std::sin(2 * kPi * 220.0 * t));
    }
    return samples;
}

// A one-second electric hum that loops without a click: a mains tone and its
// harmonics, whole periods in the second.
std::vector<float> HumLoop()
{
    constexpr int kRate = 22050;
    std::vector<float> samples(size_t(kRate), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        samples[i] = float(0.10 * std::sin(2 * kPi * 100.0 * t) + 0.05 * std::sin(2 * kPi * 200.0 * t) +
                           0.02 * std::sin(2 * kPi * 300.0 * t));
    }
    return samples;
}

// Four seconds of one sustained A minor chord, swelling in and out so that
// the package's tracks meet without a click.
std::vector<float> StudyChord()
{
    constexpr int kRate = 22050;
    constexpr double kLength = 4.0;
    std::vector<float> samples(size_t(kRate * kLength), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double envelope = std::sin(kPi * t / kLength);
        double tone = 0.0;
        for (const int midi : {57, 60, 64, 69})
            tone += std::sin(2 * kPi * NoteFrequency(midi) * t);
        samples[i] = float(0.12 * envelope * tone);
    }
    return samples;
}

// The main theme's second part: a rising arpeggio over two seconds.
std::vector<float> ThemeArpeggio()
{
    constexpr int kRate = 22050;
    constexpr double kStep = 0.25;
    std::vector<float> samples(size_t(kRate * 8 * kStep), 0.0f);
    const int notes[8] = {57, 60, 64, 69, 72, 69, 64, 60};
    for (int i = 0; i < 8; ++i)
        AddNote(samples, kRate, i * kStep, kStep * 1.5, notes[i], 0.2, 3.0);
    for (float& sample : samples)
        sample = std::clamp(sample, -0.95f, 0.95f);
    return samples;
}

// The menu's drifting clouds: soft white blobs on clear ground, 256 x 64.
Picture Clouds()
{
    Picture picture(256, 64);
    const double blobs[][3] = {{40, 36, 18}, {64, 28, 22}, {90, 38, 16}, {170, 30, 20}, {196, 36, 16}};
    for (const auto& b : blobs)
        picture.Fill([&](double x, double y) { return InDisc(x, y, b[0], b[1], b[2]); },
                     [](double, double) { return Rgb(235, 240, 250, 0.8); });
    return picture;
}

// The particle scripts that mark the places worth a look: sparks in the form
// of particles/spark.lua, each kind in a texture and pace of its own.
std::string InterestingParticles(const char* what, const char* texture, int spread, double life)
{
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "pPosition:Init(dPos + f2dRadius(%d))\n"
                  "pVelocity:Init(Vec2(fRange(-30, 30), fRange(-40, 10)))\n"
                  "pColor:Init(dColor * 1)\n",
                  spread);
    char lifeLine[80];
    std::snprintf(lifeLine, sizeof lifeLine, "pLife:Init(fRange(%.1f, %.1f))\n", life * 0.8, life * 1.2);
    return std::string("-- ") + what +
           ": sparks rising from the effect's source point (\"dPos\") in its\n"
           "-- colour (\"dColor\") and size (\"dScale\"), fading as they go. They come\n"
           "-- only while the effect generates (\"gActive\" not false), \"particles\" of\n"
           "-- them a second. Written by tools/make_sample_content.\n"
           "RequireVelocity()\n"
           "pLife = Allocate(1)\n"
           "SetNumParticles(200)\n"
           "SetTexture(\"" +
           texture +
           "\")\n"
           "SetBlendMode(kBlendAdditiveAlpha)\n"
           "\n" +
           numbers + "pScale:Init(dScale * fRange(0.7, 1.3))\n" + lifeLine +
           "\n"
           "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
           "pLife:Anim(pLife - fTimeScale(1))\n"
           "pColor:Anim(fAlpha(pColor, pLife * 2))\n"
           "Anim(fExpire(fLess(pLife, 0)))\n"
           "\n"
           "local emit = NewParticleGenerator()\n"
           "\n"
           "function Update(seconds)\n"
           "    if gActive ~= false then\n"
           "        CreateParticles(emit(math.max(particles or 25, 1), seconds * 1000))\n"
           "    end\n"
           "end\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <content folder> <art folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path art = argv[2];
    // The drawn pictures first: a source that does not render stops the
    // tool, naming the file, before anything else is written.
    for (const sample_art::Piece& piece : sample_art::Pieces()) {
        std::string png, error;
        if (!sample_art::RenderPiece(art, piece, png, error)) {
            std::fprintf(stderr, "make_sample_content: %s\n", error.c_str());
            return 1;
        }
        const std::filesystem::path target = root / piece.target;
        std::filesystem::create_directories(target.parent_path());
        if (!WriteBytes(target, png)) {
            std::fprintf(stderr, "make_sample_content: could not write %s\n", target.string().c_str());
            return 1;
        }
    }
    for (const char* folder :
         {"images", "anims", "particles", "sounds", "music", "dev/showcase/images", "dev/overlay/images",
          "gui/controls/checkbox/images", "gui/controls/slider/images", "gui/cursor/images",
          "gui/border/images", "gui/dialogue/images", "icons/images", "gui/auxilary/images",
          "gui/journal_images/images"})
        std::filesystem::create_directories(root / folder);

    bool ok = true;
    ok = Background().SavePng(root / "images/background.png") && ok;
    std::filesystem::create_directories(root / "models/textures");
    ok = WalkerCheck().SavePng(root / "models/textures/walker.png") && ok;
    ok = Emblem(Rgb(240, 150, 40)).SavePng(root / "images/emblem.png") && ok;
    ok = Emblem(Rgb(40, 190, 200)).SavePng(root / "images/emblem_alt.png") && ok;
    ok = ButtonFace(Rgb(56, 150, 72), Rgb(18, 60, 26)).SavePng(root / "images/button_normal.png") && ok;
    ok = ButtonFace(Rgb(30, 96, 44), Rgb(10, 40, 16)).SavePng(root / "images/button_pressed.png") && ok;
    ok = ButtonFace(Rgb(84, 190, 104), Rgb(24, 80, 34)).SavePng(root / "images/button_over.png") && ok;
    ok = SpinnerSheet().SavePng(root / "anims/spinner.png") && ok;
    ok = Spark().SavePng(root / "particles/spark.png") && ok;
    ok = Star().SavePng(root / "particles/star2.png") && ok;
    // The check boxes' and sliders' faces are drawn (tools/sample_art/controls.svg).
    // The epilogue: its movie, drawn from the art, and the screen that plays
    // it, a black field with its ID swatch for tests.
    std::filesystem::create_directories(root / "movies");
    std::filesystem::create_directories(root / "ui/epilogue/images");
    sample_movies::EpiloguePictures epilogue;
    std::string epilogueError;
    if (sample_movies::DrawEpiloguePictures(art, epilogue, epilogueError)) {
        ok = WriteBytes(root / "movies/epilogue.swf", sample_movies::EpilogueMovie(epilogue)) && ok;
    } else {
        std::fprintf(stderr, "%s\n", epilogueError.c_str());
        ok = false;
    }
    ok = Palette().SavePng(root / "ui/epilogue/images/palette.png") && ok;
    ok = Flat(16, 16,
              Rgb(sample_movies::kEpilogueSwatch[0], sample_movies::kEpilogueSwatch[1],
                  sample_movies::kEpilogueSwatch[2]))
             .SavePng(root / "ui/epilogue/images/swatch.png") &&
         ok;
    ok = WriteBytes(root / "sounds/click.ogg", EncodeOgg(44100, Click(), 0.3f)) && ok;
    ok = WriteBytes(root / "sounds/chime.ogg", EncodeOgg(22050, Chime(), 0.1f)) && ok;
    ok = WriteBytes(root / "sounds/voice_lamp.ogg", EncodeOgg(22050, VoiceLamp(), 0.1f)) && ok;
    ok = WriteBytes(root / "music/menu.ogg", EncodeOgg(22050, Theme(), 0.1f)) && ok;
    ok = WriteBytes(root / "sounds/ambience_loop.ogg", EncodeOgg(22050, AmbienceLoop(), 0.1f)) && ok;
    ok = WriteBytes(root / "sounds/hum_loop.ogg", EncodeOgg(22050, HumLoop(), 0.1f)) && ok;
    ok = WriteBytes(root / "sounds/page.ogg", EncodeOgg(22050, PageTurn(), 0.1f)) && ok;
    ok = WriteBytes(root / "sounds/thud.ogg", EncodeOgg(22050, Thud(), 0.1f)) && ok;
    ok = WriteBytes(root / "music/study.ogg", EncodeOgg(22050, StudyChord(), 0.1f)) && ok;
    ok = WriteBytes(root / "particles/interesting_zoomin.lua",
                    InterestingParticles("An open way into a close-up", "star2.png", 12, 0.8)) &&
         ok;
    ok = WriteBytes(root / "particles/interesting_place.lua",
                    InterestingParticles("A place worth a look", "spark.png", 8, 0.6)) &&
         ok;
    ok = WriteBytes(root / "particles/tutorial_particle.lua",
                    InterestingParticles("What the tutorial points at", "star2.png", 4, 0.5)) &&
         ok;
    for (const char* surface : {"dev/showcase",
                                "dev/overlay",
                                "gui/cursor",
                                "gui/border",
                                "gui/border_box",
                                "gui/border_codelock",
                                "dialog/kinds/common_exit",
                                "dialog/kinds/game_reset",
                                "dialog/kinds/credits",
                                "dialog/kinds/options",
                                "dialog/kinds/upgrades",
                                "dialog/kinds/rules",
                                "dialog/kinds/score",
                                "dialog/kinds/jewel_exit",
                                "dialog/kinds/jewel_skip",
                                "dialog/kinds/info",
                                "dialog/kinds/textual",
                                "dialog/kinds/chapter_tally",
                                "dialog/kinds/scrolling_puzzle_evaluation",
                                "scenes/ho_study",
                                "scenes/box_zoomin",
                                "ui/menu",
                                "minigames/jewelboard",
                                "ui/journal",
                                "minigames/spotdiff",
                                "hud",
                                "ui/pause"})
        ok = Palette().SavePng(root / surface / "images/palette.png") && ok;
    // The code lock's palette.
    ok = Palette().SavePng(root / "minigames/codelock/images/palette.png") && ok;
    // The cursor's arrow and marks are drawn (tools/sample_art/cursor*.svg).
    // The jewels are drawn (tools/sample_art/jewel_<kind>.svg).
    // The study's picture in the journal is drawn (tools/sample_art/journal_study.svg).
    // The jigsaw's palette (its table, finished picture and part are drawn:
    // tools/sample_art/jigsaw.svg).
    ok = Palette().SavePng(root / "minigames/jigsaw/images/palette.png") && ok;
    ok = Palette(0.5).SavePng(root / "gui/dialogue/images/palette.png") && ok;
    // The inventory icons are drawn (tools/sample_art/icon_*.svg).
    ok = Palette().SavePng(root / "gui/auxilary/images/palette.png") && ok;
    // The guides' balloon parts are drawn (tools/sample_art/balloon.svg);
    // the palette stays for the kit's item tables.
    std::filesystem::create_directories(root / "gui/balloons/images");
    ok = Palette().SavePng(root / "gui/balloons/images/palette.png") && ok;
    ok = CounterPlate().SavePng(root / "gui/auxilary/images/counter.png") && ok;
    // The really-exit question's panel and the faces of Yes and No are drawn
    // (tools/sample_art/really_exit.svg).
    // The title screen: the clouds, the new-player dialog's panel and OK
    // faces, and the main theme's two parts.
    std::filesystem::create_directories(root / "ui/menu/images");
    ok = Clouds().SavePng(root / "ui/menu/images/clouds.png") && ok;
    // The new player's panel and the players window are drawn
    // (tools/sample_art/players.svg).
    ok = WriteBytes(root / "music/theme_a.ogg", EncodeOgg(22050, Theme(), 0.1f)) && ok;
    ok = WriteBytes(root / "music/theme_b.ogg", EncodeOgg(22050, ThemeArpeggio(), 0.1f)) && ok;
    // The attic, its cubes close up and the frame they wear, and the puzzles
    // behind the cubes' faces: each root cuts its boxes from its own palette.
    for (const char* surface :
         {"scenes/ho_attic", "scenes/attic_cube1", "scenes/attic_cube2", "scenes/attic_cube3",
          "scenes/attic_cube4", "scenes/attic_cube5", "gui/border_cube", "gui/border_similar",
          "minigames/arrows", "minigames/circuit", "minigames/cards", "minigames/tangram",
          "minigames/waterpipes", "minigames/counters", "minigames/molecule", "minigames/blocks",
          "minigames/dials", "minigames/similarity", "minigames/clockwork", "minigames/grid",
          "minigames/viperpit", "minigames/scrolling",
          // The bonus menu, the strategy guide and the bonus levels, and the
          // developers' scene list.
          "dialog/kinds/premium_content", "ui/strategy_guide", "minigames/tangram_premium",
          "minigames/grid_premium", "minigames/jewelboard_premium", "ui/scene_list"}) {
        std::filesystem::create_directories(root / surface / "images");
        ok = Palette().SavePng(root / surface / "images/palette.png") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "make_sample_content: could not write everything below %s\n",
                     root.string().c_str());
        return 1;
    }
    return 0;
}
