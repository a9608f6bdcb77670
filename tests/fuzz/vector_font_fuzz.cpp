// The vector font reader and the shape rasteriser. A font the reader
// accepts has every glyph drawn; input that is a valid command stream by
// itself is drawn as a shape too.
#include "core/renderer/renderer_test_support.h"
#include "core/text/vector_font.h"
#include "core/text/vn_mini_vec_draw.h"
#include "tests/fuzz/fuzz_support.h"

#include <memory>
#include <vector>

namespace {

// Shapes are cached by number: each drawing gets a number of its own.
QL50::TShapeId gNextShape = 1;

void DrawAtScales(QL50::TVnMiniVecDraw& drawer, const uint8_t* stream)
{
    for (float scale : {0.25f, 1.0f, 3.0f}) {
        drawer.scaleX = drawer.scaleY = scale;
        drawer.BeginShapes(10.5f, 20.25f, nullptr);
        drawer.DrawShape(stream, gNextShape++, 0, -1);
        drawer.Finish();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    TVectorFont font(std::vector<uint8_t>(data, data + size));
    const bool stream = MiniVec::IsValidStream(data, size, 0);
    if (!font.IsValid() && !stream)
        return 0;

    TRenderer* renderer = TRenderer::CreateInstance(std::make_unique<FakeDevice>());
    QL_FUZZ_CHECK(renderer != nullptr);
    renderer->BeginDraw();
    renderer->Begin2d();
    {
        TVnMiniVecDraw drawer(64 * 1024);
        if (font.IsValid()) {
            for (int i = 0; i < font.GetGlyphCount() && i < 64; ++i) {
                QL_FUZZ_CHECK(font.FindGlyph(font.GetCode(i)) >= 0);
                font.GetFitScale(i);
                font.GetAdvance(i);
                DrawAtScales(drawer, font.GetOutline(i));
            }
        }
        if (stream)
            DrawAtScales(drawer, data);
    }
    renderer->End2d();
    renderer->EndDraw(true);
    TRenderer::DestroyInstance();
    return 0;
}
