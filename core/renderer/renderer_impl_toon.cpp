// Toon shading: meshes drawn through the device's toon program, which looks
// the light term up per pixel in a ramp texture.

#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"

#include <algorithm>

namespace QL50 {
namespace {

// The pixel stage reads its constants clamped to -1..1; the light
// directions, which it reads too, are clamped the same way here.
float Clamped(float value)
{
    return std::min(std::max(value, -1.0f), 1.0f);
}

void SetRegister(float out[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void SetRegister(float out[4], const TVec4& v)
{
    SetRegister(out, v.x, v.y, v.z, v.w);
}

} // namespace

bool TRendererImpl::SetupToonShading()
{
    host::gpu::Device* device = Device();
    if (!device)
        return false;

    host::gpu::ToonShading toon;
    TMat4 world;
    TMat4 view;
    TMat4 projection;
    GetWorld(world);
    GetView(view);
    GetProjection(projection);
    TMat4 all = (world * view * projection).Transpose();
    for (int i = 0; i < 4; ++i)
        SetRegister(toon.vertex[i], all.row[i]);
    // Rows of the inverse dotted with the normal: the inverse transpose
    // takes normals into the world.
    TMat4 inverse = world.Inverse();
    for (int i = 0; i < 3; ++i)
        SetRegister(toon.vertex[4 + i], inverse.row[i]);

    const TDeviceState& pending = m_pending;
    const TColor& diffuse = pending.material.diffuse;
    SetRegister(toon.pixel[2], Clamped(diffuse.r), Clamped(diffuse.g), Clamped(diffuse.b), 0.4f);
    // Without a light both directions and the light colour stay zero: the
    // mesh comes out black.
    if (!pending.lights.empty() && pending.lights[0].enabled) {
        const TLight& light = pending.lights[0];
        for (int i = 7; i <= 8; ++i) {
            SetRegister(toon.vertex[i], Clamped(-light.direction.x), Clamped(-light.direction.y),
                        Clamped(-light.direction.z), 1.0f);
        }
        SetRegister(toon.pixel[3], Clamped(light.diffuse.r), Clamped(light.diffuse.g),
                    Clamped(light.diffuse.b), Clamped(light.diffuse.a));
    }
    if (m_cubeWanted) {
        // Tried once per reset, as a cube the device cannot make would fail
        // again at every draw.
        m_cubeWanted = false;
        BuildNormalizationCube();
    }
    toon.normalizationCube = m_normalizationCube;

    host::gpu::Result result = device->SetToonShading(&toon);
    Report(result, __LINE__);
    if (result != host::gpu::kOk)
        return false;
    m_toonDraw = true;

    // Stage 0 samples the normalisation cube.
    uint32_t normalFilter = pending.textureFilter == 1 ? host::gpu::kFilterLinear : host::gpu::kFilterPoint;
    SetSamplerStateCached(0, host::gpu::kSampMagFilter, normalFilter);
    SetSamplerStateCached(0, host::gpu::kSampMinFilter, normalFilter);
    SetSamplerStateCached(0, host::gpu::kSampMipFilter, normalFilter);
    SetSamplerStateCached(3, host::gpu::kSampAddressU, host::gpu::kAddressWrap);
    SetSamplerStateCached(3, host::gpu::kSampAddressV, host::gpu::kAddressWrap);
    SetSamplerStateCached(3, host::gpu::kSampMinFilter, host::gpu::kFilterLinear);
    SetSamplerStateCached(3, host::gpu::kSampMagFilter, host::gpu::kFilterLinear);
    SetSamplerStateCached(3, host::gpu::kSampMipFilter, host::gpu::kFilterLinear);

    if (pending.texture) {
        TTextureData* data = GetTextureData(pending.texture);
        Report(device->SetTexture(3, data ? data->deviceTexture : nullptr), __LINE__);
        m_toonStage3 = true;
    }
    if (pending.secondTexture) {
        TTextureData* data = GetTextureData(pending.secondTexture);
        Report(device->SetTexture(2, data ? data->deviceTexture : nullptr), __LINE__);
        m_toonStage2 = true;
    }
    // The cube sits beside stage 0's 2D texture, not in its place, so the
    // texture the state record says is bound there still is.
    return true;
}

void TRendererImpl::EndToonShading()
{
    if (!m_toonDraw)
        return;
    m_toonDraw = false;
    host::gpu::Device* device = Device();
    if (!device)
        return;
    Report(device->SetToonShading(nullptr), __LINE__);
    // The fixed pipeline samples stage 0 only: the toon stages let go of
    // their textures.
    if (m_toonStage3)
        Report(device->SetTexture(3, nullptr), __LINE__);
    if (m_toonStage2)
        Report(device->SetTexture(2, nullptr), __LINE__);
    m_toonStage2 = false;
    m_toonStage3 = false;
}

} // namespace QL50
