/*
 * Turns a Lua array of texture descriptions into a list of entries kept in table order, and
 * answers lookups and load-state questions by walking that list from the front. Load creates each
 * texture and queues it; after that a caller polls IsLoaded, or calls LoadAllNow to do the
 * outstanding work at once. Find is FindTexture with a fatal error in place of null. Because the
 * walks go front to back, an earlier entry hides a later one of the same name.
 */
#include "game/surfaces/surface_texture_list.h"

#include "game/surfaces/image.h"

#include "game/core/fatal_error.h"

#include "core/assets/asset.h"
#include "core/platform/format.h"
#include "core/renderer/texture.h"
#include "core/script/lua_table.h"

#include <climits>

namespace zandor_interactive {

using namespace QL50;

void SurfaceTextureList::Load(TLuaTable& textures, const str& imagesPath)
{
    const int count = textures.GetLength();
    // Lua arrays count from 1, so the last index is count itself.
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<TLuaTable> element = textures.GetTableAt(i);
        if (!element)
            FatalError("Malformed entry within texture table");
        const str image = element->GetString("image", str());
        const str alpha = element->GetString("alpha", str());
        // Signed, so that a negative size is refused rather than read as a
        // huge one.
        const int width = ContentInt(element->GetNumber("width", 0.0), 0, INT_MIN, INT_MAX);
        const int height = ContentInt(element->GetNumber("height", 0.0), 0, INT_MIN, INT_MAX);
        if (image.IsEmpty())
            FatalError("Please specify name of texture");
        // The fraction is already gone here: 0.9 has become 0 and is refused, 2.7 passes as 2. A
        // missing width reads as 0 and ends here too.
        if (width < 1)
            FatalError("Texture width can not be less than 1");
        if (height < 1)
            FatalError("Texture height can not be less than 1");

        const str path = imagesPath + image;
        std::shared_ptr<TTexture> texture =
            alpha.IsEmpty() ? TTexture::Get(path) : TTexture::GetWithMask(path, imagesPath + alpha);
        if (texture)
            texture->QueueLoad(false);
        // The entry keeps the bare name for lookups. The full path is set on it afterwards and
        // serves the message of a failed load.
        std::shared_ptr<DynamicTextureInfo> entry =
            MakeDynamicTextureInfo(image, alpha, width, height, std::move(texture));
        entry->path = path;
        m_entries.push_back(std::move(entry));
    }
}

void SurfaceTextureList::Add(std::shared_ptr<DynamicTextureInfo> entry)
{
    if (entry)
        m_entries.push_back(std::move(entry));
}

std::shared_ptr<DynamicTextureInfo> SurfaceTextureList::FindTexture(const str& name) const
{
    for (const std::shared_ptr<DynamicTextureInfo>& entry : m_entries)
        if (entry->name.Compare(name, str::kIgnoreCase) == 0)
            return entry;
    return nullptr;
}

std::shared_ptr<DynamicTextureInfo> SurfaceTextureList::Find(const str& name) const
{
    std::shared_ptr<DynamicTextureInfo> entry = FindTexture(name);
    if (!entry)
        FatalError(Format("Can not locate testure named %s", name));
    return entry;
}

void SurfaceTextureList::LoadAllNow()
{
    // A failed texture is not tried again; IsLoaded reports it.
    for (const std::shared_ptr<DynamicTextureInfo>& entry : m_entries)
        if (entry->texture && entry->texture->GetLoadState() == TAsset::kNotLoaded)
            entry->texture->LoadNow();
}

bool SurfaceTextureList::IsLoaded()
{
    if (m_allLoaded)
        return true;
    // The walk stops at the first texture still on its way, so a failed one behind it is reported
    // once those before it have loaded.
    for (const std::shared_ptr<DynamicTextureInfo>& entry : m_entries) {
        // An entry without a texture could not even be made: it never
        // arrives, like a failed load.
        const int state = entry->texture ? entry->texture->GetLoadState() : int(TAsset::kFailed);
        if (state == TAsset::kNotLoaded)
            return false;
        if (state == TAsset::kLoaded)
            continue;
        if (state == TAsset::kFailed)
            FatalError(
                Format("Texture %s failed during load", entry->path.IsEmpty() ? entry->name : entry->path));
        FatalError(Format("Unknown TAsset loading status for texture %s", entry->name));
    }
    // An empty list gets here at once, so a poll before Load would already settle the answer as
    // true.
    m_allLoaded = true;
    return true;
}

} // namespace zandor_interactive
