#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <memory>

namespace QL50 {

// The engine's texture handle: an asset that can be bound for drawing, that
// may be a region of a larger atlas page, and that may be drawn into.
// Always held through shared pointers.
class TTexture : public TAsset
{
public:
    static TClassId GetClassId();

    // The cached texture of that name; nothing is loaded.
    static std::shared_ptr<TTexture> FindLoaded(const str& name);
    // The cached texture, else the texture made for that image name and
    // queued for loading; empty when nothing can be made.
    static std::shared_ptr<TTexture> Get(const str& name);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The asset name, options included.
    virtual str GetName() const = 0;
    // Textures made with the "slow" or "simple" option are never bound.
    virtual bool IsSlow() const = 0;
    virtual bool IsRenderTarget() const = 0;
    // True when texture coordinates must be remapped into a larger page:
    // out receives u offset, v offset, u scale and v scale.
    virtual bool GetUVTransform(float out[4], bool* rotated) const = 0;

    // The atlas page that a region texture lies on; empty for every texture
    // that holds its own pixels.
    virtual std::shared_ptr<TTexture> GetAtlasPage() const;
    // What binding this texture binds: an animated texture stands for the
    // region texture of its current frame (null when that frame is no
    // region), which it keeps alive; every other texture for itself.
    virtual TTexture* GetBindable();
    // Width and height of the allocated pixel storage, which may exceed the
    // image; (0, 0) for a texture without pixels of its own.
    virtual TPoint GetTextureSize() const;

    // The texture as it stands in shared pointers.
    std::shared_ptr<TTexture> SharedTexture();
};

} // namespace QL50
