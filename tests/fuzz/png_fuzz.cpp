// PNG decoding.
#include "core/renderer/image_decoder.h"
#include "core/renderer/png_file.h"
#include "tests/fuzz/fuzz_support.h"

// Decodes the input under the name fuzz.png and, on success, requires a positive size and reads
// the last byte of the pixels, taken as four bytes each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("fuzz.png", data, size);
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int hasAlpha = 0;
    if (LoadPngImage("fuzz.png", &pixels, &width, &height, &hasAlpha)) {
        QL_FUZZ_CHECK(pixels != nullptr && width > 0 && height > 0);
        // Every pixel the decoder reported is there to read.
        const auto* bytes = static_cast<const volatile uint8_t*>(pixels);
        (void)bytes[size_t(width) * size_t(height) * 4 - 1];
    }
    // Reached after a failed decode too, when pixels may still be null.
    FreePngPixels(pixels);
    return 0;
}
