/*
 * Turns SVG art into pixel buffers through sample_art and composites them. DrawPicture fills an
 * opaque canvas and DrawSprite a straight-alpha layer, which Lay blends into the canvas in place.
 * Both draws leave their output untouched when rendering fails.
 */
#include "movie_art.h"

#include "sample_art.h"

#include <algorithm>

namespace sample_movies {

bool DrawPicture(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width, int height,
                 const uint8_t background[3], Picture& out, std::string& error)
{
    std::vector<uint8_t> rgb;
    if (!sample_art::RenderSvgToRgb(svg, scale, cutX, cutY, width, height, background, rgb, error))
        return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    return true;
}

bool DrawSprite(const std::filesystem::path& svg, double scale, int width, int height, Sprite& out,
                std::string& error)
{
    std::vector<uint8_t> rgba;
    // The cut at (0, 0) accepts a scaled drawing larger than width x height and keeps its top-left
    // part; a smaller one fails.
    if (!sample_art::RenderSvgToRgba(svg, scale, 0, 0, width, height, rgba, error))
        return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    return true;
}

void Lay(const Sprite& sprite, int x, int y, Picture& picture)
{
    // Starting at -y skips rows above the picture: y = -3 begins at sprite row 3.
    for (int row = std::max(0, -y); row < sprite.height && y + row < picture.height; ++row)
        for (int column = std::max(0, -x); column < sprite.width && x + column < picture.width; ++column) {
            const Rgba& over = sprite.pixels[size_t(row) * size_t(sprite.width) + size_t(column)];
            swf::Rgb& under = picture.pixels[size_t(y + row) * size_t(picture.width) + size_t(x + column)];
            const auto mix = [&](uint8_t top, uint8_t bottom) {
                // Adding 127 rounds to nearest: 200 over 100 at alpha 128 gives 38427 / 255 = 150.
                return uint8_t((top * over.a + bottom * (255 - over.a) + 127) / 255);
            };
            under = {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b)};
        }
}

double Ease(double t, double from, double to)
{
    // The span divides, so from and to must differ; from 2 to 3, t = 2.25 gives x = 0.25 and
    // returns 0.15625.
    const double x = std::clamp((t - from) / (to - from), 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

} // namespace sample_movies
