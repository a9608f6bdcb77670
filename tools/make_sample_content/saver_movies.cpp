#include "saver_movies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sample_movies {

namespace {

// house.svg and title.svg are both drawn at this size.
constexpr int kArtWidth = 1024, kArtHeight = 768;
// How much larger than the stage the two scenes are drawn: room for the pan.
constexpr double kPanRoom = 1.1;
// Sizes in the art's pixels of what lies over the scenes.
constexpr double kGlowSize = 256, kGlintSize = 56, kJewelSize = 72;
constexpr double kGlowSource = 128, kGlintSource = 64, kJewelSource = 48;
constexpr unsigned char kNight[3] = {12, 16, 36};
constexpr double kPi = 3.14159265358979323846;
constexpr double kLoop = kSaverSeconds;

int Scaled(double size, double scale)
{
    return int(std::lround(size * scale));
}

struct Point
{
    double x, y;
};

// A wave that repeats a whole number of times in the loop, so that the loop
// joins without a jump.
double Wave(double t, int times, double phase)
{
    return std::sin(2.0 * kPi * times * t / kLoop + phase);
}

// A glint's brightness: up and down again over `length` seconds from `start`.
double Pulse(double t, double start, double length)
{
    return t < start || t > start + length ? 0.0 : std::sin(kPi * (t - start) / length);
}

// Where a layer is and how opaque, as the writer keeps them: a move is
// written only when either changes, and an unseen layer is left where it is
// until it shows again. The first frame writes every layer, and the loop
// starts again from it.
class Layer
{
public:
    explicit Layer(uint16_t depth) : m_depth(depth) {}
    void Set(swf::MovieWriter& movie, double x, double y, double opacity)
    {
        const long state[3] = {std::lround(x * 20), std::lround(y * 20),
                               std::lround(std::clamp(opacity, 0.0, 1.0) * 256)};
        if (m_written && (std::equal(state, state + 3, m_state) || (state[2] == 0 && m_state[2] == 0)))
            return;
        std::copy(state, state + 3, m_state);
        m_written = true;
        movie.MoveFaded(m_depth, x, y, opacity);
    }
    uint16_t Depth() const { return m_depth; }

private:
    uint16_t m_depth;
    bool m_written = false;
    long m_state[3] = {};
};

} // namespace

bool DrawSaverPictures(const std::filesystem::path& art, int width, int height, SaverPictures& pictures,
                       std::string& error)
{
    const double scale = std::max(double(width) / kArtWidth, double(height) / kArtHeight) * kPanRoom;
    pictures.width = width;
    pictures.height = height;
    pictures.scale = scale;
    const int sceneWidth = Scaled(kArtWidth, scale), sceneHeight = Scaled(kArtHeight, scale);
    static const char* const kJewels[4] = {"jewel_red.svg", "jewel_blue.svg", "jewel_gren.svg",
                                           "jewel_amber.svg"};
    const auto sprite = [&](const std::filesystem::path& svg, double size, double source, Sprite& out) {
        const double spriteScale = scale * size / source;
        const int pixels = Scaled(source, spriteScale);
        return DrawSprite(svg, spriteScale, pixels, pixels, out, error);
    };
    if (!DrawPicture(art / "epilogue/house.svg", scale, 0, 0, sceneWidth, sceneHeight, kNight, pictures.house,
                     error) ||
        !DrawPicture(art / "title.svg", scale, 0, 0, sceneWidth, sceneHeight, kNight, pictures.study,
                     error) ||
        !sprite(art / "saver/glow.svg", kGlowSize, kGlowSource, pictures.glow) ||
        !sprite(art / "saver/glint.svg", kGlintSize, kGlintSource, pictures.glint))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!sprite(art / kJewels[i], kJewelSize, kJewelSource, pictures.jewels[i]))
            return false;
    return true;
}

