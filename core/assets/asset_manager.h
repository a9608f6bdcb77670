#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace QL50 {

class TLoader;

// The kinds of asset a file extension selects. Their classes live in other
// engine areas, which install a factory for their kind at start-up.
enum class TAssetKind
{
    kTexture,         // jpg, png, jp2, pvr
    kAnimatedTexture, // xml, anm
    kSound,           // ogg, spx
    kScriptCode,      // lua
    kContainerFile,   // k3d, dae
};

// The engine's single cache of loaded resources by name, and the door to the
// background loader. One manager lives for the whole run; the cache holds its
// assets only weakly, so an asset nobody uses is destroyed.
class TAssetManager
{
public:
    // Makes (or finds) the asset of a file's own name: the file's path with
    // the options asked for. Factories look in the cache first and register
    // what they make under that name.
    using TFactory = std::function<std::shared_ptr<TAsset>(const str& ownName)>;
    // Finds a named object inside a container file; the name keeps its "<".
    // Answers empty when there is no such object or the asset is no container.
    using TObjectLookup = std::function<std::shared_ptr<TAsset>(const std::shared_ptr<TAsset>& container,
                                                                const str& objectName)>;

    // Becomes the manager that GetAssetManager returns.
    TAssetManager();
    // Releases every asset's device data, stops and deletes the loader (queued
    // and finished references are dropped here, on the calling thread), then
    // drops the cache.
    ~TAssetManager();

    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // Device loss: every live cached asset drops its device data, and entries
    // of destroyed assets are dropped; after the reset every live asset
    // restores it. The hooks run outside the cache lock, in name order, each
    // asset once however many names it has, so a hook may use the cache and a
    // dying asset may remove its entry.
    void ReleaseAll();
    void RestoreAll();

    // Hands the asset to the loader (made on first need).
    void Load(std::shared_ptr<TAsset> asset, bool wait);
    // Keeps a reference in the loader's finished list so that the asset is
    // destroyed on the main thread when the list is next cleared.
    void DeferRelease(std::shared_ptr<TAsset> asset);

    // The live asset cached under exactly this name, else empty.
    std::shared_ptr<TAsset> FindAsset(const str& name);
    // Caches the asset under the name; with aliases also under the name
    // without its options, and that without its extension (not for a frame of
    // a sequence, whose name ends with "]"). Existing entries are replaced.
    void RegisterAsset(const str& name, std::shared_ptr<TAsset> asset, bool aliases);
    // Removes the entry of that name when it no longer holds a live asset.
    // Assets call it from their destructors, when their own entry has already
    // expired, so a dying asset never removes a newer asset registered under
    // its name.
    void UnregisterAsset(const str& name);

    // Finds or makes the asset behind a name, searching the standard
    // extensions when the name has none; a name "file<object" gives an object
    // inside a container file. With loadNow a new or pending asset is loaded
    // before the call returns. A name that finds no file gives an empty
    // pointer (and a log line unless quiet); a failed load is not a failure
    // here: the asset comes back with its load state.
    std::shared_ptr<TAsset> LoadAsset(const str& name, bool loadNow, bool quiet);

    // Makes the loader when there is none, then drops its references to
    // finished loads. The main thread calls it every frame; the queue of
    // pending loads is left alone.
    void ReleaseFinishedLoads();

    // Installs the factory of one kind, or removes it with an empty function.
    void SetFactory(TAssetKind kind, TFactory factory);
    void SetObjectLookup(TObjectLookup lookup);

    // The loader, made (and its thread started) on first need.
    TLoader& GetLoader();

private:
    // Keys compare byte by byte: names that differ in any way are different
    // assets, whatever the collation in force.
    struct ExactLess
    {
        bool operator()(const str& a, const str& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
    };

    std::vector<std::shared_ptr<TAsset>> LiveAssets(bool dropDead);
    std::shared_ptr<TAsset> Create(const str& path, const str& ownName);

    std::map<str, std::weak_ptr<TAsset>, ExactLess> m_cache;
    std::unique_ptr<TLoader> m_loader;
    std::map<TAssetKind, TFactory> m_factories;
    TObjectLookup m_objectLookup;
};

// The manager of the run; null before it is made and after it is gone.
TAssetManager* GetAssetManager();

// The file behind an asset name: the name itself when that file exists, else
// the name with the first of the standard extensions that exists, in the order
// xml, anm, jpg, jp2, png, spx, ogg, mesh, lua, k3d, dae, pvr; else empty.
str FindWithStandardExtension(const str& name);

} // namespace QL50
