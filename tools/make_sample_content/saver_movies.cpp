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
// Sizes in the art's pixels of what is laid over the scenes, and of their
// sources.
constexpr double kGlowSize = 150, kGlintSize = 56, kJewelSize = 72;
constexpr double kGlowSource = 128, kGlintSource = 64, kJewelSource = 48;
constexpr unsigned char kNight[3] = {12, 16, 36};
constexpr double kPi = 3.14159265358979323846;
constexpr double kLoop = kSaverSeconds;

struct Point
{
    double x, y;
};

// Where things are, in the art's pixels. house.svg: the study's window and
// the attic's round one, and stars that stay in view through the pan.
const Point kWindows[] = {{375, 548}, {520, 262}};
const Point kStars[] = {{340, 110}, {700, 150}, {140, 300}};
// title.svg: the lamp on the left bookcase and the candle on the right; on
// the board behind its menu (388-636 x 226-600) the jewels, red and blue
// above, green and amber below, and on each its light upper facet.
const Point kLamps[] = {{110, 186}, {914, 156}};
const Point kJewels[] = {{470, 360}, {554, 360}, {470, 466}, {554, 466}};
const char* const kJewelArt[] = {"jewel_red.svg", "jewel_blue.svg", "jewel_gren.svg", "jewel_amber.svg"};
constexpr Point kFacet{-15, -21};

int Scaled(double size, double scale)
{
    return int(std::lround(size * scale));
}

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

// A piece of a scene with a sprite laid over it, centred on a point of the
// scene, and where the piece lies in the scene. Shown over the scene in its
// place and faded in and out, it lights or glints there: the players differ
// on how they blend a see-through bitmap, never on how they fade an opaque
// one.
struct Piece
{
    Picture picture;
    int x = 0, y = 0;
};

Piece LitPiece(const Picture& scene, const Sprite& sprite, Point centre)
{
    const int left = int(std::lround(centre.x - sprite.width / 2.0));
    const int top = int(std::lround(centre.y - sprite.height / 2.0));
    Piece piece;
    piece.x = std::clamp(left, 0, scene.width);
    piece.y = std::clamp(top, 0, scene.height);
    piece.picture.width = std::min(left + sprite.width, scene.width) - piece.x;
    piece.picture.height = std::min(top + sprite.height, scene.height) - piece.y;
    for (int row = 0; row < piece.picture.height; ++row) {
        const auto from = scene.pixels.begin() + std::ptrdiff_t(piece.y + row) * scene.width + piece.x;
        piece.picture.pixels.insert(piece.picture.pixels.end(), from, from + piece.picture.width);
    }
    Lay(sprite, left - piece.x, top - piece.y, piece.picture);
    return piece;
}

// A picture on a depth of its own: where it is and how opaque, as the writer
// keeps them. A move is written only when either changes; a layer that
// cannot be seen (wholly faded, or covered) is taken off the stage, so that
// the player draws nothing for it, and put back when it shows again. The
// loop starts again from the first frame, which puts back what shows there.
class Layer
{
public:
    Layer(uint16_t character, uint16_t depth, int x, int y)
        : m_character(character), m_depth(depth), m_x(x), m_y(y)
    {
    }
    // Puts it where its scene is, at an opacity.
    void Set(swf::MovieWriter& movie, Point scene, double opacity)
    {
        const double x = scene.x + m_x, y = scene.y + m_y;
        const long state[3] = {std::lround(x * 20), std::lround(y * 20),
                               std::lround(std::clamp(opacity, 0.0, 1.0) * 256)};
        if (state[2] == 0) {
            Hide(movie);
            return;
        }
        if (m_shown && std::equal(state, state + 3, m_state))
            return;
        std::copy(state, state + 3, m_state);
        if (m_shown) {
            movie.MoveFaded(m_depth, x, y, opacity);
        } else {
            movie.PlaceFaded(m_character, m_depth, x, y, opacity);
            m_shown = true;
        }
    }
    // Takes it off the stage.
    void Hide(swf::MovieWriter& movie)
    {
        if (m_shown)
            movie.Remove(m_depth);
        m_shown = false;
    }

private:
    uint16_t m_character;
    uint16_t m_depth;
    int m_x, m_y; // in its scene
    bool m_shown = false;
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
    for (int i = 0; i < 4; ++i) {
        Sprite jewel;
        if (!sprite(art / kJewelArt[i], kJewelSize, kJewelSource, jewel))
            return false;
        Lay(jewel, int(std::lround(kJewels[i].x * scale - jewel.width / 2.0)),
            int(std::lround(kJewels[i].y * scale - jewel.height / 2.0)), pictures.study);
    }
    return true;
}