std::string SaverRunMovie(const SaverPictures& p, const swf::Actions& firstFrame)
{
    swf::MovieWriter movie(6, p.width, p.height, double(kSaverFramesPerSecond));
    movie.SetBackground({kNight[0], kNight[1], kNight[2]});
    // The actions come before the pictures, so that they are read at once.
    movie.Do(firstFrame);
    const auto picture = [&](const Picture& picture) {
        return movie.DefineBitmapRectangle(
            movie.DefineLosslessBitmap(picture.width, picture.height, picture.pixels), picture.width,
            picture.height);
    };
    const auto sprite = [&](const Sprite& sprite) {
        return movie.DefineBitmapRectangle(
            movie.DefineLosslessBitmap(sprite.width, sprite.height, sprite.pixels), sprite.width,
            sprite.height);
    };
    const uint16_t house = picture(p.house), study = picture(p.study), glow = sprite(p.glow),
                   glint = sprite(p.glint);
    uint16_t jewels[4];
    for (int i = 0; i < 4; ++i)
        jewels[i] = sprite(p.jewels[i]);

    // Back to front: the house and what lies on it, then the study over it
    // and what lies on that.
    uint16_t depth = 1;
    Layer houseLayer(depth++);
    std::vector<Layer> windowGlows, starGlints, lampGlows, jewelLayers, jewelGlints;
    const auto place = [&](std::vector<Layer>& layers, uint16_t character, int count) {
        for (int i = 0; i < count; ++i) {
            layers.emplace_back(depth++);
            movie.Place(character, layers.back().Depth(), 0, 0);
        }
    };
    movie.Place(house, houseLayer.Depth(), 0, 0);
    // house.svg: the study's window and the attic's round one.
    const Point windows[] = {{375, 548}, {520, 262}};
    place(windowGlows, glow, 2);
    // Stars of house.svg that stay in view through the pan, each glinting
    // twice a loop while the house shows.
    const Point stars[] = {{340, 110}, {700, 150}, {140, 300}};
    const double starPulses[3][2] = {{1.0, 8.0}, {3.5, 11.0}, {6.0, 28.4}};
    place(starGlints, glint, 3);
    Layer studyLayer(depth++);
    movie.Place(study, studyLayer.Depth(), 0, 0);
    // title.svg: the lamp on the left bookcase and the candle on the right.
    const Point lamps[] = {{110, 186}, {914, 156}};
    place(lampGlows, glow, 2);
    // On the board behind title.svg's menu (388-636 x 226-600): red and
    // blue above, green and amber below.
    const Point board[] = {{470, 360}, {554, 360}, {470, 466}, {554, 466}};
    for (int i = 0; i < 4; ++i)
        place(jewelLayers, jewels[i], 1);
    place(jewelGlints, glint, 4);
    // The jewels' light upper facet, from a jewel's middle.
    const Point facet{-15, -21};

    const double s = p.scale;
    const double panX = Scaled(kArtWidth, s) - p.width, panY = Scaled(kArtHeight, s) - p.height;
    const double glowHalf = p.glow.width / 2.0, glintHalf = p.glint.width / 2.0,
                 jewelHalf = p.jewels[0].width / 2.0;
    const int frames = kSaverSeconds * kSaverFramesPerSecond;
    for (int frame = 0; frame < frames; ++frame) {
        const double t = double(frame) / kSaverFramesPerSecond;
        // The study fades in over 13-15 s and out over the loop's last two,
        // uncovering the house; the house is hidden whole in between.
        const double studyShown = std::min(Ease(t, 13, 15), 1.0 - Ease(t, kLoop - 2, kLoop));
        const bool houseSeen = studyShown < 1.0;
        const bool studySeen = studyShown > 0.0 || frame == 0;
        if (houseSeen) {
            // From the loop's last two seconds to 15 s: the view drifts to
            // the right and rises from the garden towards the roof.
            const double u = std::clamp(((t >= kLoop - 2 ? t - kLoop : t) + 2.0) / 17.0, 0.0, 1.0);
            const Point at{-panX * u, -panY * (0.85 - 0.6 * u)};
            houseLayer.Set(movie, at.x, at.y, 1.0);
            for (int i = 0; i < 2; ++i) {
                const double breath = 0.55 + 0.3 * Wave(t, 3 + 2 * i, i) + 0.15 * Wave(t, 8 + 3 * i, 2 * i);
                windowGlows[i].Set(movie, at.x + windows[i].x * s - glowHalf,
                                   at.y + windows[i].y * s - glowHalf, breath);
            }
            for (int i = 0; i < 3; ++i) {
                const double shine =
                    std::max(Pulse(t, starPulses[i][0], 1.4), Pulse(t, starPulses[i][1], 1.4));
                starGlints[i].Set(movie, at.x + stars[i].x * s - glintHalf, at.y + stars[i].y * s - glintHalf,
                                  shine);
            }
        }
        if (studySeen) {
            // From 13 s to the end: the view drifts to the left and sinks a
            // little towards the desk.
            const double u = std::clamp((t - 13.0) / 17.0, 0.0, 1.0);
            const Point at{-panX * (1.0 - u), -panY * (0.3 + 0.3 * u)};
            studyLayer.Set(movie, at.x, at.y, studyShown);
            for (int i = 0; i < 2; ++i) {
                // The candle flickers faster than the lamp breathes.
                const double flame = 0.6 + 0.25 * Wave(t, 5 + 6 * i, i) + 0.15 * Wave(t, 13 + 16 * i, 3 * i);
                lampGlows[i].Set(movie, at.x + lamps[i].x * s - glowHalf, at.y + lamps[i].y * s - glowHalf,
                                 flame * studyShown);
            }
            for (int i = 0; i < 4; ++i) {
                const Point jewel{at.x + board[i].x * s,
                                  at.y + (board[i].y + 4.0 * Wave(t, 2, i * kPi / 2)) * s};
                jewelLayers[i].Set(movie, jewel.x - jewelHalf, jewel.y - jewelHalf, studyShown);
                // In turn, two seconds apart, from 15.5 s, corner to
                // corner: red, amber, blue, green, red, amber.
                static const int kOrder[4] = {0, 3, 1, 2};
                double shine = 0;
                for (int turn = 0; turn < 6; ++turn)
                    if (kOrder[turn % 4] == i)
                        shine = std::max(shine, Pulse(t, 15.5 + 2.0 * turn, 1.2));
                jewelGlints[i].Set(movie, jewel.x + facet.x * s - glintHalf,
                                   jewel.y + facet.y * s - glintHalf, shine * studyShown);
            }
        }
        movie.ShowFrame();
    }
    return movie.Finish();
}

