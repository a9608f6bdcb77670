#pragma once

// What the sample's movies are drawn from and timed by.

#include "tools/swf_writer/swf_writer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sample_movies {

// A picture of a movie: opaque pixels, row by row from the top.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<swf::Rgb> pixels;
};

// A colour with straight (not premultiplied) alpha, 0 see-through.
struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A picture to lay over others: straight-alpha pixels, row by row from the
// top.
struct Sprite
{
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

// Draws the SVG at `scale` times its own size, the width x height rectangle
// from (cutX, cutY) of it, over an opaque background colour; false, with a
// message naming the file, when it does not render.
bool DrawPicture(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width, int height,
                 const uint8_t background[3], Picture& out, std::string& error);

// Draws the whole SVG at `scale` times its own size, see-through where it
// draws nothing.
bool DrawSprite(const std::filesystem::path& svg, double scale, int width, int height, Sprite& out,
                std::string& error);

// Lays the sprite over the picture with its top-left corner at (x, y) of
// the picture; what falls outside the picture is left out.
void Lay(const Sprite& sprite, int x, int y, Picture& picture);

// How far into a span of seconds the time is, 0 before it and 1 after it,
// eased at both ends.
double Ease(double t, double from, double to);

} // namespace sample_movies
