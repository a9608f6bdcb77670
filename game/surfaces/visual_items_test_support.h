#pragma once

// What the tests of visual items, sets and their manager share: the offscreen
// GL fixture with a few small loaded textures and pictures made from them.
#include "game/surfaces/image.h"
#include "game/surfaces/surfaces_gl_test_support.h"
#include "game/surfaces/visual_item.h"

#include "core/renderer/texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zandor_interactive::test {

class VisualItemsTest : public SurfacesGlTest
{
protected:
    // A loaded texture of one colour (0xAARRGGBB), made once per test.
    std::shared_ptr<QL50::TTexture> Solid(int width, int height, uint32_t argb)
    {
        const std::string name =
            "solid_" + std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(argb);
        std::shared_ptr<QL50::TTexture>& texture = m_textures[name];
        if (!texture) {
            texture = QL50::TTexture::Get(
                MakePicture(name, width, height, [argb](int, int) { return argb; }).c_str());
            if (texture)
                texture->LoadNow();
        }
        return texture;
    }

    // A picture of the texture made centred on the point (a copy starts
    // where its source stands).
    static Image* Picture(const std::shared_ptr<QL50::TTexture>& texture, float x, float y)
    {
        Image placed(texture);
        placed.SetPosition(QL50::TVec2(x, y));
        return new Image(placed);
    }

    // A picture item of the set: solid red, centred on the point.
    VisualItem* RedItem(const char* name, int width, int height, float x, float y)
    {
        auto* item = new VisualItem(name);
        item->SetImage(Picture(Solid(width, height, 0xFFFF0000u), x, y));
        return item;
    }

    std::map<std::string, std::shared_ptr<QL50::TTexture>> m_textures;
};

} // namespace zandor_interactive::test
