#pragma once

#include "core/platform/str.h"
#include "core/renderer/image_decoder.h"

#include <cstdint>
#include <memory>

namespace QL50 {

// How a surface texture's image is found and decoded, before any device is
// involved: everything here runs on the loader thread.

// Texture-data flags that image options and image files decide.
enum TSurfaceImageFlags : uint8_t
{
    kImageAlpha = 0x04,
    kImageAlphaFromImage = 0x08,
    kImageMipmaps = 0x10,
    kImageSlow = 0x20,
    kImageKeepPixels = 0x80,
};

// What the options after the first '?' of an image name ask for. Each option
// is found by substring search, in a fixed order, so "alpha" also matches
// inside "noalpha"; "mask=" is applied last.
struct TImageOptions
{
    bool noRotate = false;
    bool noAlpha = false;
    // Empty without "mask=".
    str mask;
};

// Applies the options of name to flags; the result tells what else they
// asked for.
TImageOptions ReadImageOptions(const str& name, uint8_t* flags);

// The file an image name denotes, options kept, or "" when there is none. A
// name without a known extension tries ".pvr", ".jpg", ".png", ".jp2" in turn.
str ResolveImageFileName(const str& name);

// A decoded image in engine pixels.
struct TDecodedImage
{
    TPixelBuffer pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    // The mask file that was merged (or asked for), "" without one.
    str maskFile;
};

// Takes over a decoder's buffer, to be released its own way; false, with
// the buffer released, when it holds no image the engine can use.
bool AdoptDecodedPixels(void* pixels, int width, int height, void (*release)(void*), TDecodedImage* out);

// Copies the red byte of each mask pixel into the alpha byte of the image
// pixel at the same place, over the rows and columns both have.
void MergeMaskAlpha(uint32_t* image, uint32_t imageWidth, uint32_t imageHeight, const uint32_t* mask,
                    uint32_t maskWidth, uint32_t maskHeight);

// Decodes the image of name (options included) and its mask, if any, and
// settles the flags: alpha from the options, the image or the mask; slow for
// oversized images when "autoslow" is set; keep-pixels for JPEG-2000 files.
// maskName is a mask asked for besides the options. False, with nothing
// handed out, when the file, its mask or a decode fails, or when the image is
// too large for a texture.
bool DecodeSurfaceImage(const str& name, const str& maskName, uint8_t* flags, TDecodedImage* image,
                        TImageOptions* options);

} // namespace QL50
