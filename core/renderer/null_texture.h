#pragma once

#include "core/renderer/texture.h"

// A texture with no image and no storage: the harmless placeholder wherever a
// texture reference must not be empty. One instance serves the whole run; it
// is never registered with the asset manager nor loaded.
class TNullTexture : public QL50::TTexture
{
public:
    static std::shared_ptr<QL50::TTexture> GetInstance();
    static QL50::TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(QL50::TClassId id) const override;
    bool IsClass(QL50::TClassId id) const override;

    int GetWidth() const override;
    int GetHeight() const override;
    QL50::str GetName() const override;
    bool IsSlow() const override;
    bool IsRenderTarget() const override;
    bool IsNoRotate() const override;
    bool GetUVTransform(float out[4], bool* rotated) const override;
};
