/*
 * Lets sprites and windows draw, measure and hit-test textures through one adapter object without
 * state of its own. Its calls pass straight to the texture, except for reading alpha, which locks
 * the pixels and picks one out.
 */
#include "core/engine/texture_services.h"

#include "core/platform/engine_services.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"

namespace QL50 {
namespace {

// Sprites and windows draw, measure and hit-test textures through the
// textures' own operations.
class TTextureFamilyDrawing final : public TTextureDrawing
{
public:
    bool Draw(TTexture& texture, const TDrawParams& params) override { return texture.Draw(params); }

    void ComputeQuad(TTexture& texture, const TDrawParams& params, TVec2 corners[4]) override
    {
        texture.ComputeQuad(params, corners, nullptr);
    }

    std::shared_ptr<TTexture> CreateRenderTarget(int width, int height) override
    {
        return TTexture::Create(width, height, true, 1);
    }

    bool ReadAlpha(TTexture& texture, int x, int y, uint8_t* alpha) override
    {
        // Checked before the lock: a point outside the texture returns false and leaves alpha
        // unwritten.
        if (x < 0 || y < 0 || x >= texture.GetWidth() || y >= texture.GetHeight())
            return false;
        void* bits = nullptr;
        // Used as a count of 32-bit pixels, not bytes: with a pitch of 256, point (3, 2) is
        // element 515, and its top byte is the alpha.
        int pitch = 0;
        if (!texture.Lock(&bits, &pitch, 1))
            return false;
        *alpha = uint8_t(static_cast<const uint32_t*>(bits)[size_t(y) * size_t(pitch) + size_t(x)] >> 24);
        texture.Unlock();
        return true;
    }
};

} // namespace

void InstallTextureServices()
{
    InstallTextureHooks();
    static TTextureFamilyDrawing drawing;
    SetTextureDrawing(&drawing);
    EngineServices().renderer.setNoFlipCenter = &TTexture::SetMirrorInPlace;
}

} // namespace QL50
