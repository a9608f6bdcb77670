// JPEG-2000 decoding, of both the boxed file and the bare code stream.
#include "core/renderer/image_decoder.h"
#include "tests/fuzz/fuzz_support.h"

// Gives the same bytes to the decoder under two names, and requires a successful load to come with
// a buffer and positive sizes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    for (const char* name : {"fuzz.jp2", "fuzz.j2k"}) {
        fuzz::TInputFile file(name, data, size);
        void* pixels = nullptr;
        int width = 0;
        int height = 0;
        int hasAlpha = 0;
        if (LoadJpeg2000Image(name, &pixels, &width, &height, &hasAlpha)) {
            QL_FUZZ_CHECK(pixels != nullptr && width > 0 && height > 0);
            // Volatile keeps the otherwise unused read below: a 2 by 3 image must reach byte 23.
            const auto* bytes = static_cast<const volatile uint8_t*>(pixels);
            (void)bytes[size_t(width) * size_t(height) * 4 - 1];
        }
        FreeJpeg2000Pixels(pixels);
    }
    return 0;
}
