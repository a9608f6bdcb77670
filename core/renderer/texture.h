#pragma once

#include "core/assets/asset.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"
#include "core/renderer/draw_parameters.h"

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
    // The texture made of a colour image and a separate alpha-mask image,
    // the cached one when it exists; loaded on first use.
    static std::shared_ptr<TTexture> GetWithMask(const str& colourName, const str& maskName);
    // A new, registered, cleared texture; usage 1 makes a render target
    // (see CreateEmptySurfaceTexture for the others). Empty on failure.
    static std::shared_ptr<TTexture> Create(int width, int height, bool alpha, int usage);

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

    // Draws the texture, or its source rectangle, as one quad placed and
    // coloured by the parameters; false when nothing was drawn. Kinds that
    // cannot draw keep this answer.
    virtual bool Draw(const TDrawParams& params);
    // Draws at (x, y), centred, with a uniform scale and a rotation in
    // radians; only inside 2D drawing.
    bool DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags);
    // The four screen corners of the quad that Draw draws and, when uv is
    // given, the texture coordinates of its top-left and bottom-right
    // corners (over the texture's own size).
    virtual void ComputeQuad(const TDrawParams& params, TVec2 corners[4], TVec2 uv[2]);

    // Pixel operations. Kinds without pixels of their own keep these inert
    // answers: nothing copied, no lock, no alpha, nothing cleared or saved.

    // Copies sourceRect of this texture's pixels (all of them when null) to
    // (x, y) of target.
    virtual void CopyTo(int x, int y, const TRect* sourceRect, std::shared_ptr<TTexture> target);
    // Level-0 pixel access: mode 0 read-write, 1 read-only, 2 write-only;
    // the pitch is in pixels. The renderer mutex is held until Unlock.
    virtual bool Lock(void** bits, int* pitch, int mode);
    virtual void Unlock();
    virtual bool IsLocked() const;
    // Writes level-0 rows top to bottom (exclusive) from pixels, pitch in
    // pixels, where they only gain texels that no draw has used yet: the
    // draws made so far need not go out first, so the write does not wait
    // for them. False, with nothing written, where the kind cannot; the
    // caller then writes through a lock.
    virtual bool AddRows(int top, int bottom, const uint32_t* pixels, int pitch);
    virtual bool HasAlpha();
    // Transparent black.
    virtual void Clear();
    // ".jpg" or ".png", told by the path.
    virtual bool Save(const str& path, float quality);
    // The pixels are stored turned by 90 degrees (atlas regions).
    virtual bool IsRotated() const;
    // The image must not be turned when packed into an atlas.
    virtual bool IsNoRotate() const;

    // The largest texture side used by loading and atlas building.
    static int GetMaxTextureSize();

    // Engine-wide: every image mirrors within its own rectangle. Switched on
    // once at start-up by the setting "noflipcenter"; never off again.
    static void SetMirrorInPlace();
    static bool IsMirrorInPlace();

    // The texture as it stands in shared pointers.
    std::shared_ptr<TTexture> SharedTexture();
};

} // namespace QL50
