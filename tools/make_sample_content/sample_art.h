// The sample's drawn pictures: hand-written SVG sources under
// tools/sample_art/, rendered through librsvg into PNG files whose bytes
// depend on nothing but the source and the libraries' versions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sample_art {

// One drawn picture: its source under the art folder, the file it becomes
// below the content folder, and the size the content expects of it. A
// piece cut from a larger source (pictures the engine tiles must be whole
// files) names the top-left corner of its cut; the source is then rendered
// at its own size.
struct Piece
{
    const char* source;
    const char* target;
    int width;
    int height;
    int cutX = -1;
    int cutY = -1;
    // A cut is taken from the source drawn at this many times its own size.
    double scale = 1.0;
};

// Every drawn picture of the sample, in the order the tool makes them.
const std::vector<Piece>& Pieces();

// Renders the SVG file at width x height into PNG bytes (8-bit RGBA, straight
// alpha, or RGB where nothing is see-through). A file that does not parse, renders at another size or does
// not render gives false and a message naming the file.
bool RenderSvgToPng(const std::filesystem::path& svg, int width, int height, std::string& png,
                    std::string& error);

// Renders the SVG at `scale` times its own size and keeps the width x height
// rectangle from (cutX, cutY) of it, laid over an opaque background colour:
// RGB rows, for pictures that are no files of their own (the movies').
bool RenderSvgToRgb(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width, int height,
                    const uint8_t background[3], std::vector<uint8_t>& rgb, std::string& error);

// Renders the SVG at `scale` times its own size and keeps the width x height
// rectangle from (cutX, cutY) of it as straight RGBA rows: for the movies'
// pictures that lie over others.
bool RenderSvgToRgba(const std::filesystem::path& svg, double scale, int cutX, int cutY, int width,
                     int height, std::vector<uint8_t>& rgba, std::string& error);

// Renders the piece's source from the art folder: whole, or its cut.
bool RenderPiece(const std::filesystem::path& art, const Piece& piece, std::string& png, std::string& error);

// Encodes straight-alpha RGBA rows as a PNG at the highest compression; rows
// whose every pixel is opaque become an RGB picture.
bool EncodePng(int width, int height, const std::vector<uint8_t>& rgba, std::string& png);

} // namespace sample_art
