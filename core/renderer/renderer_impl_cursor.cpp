// The hardware cursor and the normalisation cube map: device resources that
// are not drawn through the state record.

#include "core/platform/log.h"
#include "core/renderer/normalization_images.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"

namespace QL50 {

// A null texture returns without a log line and leaves the present cursor alone. Otherwise the
// image is loaded on demand and its device texture is handed over with the hot spot; if there is
// no device texture or no device, an error is logged and the cursor is not changed.
void TRendererImpl::SetCursorTexture(const std::shared_ptr<TTexture>& texture, int hotX, int hotY)
{
    if (!texture)
        return;
    if (texture->GetLoadState() == TAsset::kNotLoaded)
        texture->LoadNow();
    TTextureData* data = GetTextureData(texture);
    std::shared_ptr<host::gpu::Texture> image = data ? data->deviceTexture : nullptr;
    host::gpu::Device* device = Device();
    if (!image || !device) {
        LogLine("ERROR setting cursor: Cursor surface null.");
        return;
    }
    Report(device->SetCursorProperties(hotX, hotY, *image), __LINE__);
}

// An x of -1 asks for the position without moving the cursor; y is not tested. The result is read
// back through GetClientCursorPos, so it is not an echo of the arguments.
TPoint TRendererImpl::SetCursorPosition(int x, int y)
{
    host::gpu::Device* device = Device();
    if (device && x != -1)
        device->SetCursorPosition(x, y);
    return GetClientCursorPos();
}

TPoint TRendererImpl::GetClientCursorPos()
{
    TPoint point;
    if (host::gpu::Device* device = Device())
        device->GetCursorPosition(&point.x, &point.y);
    // On the screen the draw offset is taken off, so that 0,0 is the corner of the drawn area:
    // with an offset of 170, a device x of 200 gives 30.
    if (IsDrawingToScreen()) {
        TPoint offset = m_host->GetDrawOffset();
        point.x -= offset.x;
        point.y -= offset.y;
    }
    return point;
}

void TRendererImpl::BuildNormalizationCube()
{
    host::gpu::Device* device = Device();
    if (!device)
        return;
    std::shared_ptr<host::gpu::CubeTexture> cube;
    Report(device->CreateCubeTexture(kNormalizationEdge, &cube), __LINE__);
    if (!cube)
        return;
    // Kept before the faces are filled, so the cube stays in use even when some faces are skipped
    // below.
    m_normalizationCube = cube;
    // Done ahead of the loop, which looks the images up by name.
    RegisterNormalizationImages();
    const TTextureHooks& hooks = GetTextureHooks();
    for (int face = 0; face < 6; ++face) {
        std::shared_ptr<TTexture> image = hooks.get ? hooks.get(NormalizationImageName(face)) : nullptr;
        if (!image)
            continue;
        if (image->GetLoadState() == TAsset::kNotLoaded)
            image->LoadNow();
        void* bits = nullptr;
        int pitch = 0;
        if (!hooks.lock || !hooks.lock(*image, &bits, &pitch, 1))
            continue;
        // A face whose image is smaller than the cube keeps what it holds.
        if (image->GetWidth() >= kNormalizationEdge && image->GetHeight() >= kNormalizationEdge &&
            pitch >= kNormalizationEdge)
            Report(cube->WriteFace(face, static_cast<const uint32_t*>(bits), pitch), __LINE__);
        // Also reached when the image was too small, so that each successful lock is paired with
        // an unlock.
        if (hooks.unlock)
            hooks.unlock(*image);
    }
}

} // namespace QL50
