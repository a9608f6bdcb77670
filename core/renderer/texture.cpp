/*
 * Finds and makes textures by name and supplies the default behaviour that concrete kinds
 * override. Lookups go to the asset manager's cache first, and creation is handed to the surface
 * texture functions. DrawSprite gathers its arguments into draw parameters and passes them to the
 * virtual Draw, which draws nothing here. One process-wide mirroring flag is shared by all
 * textures and feeds the quad computation.
 */
#include "core/renderer/texture.h"

#include "core/assets/asset_manager.h"
#include "core/platform/settings.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/surface_texture.h"

#include <atomic>

namespace QL50 {

TClassId TTexture::GetClassId()
{
    // The function's own address serves as the class id, so no table of numbers has to be kept.
    return reinterpret_cast<TClassId>(&TTexture::GetClassId);
}

namespace {

std::atomic<bool> g_mirrorInPlace{false};

std::shared_ptr<TTexture> AsTexture(const std::shared_ptr<TAsset>& asset)
{
    // The kind check is what makes the unchecked cast below valid. An asset of another kind under
    // the same name counts as not found, and Get then goes on to the loading path.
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
    // The cache first: it also holds textures without a file of their own,
    // such as atlas regions registered under their image names.
    if (std::shared_ptr<TTexture> found = FindLoaded(name))
        return found;
    return LoadSurfaceTexture(name, false);
}

std::shared_ptr<TTexture> TTexture::GetWithMask(const str& colourName, const str& maskName)
{
    return LoadSurfaceTextureWithMask(colourName, maskName, false);
}

std::shared_ptr<TTexture> TTexture::Create(int width, int height, bool alpha, int usage)
{
    return CreateEmptySurfaceTexture(width, height, alpha, usage, false, true);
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
    // Goes through the virtual IsKindOf, so a derived class's override decides here too.
    return IsKindOf(id);
}

bool TTexture::Draw(const TDrawParams&)
{
    return false;
}

namespace {

// Sprites come by the thousand a frame: the setting is read again only when
// the settings change. Drawing happens on the main thread alone.
bool FixDrawSprite()
{
    static uint64_t version = 0;
    static bool value = false;
    const uint64_t now = GetSettingsVersion();
    if (now != version) {
        value = GetSettingBool("fixdrawsprite");
        version = now;
    }
    return value;
}

} // namespace

bool TTexture::DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags)
{
    // The state is tested first, so without it the renderer instance is never dereferenced.
    if (!GetRendererState() || !TRenderer::GetInstance()->IsIn2d())
        return false;
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    if (FixDrawSprite())
        params.blendMode = 0;
    // Most sprites stand upright: a turn by nothing is no work.
    if (rotation != 0.0f)
        params.transform.Rotate(rotation);
    return Draw(params);
}

void TTexture::ComputeQuad(const TDrawParams& params, TVec2 corners[4], TVec2 uv[2])
{
    ComputeDrawQuad(params, GetWidth(), GetHeight(), IsMirrorInPlace(), corners, uv);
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

bool TTexture::AddRows(int, int, const uint32_t*, int)
{
    return false;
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

void TTexture::SetMirrorInPlace()
{
    // Relaxed order is enough because the flag stands alone: no other data is published with it.
    g_mirrorInPlace.store(true, std::memory_order_relaxed);
}

bool TTexture::IsMirrorInPlace()
{
    return g_mirrorInPlace.load(std::memory_order_relaxed);
}

std::shared_ptr<TTexture> TTexture::SharedTexture()
{
    // Needs a shared pointer that already owns this object, so it cannot be used in a constructor.
    return std::static_pointer_cast<TTexture>(shared_from_this());
}

} // namespace QL50