bool DrawSaverCard(const std::filesystem::path& art, bool titled, Picture& card, std::string& error)
{
    if (!DrawPicture(art / "saver/card.svg", 1, 0, 0, kSaverCardWidth, kSaverCardHeight, kNight, card, error))
        return false;
    if (!titled)
        return true;
    Sprite title;
    if (!DrawSprite(art / "saver/card_title.svg", 1, kSaverCardWidth, kSaverCardHeight, title, error))
        return false;
    for (size_t i = 0; i < card.pixels.size(); ++i) {
        const swf::Rgba& over = title.pixels[i];
        swf::Rgb& under = card.pixels[i];
        const auto mix = [&](uint8_t top, uint8_t bottom) {
            return uint8_t((top * over.a + bottom * (255 - over.a) + 127) / 255);
        };
        under = {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b)};
    }
    return true;
}

std::string SaverSettingsMovie(const Picture& card, const swf::Actions& firstFrame)
{
    swf::MovieWriter movie(6, card.width, card.height, 12);
    movie.SetBackground({kNight[0], kNight[1], kNight[2]});
    movie.Do(firstFrame);
    movie.Place(movie.DefineBitmapRectangle(movie.DefineLosslessBitmap(card.width, card.height, card.pixels),
                                            card.width, card.height),
                1, 0, 0);
    movie.ShowFrame();
    return movie.Finish();
}

} // namespace sample_movies
