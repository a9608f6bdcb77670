/*
 * Gives assets their class identity, hands them to the asset manager for loading, and brings asset
 * names into one canonical spelling. The base class reads no data itself: Load answers false and
 * the device hooks are empty, so derived kinds supply that work. The name functions parse options
 * into a set, change them there and join them again behind the base name.
 */
#include "core/assets/asset.h"

#include "core/assets/asset_manager.h"
#include "core/platform/log.h"

#include <cstring>

namespace QL50 {
namespace {

// Byte offset of the first "?" of the name, or -1.
int FindQuery(const str& name)
{
    const char* text = name.c_str();
    const char* mark = std::strchr(text, '?');
    return mark ? static_cast<int>(mark - text) : -1;
}

} // namespace

TClassId TAsset::GetClassId()
{
    return reinterpret_cast<TClassId>(&TAsset::GetClassId);
}

const char* TAsset::GetClassName() const
{
    return "TAsset";
}

bool TAsset::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TAsset::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TAsset::ReleaseDeviceData()
{
}

void TAsset::RestoreDeviceData()
{
}

bool TAsset::Load()
{
    return false;
}

void TAsset::QueueLoad(bool wait)
{
    // Done before either early return, so an asset that cannot be queued reads as not loaded, not
    // as failed.
    SetLoadState(kNotLoaded);
    std::shared_ptr<TAsset> self = weak_from_this().lock();
    if (!self) {
        LogLine(StrPrintf("TAsset::QueueLoad: a %s not owned by a shared pointer cannot be loaded",
                          GetClassName()));
        return;
    }
    TAssetManager* manager = GetAssetManager();
    if (!manager) {
        LogLine(StrPrintf("TAsset::QueueLoad: no asset manager to load a %s", GetClassName()));
        return;
    }
    manager->Load(std::move(self), wait);
}

str GetAssetBaseName(const str& name)
{
    const int query = FindQuery(name);
    return query < 0 ? name : str(name.c_str(), static_cast<unsigned>(query));
}

void ParseAssetOptions(const str& name, std::set<str>& options)
{
    const int query = FindQuery(name);
    if (query < 0) {
        return;
    }
    const char* cursor = name.c_str() + query + 1;
    while (*cursor) {
        const size_t length = std::strcspn(cursor, ",?");
        if (length > 0) {
            options.insert(str(cursor, static_cast<unsigned>(length)));
        }
        cursor += length;
        // At the terminator the cursor must stay put, or the loop would read past the end of the
        // name.
        if (*cursor) {
            ++cursor;
        }
    }
}

str JoinAssetOptions(const std::set<str>& options)
{
    str joined;
    for (const str& option : options) {
        joined += str(joined.IsEmpty() ? "?" : ",");
        joined += option;
    }
    return joined;
}

str NormalizeAssetName(const str& name, const str& remove)
{
    std::set<str> options;
    ParseAssetOptions(name, options);
    std::set<str> removed;
    // The leading "?" is needed because a bare list such as "x,y" would parse as having no
    // options.
    ParseAssetOptions(str("?") + remove, removed);
    for (const str& option : removed) {
        options.erase(option);
    }
    return GetAssetBaseName(name) + JoinAssetOptions(options);
}

str MergeAssetOptions(const str& name, const str& extra)
{
    std::set<str> options;
    ParseAssetOptions(name, options);
    ParseAssetOptions(str("?") + extra, options);
    // For example, "a?c" with extra "b,c" gives "a?b,c", as the set drops the repeated "c".
    return GetAssetBaseName(name) + JoinAssetOptions(options);
}

} // namespace QL50
