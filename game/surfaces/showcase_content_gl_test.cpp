// The sample content's showcase drawn on the offscreen context: its
// screen-ID swatch and its box show their palette colours.
#include "game/surfaces/visual_item_surface.h"
#include "game/surfaces/visual_items_test_support.h"

#include "game/core/clock_manager.h"
#include "game/core/game_start.h"
#include "game/core/lua_functions.h"

#include "core/platform/file_index.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zandor_interactive {
namespace {

class ShowcaseContentGlTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "scripts/surfaces/basic_surface.lua", "dev/showcase/visual_item_surface.lua",
              "dev/showcase/cheats.lua", "dev/showcase/images/palette.png", "sounds/ambience_loop.ogg",
              "dev/overlay/visual_item_surface.lua", "dev/overlay/images/palette.png"}) {
            const std::filesystem::path target = Game(std::string("assets/") + file);
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/" + file, target);
        }
        QL50::BuildFileIndex();
        SetGameScriptForTests(&m_script);
        RegisterGameGlobals();
        CreateClockManager();
    }

    void TearDown() override
    {
        DestroyClockManager();
        ForgetLuaFunctions();
        SetGameScriptForTests(nullptr);
        test::VisualItemsTest::TearDown();
    }

    // The surface of that root at the rectangle, loaded with its textures.
    std::shared_ptr<VisualItemSurface> Load(const char* name, const char* root, const QL50::TRect& rect)
    {
        auto surface = std::make_shared<VisualItemSurface>(root);
        surface->SetName(name);
        surface->SetRect(rect);
        try {
            surface->Load();
        } catch (const test::FatalErrorRaised& raised) {
            ADD_FAILURE() << "fatal: " << raised.message;
            return nullptr;
        }
        surface->ReloadTextures();
        EXPECT_TRUE(surface->IsReady());
        return surface;
    }

    QL50::TScript m_script;
};

TEST_F(ShowcaseContentGlTest, TheSwatchAndTheBoxShowTheirPaletteColours)
{
    auto surface = Load("dev_showcase", "dev/showcase/", QL50::TRect(0, 0, 1024, 768));
    ASSERT_TRUE(surface);
    Frame(0x000000, [&] { surface->DrawContent(); });
    EXPECT_EQ(Pixel(8, 8), 0x008080u) << "the teal screen-ID swatch";
    EXPECT_EQ(Pixel(100, 100), 0xF08C14u) << "the orange box";
    EXPECT_EQ(Pixel(500, 500), 0x000000u);
}

TEST_F(ShowcaseContentGlTest, TheOverlayDrawsItsSwatchAtItsOwnCornerOverTheShowcase)
{
    auto showcase = Load("dev_showcase", "dev/showcase/", QL50::TRect(0, 0, 1024, 768));
    auto overlay = Load("dev_overlay", "dev/overlay/", QL50::TRect(700, 20, 1000, 220));
    ASSERT_TRUE(showcase && overlay);
    Frame(0x000000, [&] {
        showcase->Render(RenderType::kAll);
        overlay->Render(RenderType::kAll);
    });
    EXPECT_EQ(Pixel(708, 28), 0x7828A0u) << "the purple screen-ID swatch";
    EXPECT_EQ(Pixel(850, 120), 0x404040u) << "the dark panel";
    EXPECT_EQ(Pixel(1010, 120), 0x000000u) << "right of the overlay";
    EXPECT_EQ(Pixel(8, 8), 0x008080u);
}

} // namespace
} // namespace zandor_interactive
