/*
 * Forwards texture drawing and measuring to one process-wide object, which is not owned and has to
 * be removed before it is destroyed.
 */
#include "core/script/texture_drawing.h"

#include "core/renderer/texture.h"

namespace QL50 {

namespace {

TTextureDrawing* g_drawing = nullptr;

} // namespace

// Suits an implementation whose quad spans the texture's full size; one that draws another shape
// overrides this, or sprite bounds no longer match the drawing.
void TTextureDrawing::ComputeQuad(TTexture& texture, const TDrawParams& params, TVec2 corners[4])
{
    ComputeDrawQuad(params, texture.GetWidth(), texture.GetHeight(), false, corners);
}

void SetTextureDrawing(TTextureDrawing* drawing)
{
    g_drawing = drawing;
}

TTextureDrawing* GetTextureDrawing()
{
    return g_drawing;
}

bool DrawTexture(TTexture& texture, const TDrawParams& params)
{
    return g_drawing != nullptr && g_drawing->Draw(texture, params);
}

void ComputeTextureQuad(TTexture& texture, const TDrawParams& params, TVec2 corners[4])
{
    if (g_drawing != nullptr) {
        g_drawing->ComputeQuad(texture, params, corners);
    } else {
        ComputeDrawQuad(params, texture.GetWidth(), texture.GetHeight(), false, corners);
    }
}

} // namespace QL50
