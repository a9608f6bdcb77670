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
    if (!sample_art::RenderSvgToRgba(svg, scale, 0, 0, width, height, rgba, error))
        return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    return true;
}

double Ease(double t, double from, double to)
{
    const double x = std::clamp((t - from) / (to - from), 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

} // namespace sample_movies
