#pragma once

#include "core/platform/str.h"

#include "host/gpu/device.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TTexture;

// The record behind every texture that holds pixels: the image's name and
// size, the device texture and how it was made.
class TTextureData
{
public:
    enum Flags : uint8_t
    {
        kSmallerThanTexture = 0x01,
        kRenderTarget = 0x02,
        kAlpha = 0x04,
        kAlphaFromImage = 0x08,
        kMipmaps = 0x10,
        kSlow = 0x20,
        kDynamic = 0x40,
        kKeepPixels = 0x80,
    };
    enum Flags2 : uint8_t
    {
        kCreatedEmpty = 0x01,
        kLocked = 0x02,
        kNoRotate = 0x04,
    };

    TTextureData() = default;
    virtual ~TTextureData() = default;

    TTextureData(const TTextureData&) = delete;
    TTextureData& operator=(const TTextureData&) = delete;

    bool IsRenderTarget() const { return (flags & kRenderTarget) != 0; }

    str name;
    str maskName;
    // The image, and the storage allocated for it (which may be larger).
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    // None before allocation and while the device is lost.
    std::shared_ptr<host::gpu::Texture> deviceTexture;
    // u offset, v offset, u scale, v scale.
    float uvTransform[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint8_t flags = 0;
    uint8_t flags2 = 0;
};

// What the device layer needs of the texture family beyond TTexture: the
// family installs these when it is built into the program. Until then no
// texture has data, no texture can be locked and no image can be found.
struct TTextureHooks
{
    // The data of the surface texture behind a texture (through atlas
    // regions); null when none stands behind it.
    TTextureData* (*getData)(const TTexture& texture) = nullptr;
    // Level-0 pixel access: mode 0 writes, 1 reads, 2 writes and discards;
    // the pitch is in pixels. Holds the renderer mutex until unlocked.
    bool (*lock)(TTexture& texture, void** bits, int* pitch, int mode) = nullptr;
    void (*unlock)(TTexture& texture) = nullptr;
    // The texture of an image name, loaded in the background.
    std::shared_ptr<TTexture> (*get)(const str& name) = nullptr;
};

void SetTextureHooks(const TTextureHooks& hooks);
const TTextureHooks& GetTextureHooks();

// The texture data behind a texture, or null.
TTextureData* GetTextureData(const std::shared_ptr<TTexture>& texture);

} // namespace QL50
