#include "core/renderer/device_state.h"

#include "core/renderer/texture.h"

namespace QL50 {
namespace {

// Stands in the texture slots of a reset state record: a texture with no
// image, no pixels and no name.
class TPlaceholderTexture final : public TTexture
{
public:
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    str GetName() const override { return str(); }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float[4], bool*) const override { return false; }
};

} // namespace

std::shared_ptr<TTexture> GetPlaceholderTexture()
{
    static const std::shared_ptr<TTexture> placeholder = std::make_shared<TPlaceholderTexture>();
    return placeholder;
}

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
    texture = GetPlaceholderTexture();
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
    material.ambient.a = -100.0f;
}

} // namespace QL50
