#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"

#include <memory>

namespace QL50 {

class TTextureAtlasData;

// A run-time texture atlas: many small images (and the frames of animated
// textures) packed into a few large page textures while assets load. Its
// build is its asset load, on the loader thread; when it ends, every image's
// own asset name finds a region texture of a page, so later look-ups of the
// image draw from the atlas. No atlas file exists.
//
// The pages keep a copy of their pixels: they have no file to be loaded
// again from, so after a device loss they get their pixels back from it.
class TTextureAtlas : public TAsset
{
public:
    TTextureAtlas();
    ~TTextureAtlas() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    void ReleaseDeviceData() override;
    void RestoreDeviceData() override;
    // The build; false when it was aborted or a page could not be made.
    bool Load() override;
    // Done steps over total steps while building, for loading screens; 0
    // before the build starts, 1 when it is over.
    virtual float GetProgress() const;

    // Adds one image or animation by asset name; before Build only.
    void AddImage(const str& name);
    // Starts the build once: with wait, the images are loaded on this thread
    // first and the call returns when the build is over.
    void Build(bool wait);

    const str& GetName() const { return m_name; }
    TTextureAtlasData& GetData() { return *m_data; }

private:
    friend std::shared_ptr<TTextureAtlas> CreateTextureAtlas(const str& name);

    std::unique_ptr<TTextureAtlasData> m_data;
    str m_name;
};

// A new, empty atlas registered under name without aliases; an empty name
// becomes "atlas:" and the atlas's address in lower-case hexadecimal.
std::shared_ptr<TTextureAtlas> CreateTextureAtlas(const str& name);

} // namespace QL50
