#include "core/assets/asset_manager.h"

#include "core/assets/loader.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/mutex.h"

#include <unordered_set>

namespace QL50 {
namespace {

std::atomic<TAssetManager*> g_manager{nullptr};

// One lock for the cache of every manager, made with the first and kept to
// the end of the run: assets may die, and unregister, very late.
TMutex& CacheMutex()
{
    static TMutex* const mutex = new TMutex;
    return *mutex;
}

// Tried in this order, so a.xml wins over a.png.
constexpr const char* kStandardExtensions[] = {
    ".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua", ".k3d", ".dae", ".pvr",
};

struct ExtensionKind
{
    const char* extension;
    TAssetKind kind;
};

// Exact, lower-case comparison: "a.PNG" is found by the file layer but makes
// nothing, and neither does ".mesh".
constexpr ExtensionKind kExtensionKinds[] = {
    {"jpg", TAssetKind::kTexture},         {"png", TAssetKind::kTexture},
    {"jp2", TAssetKind::kTexture},         {"pvr", TAssetKind::kTexture},
    {"xml", TAssetKind::kAnimatedTexture}, {"anm", TAssetKind::kAnimatedTexture},
    {"ogg", TAssetKind::kSound},           {"spx", TAssetKind::kSound},
    {"lua", TAssetKind::kScriptCode},      {"k3d", TAssetKind::kContainerFile},
    {"dae", TAssetKind::kContainerFile},
};

const ExtensionKind* FindExtensionKind(const char* extension)
{
    for (const ExtensionKind& entry : kExtensionKinds) {
        if (std::strcmp(entry.extension, extension) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// The byte offset of the first occurrence of the character, or -1.
int FindByte(const str& text, char c)
{
    const char* found = std::strchr(text.c_str(), c);
    return found ? static_cast<int>(found - text.c_str()) : -1;
}

str Prefix(const str& text, int byteCount)
{
    return str(text.c_str(), static_cast<unsigned>(byteCount));
}

str Suffix(const str& text, int byteOffset)
{
    return str(text.c_str() + byteOffset);
}

// The name without its extension, when its last segment has one.
str WithoutExtension(const str& name)
{
    const char* text = name.c_str();
    const char* dot = std::strrchr(text, '.');
    if (!dot || std::strchr(dot, '/') || std::strchr(dot, '\\')) {
        return name;
    }
    return Prefix(name, static_cast<int>(dot - text));
}

} // namespace

TAssetManager* GetAssetManager()
{
    return g_manager.load(std::memory_order_acquire);
}

str FindWithStandardExtension(const str& name)
{
    if (FileExists(name)) {
        return name;
    }
    for (const char* extension : kStandardExtensions) {
        str candidate = name + str(extension);
        if (FileExists(candidate)) {
            return candidate;
        }
    }
    return str();
}

TAssetManager::TAssetManager()
{
    CacheMutex();
    g_manager.store(this, std::memory_order_release);
}

TAssetManager::~TAssetManager()
{
    ReleaseAll();
    if (m_loader) {
        // Stopped before it is deleted, so that a load in progress that asks
        // for the loader still finds this one.
        m_loader->StopAndWait();
        m_loader.reset();
    }
    TAssetManager* self = this;
    g_manager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    TMutexLock lock(&CacheMutex());
    m_cache.clear();
}

std::vector<std::shared_ptr<TAsset>> TAssetManager::LiveAssets(bool dropDead)
{
    std::vector<std::shared_ptr<TAsset>> live;
    std::unordered_set<const TAsset*> seen;
    TMutexLock lock(&CacheMutex());
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        std::shared_ptr<TAsset> asset = it->second.lock();
        if (!asset && dropDead) {
            it = m_cache.erase(it);
            continue;
        }
        if (asset && seen.insert(asset.get()).second) {
            live.push_back(std::move(asset));
        }
        ++it;
    }
    return live;
}

// The references are taken under the lock but dropped outside it: an asset
// whose last other owner went away meanwhile dies here, and its destructor
// removes its own cache entry.
void TAssetManager::ReleaseAll()
{
    for (const std::shared_ptr<TAsset>& asset : LiveAssets(true)) {
        asset->ReleaseDeviceData();
    }
}

void TAssetManager::RestoreAll()
{
    for (const std::shared_ptr<TAsset>& asset : LiveAssets(false)) {
        asset->RestoreDeviceData();
    }
}

TLoader& TAssetManager::GetLoader()
{
    TMutexLock lock(&CacheMutex());
    if (!m_loader) {
        m_loader = std::make_unique<TLoader>();
    }
    return *m_loader;
}

void TAssetManager::Load(std::shared_ptr<TAsset> asset, bool wait)
{
    GetLoader().Load(std::move(asset), wait);
}

void TAssetManager::DeferRelease(std::shared_ptr<TAsset> asset)
{
    GetLoader().DeferRelease(std::move(asset));
}

void TAssetManager::ReleaseFinishedLoads()
{
    GetLoader().ClearFinished();
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const str& name)
{
    std::shared_ptr<TAsset> asset;
    {
        TMutexLock lock(&CacheMutex());
        const auto it = m_cache.find(name);
        if (it != m_cache.end()) {
            asset = it->second.lock();
        }
    }
    return asset;
}

void TAssetManager::RegisterAsset(const str& name, std::shared_ptr<TAsset> asset, bool aliases)
{
    TMutexLock lock(&CacheMutex());
    m_cache[name] = asset;
    if (!aliases) {
        return;
    }
    const int query = FindByte(name, '?');
    const str alias = query < 0 ? name : Prefix(name, query);
    m_cache[alias] = asset;
    if (alias.ByteLength() > 0 && alias.c_str()[alias.ByteLength() - 1] != ']') {
        m_cache[WithoutExtension(alias)] = asset;
    }
}

void TAssetManager::UnregisterAsset(const str& name)
{
    TMutexLock lock(&CacheMutex());
    const auto it = m_cache.find(name);
    if (it != m_cache.end() && it->second.expired()) {
        m_cache.erase(it);
    }
}

void TAssetManager::SetFactory(TAssetKind kind, TFactory factory)
{
    if (factory) {
        m_factories[kind] = std::move(factory);
    } else {
        m_factories.erase(kind);
    }
}

void TAssetManager::SetObjectLookup(TObjectLookup lookup)
{
    m_objectLookup = std::move(lookup);
}

std::shared_ptr<TAsset> TAssetManager::Create(const str& path, const str& ownName)
{
    const char* dot = std::strrchr(path.c_str(), '.');
    const ExtensionKind* entry = FindExtensionKind(dot ? dot + 1 : "");
    if (!entry) {
        return nullptr;
    }
    const auto factory = m_factories.find(entry->kind);
    if (factory == m_factories.end()) {
        LogLine(StrPrintf("TAssetManager::LoadAsset: no asset kind is installed for %s", ownName.c_str()));
        return nullptr;
    }
    return factory->second(ownName);
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const str& name, bool loadNow, bool quiet)
{
    if (std::shared_ptr<TAsset> cached = FindAsset(name)) {
        if (loadNow && cached->GetLoadState() == TAsset::kNotLoaded) {
            cached->LoadNow();
        }
        return cached;
    }

    const int query = FindByte(name, '?');
    str filePart = query < 0 ? name : Prefix(name, query);
    const str queryPart = query < 0 ? str() : Suffix(name, query);
    const int object = FindByte(filePart, '<');
    const str objectPart = object < 0 ? str() : Suffix(filePart, object);
    if (object >= 0) {
        filePart = Prefix(filePart, object);
    }

    const str path = FindWithStandardExtension(filePart);
    if (path.IsEmpty()) {
        if (!quiet) {
            LogLine(
                StrPrintf("TAssetManager::LoadAsset: Failed to find assetName %s with any standard extension "
                          "(jpg/jp2/png/anm/xml/ogg/mod/k3d/dae)",
                          name.c_str()));
        }
        return nullptr;
    }

    std::shared_ptr<TAsset> asset = Create(path, path + queryPart);
    if (!asset) {
        return nullptr;
    }
    if (loadNow && asset->GetLoadState() == TAsset::kNotLoaded) {
        asset->LoadNow();
    }
    if (objectPart.IsEmpty()) {
        RegisterAsset(name, asset, true);
        return asset;
    }
    // The container is cached under its own name: cached under the object's,
    // the next request for that object would be given the container.
    RegisterAsset(filePart + queryPart, asset, true);
    if (!m_objectLookup) {
        LogLine(StrPrintf("TAssetManager::LoadAsset: no container lookup is installed for %s", name.c_str()));
        return nullptr;
    }
    return m_objectLookup(asset, objectPart);
}

} // namespace QL50
