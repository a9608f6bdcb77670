// The character buttons' composed looks drawn on the offscreen context: the
// portrait with each mask over it, and drawn again after the device lost its
// render targets.
#include "game/hud/hud_surface.h"

#include "game/inventory/inventory_installer.h"

#include "game/animation/animation_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/session.h"
#include "game/surfaces/content_gl_test_support.h"
#include "game/surfaces/image.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "core/renderer/texture.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

constexpr uint32_t kClear = 0x000040;

class HudLooksGlTest : public test::ContentGlTest
{
protected:
    void SetUp() override
    {
        ContentGlTest::SetUp();
        CreateAnimationManager();
        InstallGameInventory();
        CreateSession();
        CreateGameStateStore();
        CopyContent({"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
                     "scripts/surfaces/basic_surface.lua", "hud/visual_item_surface.lua",
                     "hud/images/palette.png", "hud/images/hud.png"});
    }

    void TearDown() override
    {
        hud.reset();
        DestroyGameStateStore();
        TearDownSession();
        DestroySession();
        DestroyAnimationManager();
        ContentGlTest::TearDown();
    }

    // The look's picture drawn at (200, 200); the colour there.
    uint32_t Drawn(const char* button, int look)
    {
        Image* image = Look(button, look);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        Frame(kClear,
              [&] { image->DrawAt(QL50::TVec2(1.0f, 1.0f), QL50::TVec2(200.0f, 200.0f), 1.0f, 0.0f, 0); });
        return Pixel(200, 200);
    }

    Image* Look(const char* button, int look)
    {
        VisualItemSetList& sets = hud->GetCharacterButtons().GetButton(button, true)->GetLook(look);
        return sets.empty() || sets.front()->GetItem(0) == nullptr ? nullptr
                                                                   : sets.front()->GetItem(0)->GetImage();
    }

    std::shared_ptr<HudSurface> hud;
};

TEST_F(HudLooksGlTest, EachStateShowsThePortraitUnderItsMaskAlsoAfterTheTexturesCameBack)
{
    hud = LoadReady(std::make_shared<HudSurface>("hud/"));
    ASSERT_TRUE(hud);
    // The sample's masks are opaque: white over the hovered, dark over the
    // pressed and black over the disabled portrait.
    const struct
    {
        int look;
        uint32_t colour;
    } looks[] = {{ItemButton::kLookHover, 0xFFFFFF},
                 {ItemButton::kLookPressed, 0x404040},
                 {ItemButton::kLookDisabled, 0x000000}};
    for (const auto& l : looks)
        EXPECT_EQ(Drawn("edith", l.look), l.colour) << l.look;
    EXPECT_EQ(Drawn("edith", ItemButton::kLookNormal), 0xF0C8A0u) << "the portrait itself (hud.png)";

    // The nine looks draw from one shared page, also when drawn anew.
    const auto page = [this](const char* button, int look) {
        Image* image = Look(button, look);
        return image != nullptr && image->GetTexture() ? image->GetTexture()->GetAtlasPage() : nullptr;
    };
    const std::shared_ptr<QL50::TTexture> shared = page("edith", ItemButton::kLookHover);
    ASSERT_TRUE(shared);
    for (const char* button : {"edith", "roland", "silas"})
        for (const auto& l : looks)
            EXPECT_EQ(page(button, l.look), shared) << button << " " << l.look;

    FireSimple(GetSession()->TexturesRestoredEvent);
    EXPECT_NE(page("roland", ItemButton::kLookHover), nullptr);
    EXPECT_EQ(page("roland", ItemButton::kLookHover), page("silas", ItemButton::kLookDisabled));
    for (const auto& l : looks)
        EXPECT_EQ(Drawn("roland", l.look), l.colour) << l.look;
}

} // namespace
} // namespace zandor_interactive
