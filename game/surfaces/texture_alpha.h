#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TTexture;
} // namespace QL50

namespace zandor_interactive {

// The alpha of a texture's pixels, kept in memory so that pixel hit tests
// need not draw and read back from the device at every mouse move. Pictures
// that share a texture (or an atlas page) share one copy, made at the first
// test that needs it and dropped with the last picture holding it.
class TextureAlpha
{
public:
    // The copy of a texture that holds pixels of its own and keeps them as
    // they were loaded; null for render targets, dynamic and memory-only
    // textures, other kinds, and textures that cannot be read.
    static std::shared_ptr<const TextureAlpha> Of(const std::shared_ptr<QL50::TTexture>& texture);

    TextureAlpha(int width, int height, std::vector<uint8_t> alpha);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint8_t At(int x, int y) const;
    // Filtered between the four nearest texels as drawing filters them, at
    // texel coordinates whose texel centres lie on x.5; the edge texels
    // repeat beyond the picture.
    float Sample(float x, float y) const;

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_alpha;
};

} // namespace zandor_interactive
