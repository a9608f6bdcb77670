/*
 * Turns an image name with options into a block of 32-bit pixels plus texture flags.
 * DecodeSurfaceImage drives the rest: it reads the options into the flags, resolves the image and
 * mask names to files, decodes by extension, merges the mask's red channel as alpha and finally
 * checks the size against the texture limit. The flags byte is passed along and changed at several
 * steps, so their order matters: options come before the image's own alpha, and a companion mask
 * comes after both. The decoded pixels reach the caller at the last step, once nothing can fail
 * any more.
 */
#include "core/renderer/surface_image.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/image_prefetch.h"
#include "core/renderer/png_file.h"
#include "core/renderer/texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QL50 {
namespace {

// The order is the search order for names without an extension. ResolveImageFileName also compares
// these entries with the last four characters of an existing file's name, so each entry has to be
// four characters long, dot included.
const char* const kImageExtensions[] = {".pvr", ".jpg", ".png", ".jp2"};

bool Has(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

bool DecodeJpeg(const char* path, TDecodedImage* out)
{
    void* pixels = nullptr;
    int width = 0, height = 0;
    return LoadJpegImage(path, &pixels, &width, &height) &&
           AdoptDecodedPixels(pixels, width, height, FreeJpegPixels, out);
}

bool DecodeJpeg2000(const char* path, TDecodedImage* out, int* hasAlpha)
{
    void* pixels = nullptr;
    int width = 0, height = 0;
    return LoadJpeg2000Image(path, &pixels, &width, &height, hasAlpha) &&
           AdoptDecodedPixels(pixels, width, height, FreeJpeg2000Pixels, out);
}

void SetFlag(uint8_t* flags, uint8_t flag, bool on)
{
    *flags = static_cast<uint8_t>(on ? (*flags | flag) : (*flags & ~flag));
}

} // namespace

bool AdoptDecodedPixels(void* pixels, int width, int height, void (*release)(void*), TDecodedImage* out)
{
    size_t bytes = 0;
    // The signs are checked before the casts, since -1 would turn into 4294967295. The byte count
    // itself is not used, just whether it could be computed. release also runs when pixels is
    // null, so it has to accept null.
    if (!pixels || width <= 0 || height <= 0 ||
        !ImageByteCount(static_cast<uint32_t>(width), static_cast<uint32_t>(height), &bytes)) {
        release(pixels);
        return false;
    }
    out->pixels = TPixelBuffer(static_cast<uint32_t*>(pixels), TPixelRelease{release});
    out->width = static_cast<uint32_t>(width);
    out->height = static_cast<uint32_t>(height);
    return true;
}

TImageOptions ReadImageOptions(const str& name, uint8_t* flags)
{
    TImageOptions options;
    const std::string text = name.c_str();
    const size_t mark = text.find('?');
    if (mark == std::string::npos)
        return options;
    // The search starts at the '?', so a folder or file called "slow" in front of it sets nothing.
    const std::string list = text.substr(mark);
    if (Has(list, "slow") || Has(list, "simple"))
        *flags |= kImageSlow;
    options.noRotate = Has(list, "norotate");
    // "noalpha" is tested first because it contains "alpha". Both branches clear
    // kImageAlphaFromImage, which keeps the decoder's findings from overriding the option later.
    if (Has(list, "noalpha")) {
        options.noAlpha = true;
        SetFlag(flags, kImageAlpha | kImageAlphaFromImage, false);
    } else if (Has(list, "alpha")) {
        SetFlag(flags, kImageAlphaFromImage, false);
        *flags |= kImageAlpha;
    }
    if (Has(list, "mipmap"))
        *flags |= kImageMipmaps;
    const size_t mask = list.find("mask=");
    if (mask != std::string::npos) {
        SetFlag(flags, kImageAlphaFromImage, false);
        *flags |= kImageAlpha;
        // Skips the five characters of "mask=". In "?mask=b.png,mipmap" the name starts at index 6
        // and the comma is at 11, which gives the five characters "b.png". Without a ',' or '?'
        // the name runs to the end.
        const size_t start = mask + 5;
        const size_t end = list.find_first_of(",?", start);
        options.mask = list.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str();
    }
    return options;
}

str ResolveImageFileName(const str& name)
{
    const std::string text = name.c_str();
    const size_t mark = text.find('?');
    const std::string base = text.substr(0, mark);
    const std::string options = mark == std::string::npos ? std::string() : text.substr(mark);
    if (!base.empty() && FileExists(base.c_str())) {
        // A shorter name is compared whole: size() - 4 would wrap around and substr would throw.
        const std::string tail = base.size() >= 4 ? base.substr(base.size() - 4) : base;
        for (const char* extension : kImageExtensions)
            if (tail == extension)
                return name;
        // A file that exists under an unknown extension ends the search; "door.bmp" is not tried
        // as "door.bmp.png".
        return str();
    }
    for (const char* extension : kImageExtensions)
        if (FileExists((base + extension).c_str()))
            return (base + extension + options).c_str();
    return str();
}

void MergeMaskAlpha(uint32_t* image, uint32_t imageWidth, uint32_t imageHeight, const uint32_t* mask,
                    uint32_t maskWidth, uint32_t maskHeight)
{
    const uint32_t width = std::min(imageWidth, maskWidth);
    const uint32_t height = std::min(imageHeight, maskHeight);
    for (uint32_t row = 0; row < height; ++row) {
        // Each image steps by its own width, so rows must be stored without padding. The row is
        // widened to size_t so that the product cannot overflow 32 bits.
        uint32_t* to = image + size_t{row} * imageWidth;
        const uint32_t* from = mask + size_t{row} * maskWidth;
        // Engine pixels are 0xAARRGGBB words: the mask's red becomes alpha.
        for (uint32_t column = 0; column < width; ++column)
            to[column] = (to[column] & 0x00FFFFFFu) | ((from[column] & 0x00FF0000u) << 8);
    }
}

bool DecodeSurfaceImage(const str& name, const str& maskName, uint8_t* flags, TDecodedImage* image,
                        TImageOptions* options)
{
    *options = ReadImageOptions(name, flags);
    // A mask named in the options replaces the one passed in.
    str mask = maskName;
    if (!options->mask.IsEmpty())
        mask = options->mask;
    // The options are cut off because the decoder is chosen by searching the file name:
    // "wall.jpg?mask=m.png" would otherwise match ".png" before ".jpg".
    const std::string plain = std::string(name.c_str()).substr(0, std::string(name.c_str()).find('?'));

    const std::string file = ResolveImageFileName(plain.c_str()).c_str();
    if (file.empty())
        return false;
    std::string maskFile;
    if (!mask.IsEmpty()) {
        maskFile = ResolveImageFileName(mask).c_str();
        if (maskFile.empty())
            return false;
    }

    TDecodedImage decoded;
    int hasAlpha = 0;
    image->maskFile = maskFile.c_str();
    if (Has(file, ".pvr")) {
        LogLine(Format("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                       name, str(maskFile.c_str())));
        return false;
    } else if (Has(file, ".png")) {
        if (!DecodePngFile(file.c_str(), &decoded, &hasAlpha))
            return false;
        if (*flags & kImageAlphaFromImage)
            SetFlag(flags, kImageAlpha, hasAlpha != 0);
    } else if (Has(file, ".jpg")) {
        // "wall.jpg" looks for "wall.mask.png", but just when no mask was asked for. With
        // "noalpha" the mask is still merged while the alpha flag goes off.
        const std::string companion = file.substr(0, file.rfind(".jpg")) + ".mask.png";
        if (maskFile.empty() && FileExists(companion.c_str())) {
            maskFile = companion;
            image->maskFile = maskFile.c_str();
            SetFlag(flags, kImageAlpha, !options->noAlpha);
        }
        if (!DecodeJpeg(file.c_str(), &decoded))
            return false;
    } else if (Has(file, ".jp2")) {
        if (!DecodeJpeg2000(file.c_str(), &decoded, &hasAlpha))
            return false;
        if (*flags & kImageAlphaFromImage)
            SetFlag(flags, kImageAlpha, hasAlpha != 0);
        *flags |= kImageKeepPixels;
    } else {
        return false;
    }

    if (!maskFile.empty()) {
        TDecodedImage maskImage;
        bool ok = true;
        if (Has(maskFile, ".png"))
            ok = DecodePngFile(maskFile.c_str(), &maskImage, nullptr);
        else if (Has(maskFile, ".jpg"))
            ok = DecodeJpeg(maskFile.c_str(), &maskImage);
        if (!ok)
            return false;
        MergeMaskAlpha(decoded.pixels.get(), decoded.width, decoded.height, maskImage.pixels.get(),
                       maskImage.width, maskImage.height);
        if (maskImage.width != decoded.width || maskImage.height != decoded.height)
            LogLine(Format(
                "ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]",
                name, maskName));
    }

    const uint32_t limit = static_cast<uint32_t>(TTexture::GetMaxTextureSize());
    if ((decoded.width > limit || decoded.height > limit) && !(*flags & kImageSlow)) {
        if (!GetSettingBool("autoslow"))
            return false;
        *flags |= kImageSlow;
    }
    // Copied before the move, which replaces the whole of *image, including the mask name stored
    // there earlier.
    decoded.maskFile = image->maskFile;
    *image = std::move(decoded);
    return true;
}

} // namespace QL50
