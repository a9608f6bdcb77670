#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QL50 {
class TTexture;
}

namespace zandor_interactive {

// One texture of a surface's texture list: the name image tables use for it,
// the alpha mask it was built with, its declared size and the texture.
struct DynamicTextureInfo
{
    DynamicTextureInfo(const QL50::str& textureName, const QL50::str& alphaName, int textureWidth,
                       int textureHeight, std::shared_ptr<QL50::TTexture> sharedTexture)
        : name(textureName), alpha(alphaName), width(textureWidth), height(textureHeight),
          texture(std::move(sharedTexture))
    {
    }

    QL50::str name;
    QL50::str alpha;
    // Where the picture lies under the assets folder, for messages; empty
    // for an entry not loaded from a file.
    QL50::str path;
    int width = 0;
    int height = 0;
    std::shared_ptr<QL50::TTexture> texture;
};

inline std::shared_ptr<DynamicTextureInfo> MakeDynamicTextureInfo(const QL50::str& name,
                                                                  const QL50::str& alpha, int width,
                                                                  int height,
                                                                  std::shared_ptr<QL50::TTexture> texture)
{
    return std::make_shared<DynamicTextureInfo>(name, alpha, width, height, std::move(texture));
}

// Where image tables find their textures: a surface's texture list.
class TextureLookup
{
public:
    virtual ~TextureLookup() = default;
    // The first entry whose name equals the name ignoring case, or null.
    virtual std::shared_ptr<DynamicTextureInfo> FindTexture(const QL50::str& name) const = 0;
};

} // namespace zandor_interactive
