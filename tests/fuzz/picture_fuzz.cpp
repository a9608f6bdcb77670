// The screensaver's pictures: the settings dialog's BMP or JPEG. Whatever
// the header says, a picture that decodes holds its own size in pixels, and
// none is allocated past the bytes' bounds.
#include "host/canvas/canvas.h"
#include "host/canvas/picture_size.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace host::canvas;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool bmp : {true, false}) {
        Picture picture;
        std::string error;
        if (bmp ? DecodeBmp(bytes, picture, &error) : DecodeJpeg(bytes, picture, &error)) {
            QL_FUZZ_CHECK(picture.width > 0 && picture.height > 0);
            QL_FUZZ_CHECK(
                PictureSizeAllowed(uint64_t(picture.width), uint64_t(picture.height), size, nullptr));
            QL_FUZZ_CHECK(picture.rgba.size() == size_t(picture.width) * size_t(picture.height) * 4);
        } else {
            QL_FUZZ_CHECK(!error.empty());
        }
    }
    return 0;
}
