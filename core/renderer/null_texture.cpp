/*
 * Answers the texture questions with empty values: no size, no name, no UV transform. GetInstance
 * builds the object on its first call and hands out that same one afterwards; type checks end in
 * IsKindOf.
 */
#include "core/renderer/null_texture.h"

using QL50::TClassId;

std::shared_ptr<QL50::TTexture> TNullTexture::GetInstance()
{
    static const std::shared_ptr<QL50::TTexture> instance = std::make_shared<TNullTexture>();
    return instance;
}

TClassId TNullTexture::GetClassId()
{
    // The function's own address serves as the id, so no table of numbers is kept.
    return reinterpret_cast<TClassId>(&TNullTexture::GetClassId);
}

const char* TNullTexture::GetClassName() const
{
    return "TNullTexture";
}

bool TNullTexture::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TTexture::IsKindOf(id);
}

bool TNullTexture::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

int TNullTexture::GetWidth() const
{
    return 0;
}

int TNullTexture::GetHeight() const
{
    return 0;
}

QL50::str TNullTexture::GetName() const
{
    return QL50::str();
}

bool TNullTexture::IsSlow() const
{
    return false;
}

bool TNullTexture::IsRenderTarget() const
{
    return false;
}

bool TNullTexture::IsNoRotate() const
{
    return true;
}

// Leaves both outputs untouched; a caller must not read them after false.
bool TNullTexture::GetUVTransform(float[4], bool*) const
{
    return false;
}
