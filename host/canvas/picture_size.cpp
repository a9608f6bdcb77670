/*
 * Judges a picture's declared sides against fixed limits and the length of its file, and words the
 * reason when it refuses.
 */
#include "host/canvas/picture_size.h"

namespace host::canvas {

bool PictureSizeAllowed(uint64_t width, uint64_t height, size_t fileBytes, std::string* error)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    std::string why;
    // Both sides are bounded before they are multiplied, so the product is at most 2^28 and cannot
    // wrap.
    if (width == 0 || height == 0)
        why = "the picture declares " + size + " pixels";
    else if (width > kMaxPictureSide || height > kMaxPictureSide)
        why = "the picture declares " + size + " pixels, more than " + std::to_string(kMaxPictureSide) +
              " on a side";
    else if (width * height > kMaxPixelsPerByte * fileBytes)
        why = "the picture declares " + size + " pixels in only " + std::to_string(fileBytes) + " bytes";
    else
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace host::canvas
