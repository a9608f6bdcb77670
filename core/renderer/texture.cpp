#include "core/renderer/texture.h"

#include "core/assets/asset_manager.h"

namespace QL50 {

TClassId TTexture::GetClassId()
{
    return reinterpret_cast<TClassId>(&TTexture::GetClassId);
}

namespace {

std::shared_ptr<TTexture> AsTexture(const std::shared_ptr<TAsset>& asset)
{
    if (!asset || !asset->IsKindOf(TTexture::GetClassId()))
        return {};
    return std::static_pointer_cast<TTexture>(asset);
}

} // namespace

std::shared_ptr<TTexture> TTexture::FindLoaded(const str& name)
{
    TAssetManager* manager = GetAssetManager();
    return manager ? AsTexture(manager->FindAsset(name)) : nullptr;
}

std::shared_ptr<TTexture> TTexture::Get(const str& name)
{
    if (std::shared_ptr<TTexture> found = FindLoaded(name))
        return found;
    TAssetManager* manager = GetAssetManager();
    return manager ? AsTexture(manager->LoadAsset(name, false, true)) : nullptr;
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

TTexture* TTexture::GetBindable()
{
    return this;
}

TPoint TTexture::GetTextureSize() const
{
    return TPoint();
}

void TTexture::CopyTo(int, int, const TRect*, std::shared_ptr<TTexture>)
{
}

bool TTexture::Lock(void**, int*, int)
{
    return false;
}

void TTexture::Unlock()
{
}

bool TTexture::IsLocked() const
{
    return false;
}

bool TTexture::HasAlpha()
{
    return false;
}

void TTexture::Clear()
{
}

bool TTexture::Save(const str&, float)
{
    return false;
}

bool TTexture::IsRotated() const
{
    return false;
}

bool TTexture::IsNoRotate() const
{
    return false;
}

int TTexture::GetMaxTextureSize()
{
    return 2048;
}

std::shared_ptr<TTexture> TTexture::SharedTexture()
{
    return std::static_pointer_cast<TTexture>(shared_from_this());
}

} // namespace QL50
