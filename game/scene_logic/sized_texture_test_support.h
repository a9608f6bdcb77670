#pragma once
// A texture of a size only, for pictures that have bounds without drawing.
#include "core/renderer/texture.h"

namespace zandor_interactive::test {

class SizedTexture final : public QL50::TTexture
{
public:
    int GetWidth() const override { return 40; }
    int GetHeight() const override { return 20; }
    QL50::str GetName() const override { return "sized"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float[4], bool*) const override { return false; }
};

} // namespace zandor_interactive::test
