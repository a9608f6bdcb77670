// JPEG decoding.
#include "core/renderer/image_decoder.h"
#include "tests/fuzz/fuzz_support.h"

// Loads the input once as a named image and requires success to come with pixels and positive
// sizes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("fuzz.jpg", data, size);
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    if (LoadJpegImage("fuzz.jpg", &pixels, &width, &height)) {
        QL_FUZZ_CHECK(pixels != nullptr && width > 0 && height > 0);
        const auto* bytes = static_cast<const volatile uint8_t*>(pixels);
        (void)bytes[size_t(width) * size_t(height) * 4 - 1];
    }
    // Reached after a failed load too, when pixels may still be null.
    FreeJpegPixels(pixels);
    return 0;
}
