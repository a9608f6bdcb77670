#pragma once

#include "core/renderer/dx_texture_data.h"
#include "core/renderer/texture.h"

#include <memory>

namespace QL50 {

class TAssetManager;
class TMutex;

// The engine's ordinary texture: an image file (PNG, JPEG, JPEG-2000; PVR
// files are refused here) decoded into pixels and uploaded into one device
// texture, or an empty texture of a given size (render targets, atlas pages,
// scratch images). The storage belongs to its texture data record.
//
// Image names carry options after their first '?', each found by substring
// search: "slow" or "simple" (pixels in memory only, never drawn, no size
// limit), "norotate", "noalpha", "alpha", "mipmap", "mask=<image>" and
// "noqueue" (neither cached nor queued: loaded on first need).
//
// Loads run on the loader thread: they decode and keep the pixels in memory;
// the device texture is made and filled on the main thread at the texture's
// first use there.
class TSurfaceTexture final : public TTexture
{
public:
    TSurfaceTexture();
    ~TSurfaceTexture() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    void ReleaseDeviceData() override;
    // Gets the device texture back; a texture loaded from a file that keeps
    // no pixels is loaded again from its file instead.
    void RestoreDeviceData() override;
    bool Load() override;

    bool Draw(const TDrawParams& params) override;
    // Copies sourceRect (clamped to the image) to (x, y) of target, moved
    // and cut to fit; nothing inside a draw block on the main thread.
    void CopyTo(int x, int y, const TRect* sourceRect, std::shared_ptr<TTexture> target) override;
    // Holds the renderer mutex until Unlock, so a worker waits for the frame
    // being drawn. A render target can only be read, on the main thread.
    bool Lock(void** bits, int* pitch, int mode) override;
    void Unlock() override;
    bool IsLocked() const override;
    // Main thread only, with the device texture made.
    bool AddRows(int top, int bottom, const uint32_t* pixels, int pitch) override;

    int GetWidth() const override;
    int GetHeight() const override;
    str GetName() const override;
    bool IsSlow() const override;
    bool IsRenderTarget() const override;
    bool HasAlpha() override;
    // A render target is filled with transparent black by the renderer;
    // any other texture's pixels are zeroed.
    void Clear() override;
    // ".jpg" or ".png", told by the path.
    bool Save(const str& path, float quality) override;
    bool IsNoRotate() const override;
    bool GetUVTransform(float out[4], bool* rotated) const override;
    // The allocated storage, which may exceed the image.
    TPoint GetTextureSize() const override;

    // Called after every load and creation.
    virtual void OnDataReady();

    // Loads a texture that is not loaded yet and waits for it; on the
    // loader's own thread (which cannot wait for itself), and without an
    // asset manager, the load runs on the calling thread.
    void EnsureLoaded();

    TDxTextureData& GetData() { return *m_data; }
    const TDxTextureData& GetData() const { return *m_data; }

private:
    friend std::shared_ptr<TSurfaceTexture> CreateSurfaceTexture(const str& name, bool dontRegister);
    friend std::shared_ptr<TTexture> CreateEmptySurfaceTexture(int width, int height, bool alpha, int kind,
                                                               bool dontRegister, bool clear);

    void ApplyUVRule();
    uint32_t ImageWidth() const;
    uint32_t ImageHeight() const;

    std::unique_ptr<TDxTextureData> m_data;
    // The renderer mutex held by the open lock.
    TMutex* m_lockMutex = nullptr;
};

// The generated asset name of a texture made without a file: the object's
// address in lower-case hexadecimal followed by ":tex:r".
str MakeTextureAssetName(const void* texture);

// A new surface texture with an empty record; unless dontRegister, cached
// under name (or its generated name when name is empty), without aliases.
std::shared_ptr<TSurfaceTexture> CreateSurfaceTexture(const str& name, bool dontRegister);

// The texture of an image name: empty when no file is found; the cached one
// when it exists; otherwise a new texture queued for loading (with wait, the
// call returns after the load, and a failed load gives empty).
std::shared_ptr<TTexture> LoadSurfaceTexture(const str& name, bool wait);

// A texture made of a colour image and a separate alpha mask, cached under
// image + "?mask=" + mask. Never queued: with wait it is loaded at once,
// otherwise on first use. Empty when either name finds no file.
std::shared_ptr<TTexture> LoadSurfaceTextureWithMask(const str& image, const str& mask, bool wait);

// An empty texture of a given size. Kinds: 1 render target, 2 dynamic,
// 3 slow (pixels in memory only), 4 keeps its pixels for restores, 5 keeps
// its pixels and is dynamic; anything else plain. Empty when the storage
// cannot be made.
std::shared_ptr<TTexture> CreateEmptySurfaceTexture(int width, int height, bool alpha, int kind,
                                                    bool dontRegister, bool clear);

// The surface texture behind a texture: itself, or the page behind an atlas
// region; empty for other kinds.
std::shared_ptr<TSurfaceTexture> GetSurfaceTextureOf(const std::shared_ptr<TTexture>& texture);

// Decodes name's image (and its mask) into the record and hands the pixels
// to it. Succeeds once the image is decoded, also when the device texture
// could not be made (it is made again at the next restore or reload).
bool LoadSurfaceImage(TDxTextureData& record, const str& name, const str& maskName);

// Makes the device layer's texture hooks answer through the texture family.
void InstallTextureHooks();
// Makes the asset manager create surface textures for image files.
void InstallTextureFactory(TAssetManager& manager);

} // namespace QL50
