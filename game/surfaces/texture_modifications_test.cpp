/*
 * Checks the grey and plain copies pixel by pixel on small textures filled and read back through
 * locks. The textures are one row high, so the helpers can treat the locked bits as a plain array
 * and ignore the pitch.
 */
#include "game/surfaces/texture_modifications.h"

#include "game/surfaces/surfaces_gl_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace zandor_interactive {
namespace {

class TextureModificationsTest : public test::SurfacesGlTest
{
protected:
    std::shared_ptr<QL50::TTexture> Make(const std::vector<uint32_t>& pixels, bool alpha)
    {
        std::shared_ptr<QL50::TTexture> texture = QL50::TTexture::Create(int(pixels.size()), 1, alpha, 0);
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_TRUE(texture->Lock(&bits, &pitch, 0));
        std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
        texture->Unlock();
        return texture;
    }

    static std::vector<uint32_t> Read(const std::shared_ptr<QL50::TTexture>& texture)
    {
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_TRUE(texture->Lock(&bits, &pitch, 1));
        // The pixels are copied out while the lock holds, since the pointer belongs to the locked
        // texture.
        std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits),
                                     static_cast<uint32_t*>(bits) + texture->GetWidth());
        texture->Unlock();
        return pixels;
    }
};

TEST_F(TextureModificationsTest, GreyCopiesWeighTheChannelsAndKeepAlpha)
{
    // Pure red, green and blue show one weight apiece, white shows that the weights reach 255, and
    // the last pixel has both a rounding case and an alpha other than 0xFF.
    const std::vector<uint32_t> source = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0x80070707u};
    std::shared_ptr<QL50::TTexture> texture = Make(source, true);
    std::shared_ptr<QL50::TTexture> grey = MakeGrayscaleTexture(texture);
    // Stops here if the source came back, as the later comparisons would then read one and the
    // same texture.
    ASSERT_NE(grey, texture);
    EXPECT_EQ(Read(grey),
              (std::vector<uint32_t>{0xFF4C4C4Cu, 0xFF969696u, 0xFF1C1C1Cu, 0xFFFFFFFFu, 0x80060606u}))
        << "red 76, green 150, blue 28, white 255, grey 7 gives 6 in floats, alpha kept";
    EXPECT_TRUE(grey->HasAlpha());
    EXPECT_EQ(Read(texture), source) << "the source is unchanged";

    std::shared_ptr<QL50::TTexture> copy = MakeTextureCopy(texture);
    EXPECT_EQ(Read(copy), source);
}

TEST_F(TextureModificationsTest, ATextureWithoutAlphaGivesOneWithoutAlpha)
{
    std::shared_ptr<QL50::TTexture> texture = Make({0xFFFF0000u}, false);
    EXPECT_FALSE(MakeGrayscaleTexture(texture)->HasAlpha());
    EXPECT_FALSE(MakeTextureCopy(texture)->HasAlpha());
}

} // namespace
} // namespace zandor_interactive
