#include "core/renderer/texture.h"

namespace QL50 {

TClassId TTexture::GetClassId()
{
    return reinterpret_cast<TClassId>(&TTexture::GetClassId);
}

const char* TTexture::GetClassName() const
{
    return "TTexture";
}

bool TTexture::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAsset::IsKindOf(id);
}

bool TTexture::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TTexture> TTexture::GetAtlasPage() const
{
    return {};
}

std::shared_ptr<TTexture> TTexture::GetBindable()
{
    return SharedTexture();
}

TPoint TTexture::GetTextureSize() const
{
    return TPoint();
}

bool TTexture::HasSurface() const
{
    return false;
}

std::shared_ptr<TTexture> TTexture::SharedTexture()
{
    return std::static_pointer_cast<TTexture>(shared_from_this());
}

} // namespace QL50