std::string SaverRunMovie(const SaverPictures& p, const swf::Actions& firstFrame)
{
    swf::MovieWriter movie(6, p.width, p.height, double(kSaverFramesPerSecond));
    movie.SetBackground({kNight[0], kNight[1], kNight[2]});
    // The actions come before the pictures, so that they are read at once.
    movie.Do(firstFrame);
    uint16_t depth = 1;
    // Back to front: the house and its lights, then the study over it and
    // its lights.
    const auto place = [&](const Picture& picture, int x, int y) {
        return Layer(movie.DefineBitmapRectangle(
                         movie.DefineLosslessBitmap(picture.width, picture.height, picture.pixels),
                         picture.width, picture.height),
                     depth++, x, y);
    };
    const double s = p.scale;
    const auto lights = [&](const Picture& scene, const Sprite& sprite, const Point* at, int count,
                            Point offset) {
        std::vector<Layer> layers;
        for (int i = 0; i < count; ++i) {
            const Piece piece = LitPiece(scene, sprite, {(at[i].x + offset.x) * s, (at[i].y + offset.y) * s});
            layers.push_back(place(piece.picture, piece.x, piece.y));
        }
        return layers;
    };
    Layer house = place(p.house, 0, 0);
    std::vector<Layer> windowGlows = lights(p.house, p.glow, kWindows, 2, {0, 0});
    std::vector<Layer> starGlints = lights(p.house, p.glint, kStars, 3, {0, 0});
    Layer study = place(p.study, 0, 0);
    std::vector<Layer> lampGlows = lights(p.study, p.glow, kLamps, 2, {0, 0});
    std::vector<Layer> jewelGlints = lights(p.study, p.glint, kJewels, 4, kFacet);
    // Each star glints twice a loop while the house shows.
    const double starPulses[3][2] = {{1.0, 8.0}, {3.5, 11.0}, {6.0, 28.4}};

    const double panX = Scaled(kArtWidth, s) - p.width, panY = Scaled(kArtHeight, s) - p.height;
    const int frames = kSaverSeconds * kSaverFramesPerSecond;
    for (int frame = 0; frame < frames; ++frame) {
        const double t = double(frame) / kSaverFramesPerSecond;
        // The study fades in over 13-15 s and out over the loop's last two,
        // uncovering the house; the house is hidden whole in between.
        const double studyShown = std::min(Ease(t, 13, 15), 1.0 - Ease(t, kLoop - 2, kLoop));
        if (studyShown < 1.0) {
            // From the loop's last two seconds to 15 s: the view drifts to
            // the right and rises from the garden towards the roof.
            const double u = std::clamp(((t >= kLoop - 2 ? t - kLoop : t) + 2.0) / 17.0, 0.0, 1.0);
            const Point at{-panX * u, -panY * (0.85 - 0.6 * u)};
            house.Set(movie, at, 1.0);
            for (int i = 0; i < 2; ++i)
                windowGlows[size_t(i)].Set(
                    movie, at, 0.55 + 0.3 * Wave(t, 3 + 2 * i, i) + 0.15 * Wave(t, 8 + 3 * i, 2 * i));
            for (int i = 0; i < 3; ++i)
                starGlints[size_t(i)].Set(
                    movie, at, std::max(Pulse(t, starPulses[i][0], 1.4), Pulse(t, starPulses[i][1], 1.4)));
        } else {
            // Under the study shown whole nothing of the house shows.
            house.Hide(movie);
            for (Layer& layer : windowGlows)
                layer.Hide(movie);
            for (Layer& layer : starGlints)
                layer.Hide(movie);
        }
        if (studyShown > 0.0) {
            // From 13 s to the end: the view drifts to the left and sinks a
            // little towards the desk.
            const double u = std::clamp((t - 13.0) / 17.0, 0.0, 1.0);
            const Point at{-panX * (1.0 - u), -panY * (0.3 + 0.3 * u)};
            study.Set(movie, at, studyShown);
            // Its lights only while it shows whole: a piece faded over the
            // study while the study itself is faded would show its edges.
            const double whole = Ease(t, 15, 16) * (1.0 - Ease(t, 27, 28));
            for (int i = 0; i < 2; ++i) {
                // The candle flickers faster than the lamp breathes.
                const double flame = 0.6 + 0.25 * Wave(t, 5 + 6 * i, i) + 0.15 * Wave(t, 13 + 16 * i, 3 * i);
                lampGlows[size_t(i)].Set(movie, at, flame * whole);
            }
            // The jewels in turn, two seconds apart, from 16 s, corner to
            // corner: red, amber, blue, green, red, amber.
            static const int kOrder[4] = {0, 3, 1, 2};
            for (int i = 0; i < 4; ++i) {
                double shine = 0;
                for (int turn = 0; turn < 6; ++turn)
                    if (kOrder[turn % 4] == i)
                        shine = std::max(shine, Pulse(t, 16.0 + 2.0 * turn, 1.2));
                jewelGlints[size_t(i)].Set(movie, at, shine * whole);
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
    Lay(title, 0, 0, card);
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
