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

    // The look's picture drawn centred at (200, 200); the colour dx pixels
    // right of its centre.
    uint32_t Drawn(const char* button, int look, int dx = 0)
    {
        Image* image = Look(button, look);
        if (image == nullptr)
            return 0xFFFFFFFFu;
        Frame(kClear,
              [&] { image->DrawAt(QL50::TVec2(1.0f, 1.0f), QL50::TVec2(200.0f, 200.0f), 1.0f, 0.0f, 0); });
        return Pixel(200 + dx, 200);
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
    // The sample's looks are opaque where they cover the portrait: a lit
    // rim round the hovered and a sunk rim round the pressed one, the
    // portrait showing inside; a stranger's dark likeness over a character
    // not met yet.
    const auto expectLooks = [this](const char* button) {
        const uint32_t face = Drawn(button, ItemButton::kLookNormal);
        EXPECT_EQ(Drawn(button, ItemButton::kLookHover), face) << button << ": the portrait inside the rim";
        EXPECT_EQ(Drawn(button, ItemButton::kLookPressed), face) << button;
        EXPECT_EQ(Drawn(button, ItemButton::kLookHover, -22), 0xF2D27Au) << button << ": the lit rim";
        EXPECT_EQ(Drawn(button, ItemButton::kLookPressed, -22), 0x2B1A10u) << button << ": the sunk rim";
        EXPECT_EQ(Drawn(button, ItemButton::kLookDisabled), 0x3A2616u) << button << ": the likeness";
    };
    expectLooks("edith");
    EXPECT_EQ(Drawn("edith", ItemButton::kLookNormal), 0xF0C8A0u) << "the portrait itself (hud.png)";

    // The nine looks draw from one shared page, also when drawn anew.
    const auto page = [this](const char* button, int look) {
        Image* image = Look(button, look);
        return image != nullptr && image->GetTexture() ? image->GetTexture()->GetAtlasPage() : nullptr;
    };
    const std::shared_ptr<QL50::TTexture> shared = page("edith", ItemButton::kLookHover);
    ASSERT_TRUE(shared);
    for (const char* button : {"edith", "roland", "silas"})
        for (int look : {ItemButton::kLookHover, ItemButton::kLookPressed, ItemButton::kLookDisabled})
            EXPECT_EQ(page(button, look), shared) << button << " " << look;

    FireSimple(GetSession()->TexturesRestoredEvent);
    EXPECT_NE(page("roland", ItemButton::kLookHover), nullptr);
    EXPECT_EQ(page("roland", ItemButton::kLookHover), page("silas", ItemButton::kLookDisabled));
    expectLooks("roland");
}

} // namespace
} // namespace zandor_interactive
