#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"

#include <functional>
#include <memory>
#include <vector>

namespace QL50 {

struct TAssetLoaderState;

// How the loader makes run-time texture atlases: by default the renderer's
// TTextureAtlas. A builder without a create function makes none, and the
// images of an atlas group then load as single images.
struct TAtlasBuilder
{
    // A new atlas, registered under the name (one of its own when empty).
    std::function<std::shared_ptr<TAsset>(const str& name)> create;
    std::function<void(const std::shared_ptr<TAsset>& atlas, const str& image)> addImage;
    // Without wait the build runs on the background loader.
    std::function<void(const std::shared_ptr<TAsset>& atlas, bool wait)> build;
};

// The atlas builder of the run, and its replacement (tests use their own).
TAtlasBuilder GetAtlasBuilder();
void SetAtlasBuilder(TAtlasBuilder builder);

// Preloads the assets that a Lua list script names, so that a screen's
// images, animations and sounds are created and queued for loading before it
// shows, and stay alive as long as the loader exists. The list script defines
// a table of folder masks ("images/menu/" for what lies in that folder and its
// sub-folders; a leading "-" excludes, a trailing "*" is dropped), nested
// tables and atlas groups (AsAtlas{ name = ..., masks... }); it may also call
// Add, AddTree, Exclude, ExcludeTree and SetFlags (mask, options), whose
// options are added to every name below the mask.
//
// Names are compared without their options and regardless of letter case, as
// the file index compares them: a name that SetFlags gave options is still
// recognised as a duplicate and still removed by a later exclusion.
//
// Main thread; the loads themselves run on the background loader.
class TAssetLoader
{
public:
    TAssetLoader();
    virtual ~TAssetLoader();

    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // The next indexed name under the mask after the previous one; empty at
    // the end.
    virtual str GetNextFile(const str& mask, const str& previous, bool recursive);

    // Runs the list file in a Lua state of its own with the loader's
    // functions and, when the table name is not empty and names a table, runs
    // "Load" on that table. The state is gone when it returns.
    void Setup(const str& listFile, const str& tableName);
    // Closes an atlas group that is still open (one level), then creates the
    // collected assets and starts the collected atlases; does not wait.
    void Start();

    // What the list script's functions do.
    int AddFiles(const str& mask, bool exclude, bool recursive);
    void SetFlags(const str& mask, const str& options);
    void StartAtlas(const str& name);
    void EndAtlas();
    // The name with the options of every mask that lies above it: the
    // innermost mask's first.
    str ApplyFlags(const str& name) const;

    // Everything it holds alive.
    const std::vector<std::shared_ptr<TAsset>>& GetCreatedAssets() const;
    const std::vector<std::shared_ptr<TAsset>>& GetAtlases() const;

private:
    void StartLoading();

    std::unique_ptr<TAssetLoaderState> m_state;
};

} // namespace QL50
