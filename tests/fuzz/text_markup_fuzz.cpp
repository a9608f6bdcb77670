// Text with markup, laid out in the built-in font at a few box sizes.
#include "core/platform/color.h"
#include "core/text/font_cache.h"
#include "core/text/text_graphic.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    const std::string text = fuzz::InputText(data, size);
    const TColor black(0, 0, 0, 255);
    for (int width : {1, 120, 1024}) {
        std::unique_ptr<TTextGraphic> graphic =
            TTextGraphic::Create(str(text.c_str()), width, 200, 0, str(TFontCache::kBuiltinName), 20, &black);
    }
    return 0;
}
