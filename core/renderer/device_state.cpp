/*
 * Resets a device state record to values that stand for an unknown state.
 */
#include "core/renderer/device_state.h"

#include "core/renderer/null_texture.h"

namespace QL50 {

TDeviceState::TDeviceState()
{
    Reset();
}

void TDeviceState::Reset()
{
    shadeMode = -1;
    blendMode = -1;
    textureFilter = -1;
    for (auto& address : samplerAddress) {
        address[0] = -1;
        address[1] = -1;
    }
    cullMode = -1;
    texture = TNullTexture::GetInstance();
    boundTexture = texture;
    secondTexture = texture;
    depthWrite = 2;
    depthTest = 2;
    colorWrite = 2;
    alphaWrite = 2;
    alphaTest = -1;
    lights.clear();
    ambient = TColor(0.0f, 0.0f, 0.0f, -1.0f);
    material = TDeviceMaterial();
    // A default material could equal one a caller sets, so one component moves out of range to
    // keep the whole record distinct.
    material.ambient.a = -100.0f;
}

} // namespace QL50
