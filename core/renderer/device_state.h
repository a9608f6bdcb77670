#pragma once

#include "core/platform/color.h"
#include "core/renderer/device_material.h"
#include "core/renderer/light.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class TTexture;

// The device state a draw wants (pending) or the device has (applied). The
// reset values differ from every value a setter can store, so the first
// commit after a reset sends every field.
struct TDeviceState
{
    static constexpr int kSamplers = 8;

    // Starts in the reset state.
    TDeviceState();

    // Back to the values that say "the device's state is not known".
    void Reset();

    int32_t shadeMode;     // 1 flat, 2 smooth, 3 toon, 4 outline
    int32_t blendMode;     // 0..6
    int32_t textureFilter; // 0 point, 1 linear
    // U and V per sampler: 1 wrap, 2 mirror, anything else clamp.
    int32_t samplerAddress[kSamplers][2];
    int32_t cullMode; // 1 none, 2 clockwise, 3 counter-clockwise
    // A reset record holds the shared null texture in its three texture
    // slots: distinct from every real texture and from an empty pointer.
    std::shared_ptr<TTexture> texture;
    // The texture whose pixels are bound to stage 0 (an atlas region's page).
    std::shared_ptr<TTexture> boundTexture;
    int32_t depthWrite;
    int32_t depthTest;
    int32_t colorWrite;
    int32_t alphaWrite;
    int32_t alphaTest; // 0 off, else the reference alpha
    // The toon-shading ramp.
    std::shared_ptr<TTexture> secondTexture;
    std::vector<TLight> lights;
    TColor ambient;
    TDeviceMaterial material;
};

} // namespace QL50
