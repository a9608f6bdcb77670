#pragma once

#include "core/renderer/draw_parameters.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TTexture;

// The texture operations that sprites and the screen use: drawing a texture
// with draw parameters, the corners of the quad it draws, and the one-pixel
// read-back of the sprites' hit test. The texture family provides them
// through an installed TTextureDrawing; without one nothing is drawn, no
// render target is made and quads are measured from the textures' sizes.
class TTextureDrawing
{
public:
    virtual ~TTextureDrawing() = default;

    // Draws the texture as one quad placed and coloured by the parameters;
    // false when nothing was drawn.
    virtual bool Draw(TTexture& texture, const TDrawParams& params) = 0;
    // The four screen corners of the quad that Draw would draw.
    virtual void ComputeQuad(TTexture& texture, const TDrawParams& params, TVec2 corners[4]);
    // A new render target texture with alpha; empty when none can be made.
    virtual std::shared_ptr<TTexture> CreateRenderTarget(int width, int height) = 0;
    // The alpha of one pixel of a render target, read back; false when the
    // texture cannot be read.
    virtual bool ReadAlpha(TTexture& texture, int x, int y, uint8_t* alpha) = 0;
};

// Installs the texture operations (not owned; null removes them).
void SetTextureDrawing(TTextureDrawing* drawing);
TTextureDrawing* GetTextureDrawing();

// The operations of the installed TTextureDrawing, with the fall-backs
// described there.
bool DrawTexture(TTexture& texture, const TDrawParams& params);
void ComputeTextureQuad(TTexture& texture, const TDrawParams& params, TVec2 corners[4]);

} // namespace QL50
