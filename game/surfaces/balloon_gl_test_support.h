#pragma once

// A balloon's five parts in a visual item manager of their own, with a font
// for its text, a fake game window that hears clicked-away balloons and a
// fake scene logic for the kept-open rule.
#include "core/text/font_cache.h"
#include "core/text/text_test_support.h"
#include "game/core/clock_manager.h"
#include "game/core/font_manager.h"
#include "game/core/game_window_interface.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/table_readers.h"
#include "game/surfaces/balloon.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_items_test_support.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive::test {

using QL50::TPoint;
using QL50::TRect;

// The parts: the borders and the content 200 wide, the arrow 30 x 40 (its
// left half red, its right half blue, so a mirrored arrow shows), the close
// button 16 x 16 standing (70, 5) off the bottom border's centre.
constexpr uint32_t kTop = 0xFF00FF00u;
constexpr uint32_t kBottom = 0xFF00FFFFu;
constexpr uint32_t kMiddle = 0xFFFFFF00u;
constexpr uint32_t kClose = 0xFFFF00FFu;
const TPoint kCloseOffset(70, 5);

class BalloonGlTest : public VisualItemsTest
{
protected:
    void SetUp() override
    {
        VisualItemsTest::SetUp();
        FakeNow() = 30000;
        QL50::SetPlatformTimerSource(&FakeTimer);
        CreateClockManager();
        static const std::vector<uint8_t> font = QL50::text_testing::MakeLayoutFont();
        QL50::RegisterMemoryFile("fonts/balloon.mvec", font.data(), unsigned(font.size()));
        static const std::string fonts = "function GetFontFamily(s) if s == 'balloon_font' then "
                                         "return 'fonts/balloon.mvec' end return '' end "
                                         "function GetFontSize(s) return 40 end";
        QL50::RegisterMemoryFile("fonts/scripts/font.lua", fonts.data(), unsigned(fonts.size()));
        CreateFontManager();
        m_items = std::make_unique<VisualItemManager>();
        Part("balloons_pr_topborder", Solid(200, 20, kTop), 300, 300);
        Part("balloons_pr_bottomborder", Solid(200, 24, kBottom), 500, 500);
        Part("balloons_pr_middlecontent", Solid(200, 10, kMiddle), 100, 100);
        const std::string arrow =
            MakePicture("arrow", 30, 40, [](int x, int) { return x < 15 ? 0xFFFF0000u : 0xFF0000FFu; });
        Part("balloons_pr_arrow", QL50::TTexture::Get(arrow.c_str()), 700, 100);
        Part("balloons_pr_closebutton", Solid(16, 16, kClose), 500 + kCloseOffset.x, 500 + kCloseOffset.y);
        SetGameWindowInterface(&m_window);
        m_ownLogic = std::make_unique<FakeSceneLogic>(&m_log);
        m_logic = m_ownLogic.get();
        SetSceneLogicInterface(m_logic);
    }

    void TearDown() override
    {
        SetSceneLogicInterface(nullptr);
        SetGameWindowInterface(nullptr);
        m_items.reset();
        DestroyFontManager();
        QL50::GetFontCache().Clear();
        DestroyClockManager();
        QL50::SetPlatformTimerSource(nullptr);
        VisualItemsTest::TearDown();
    }

    void Part(const char* name, const std::shared_ptr<QL50::TTexture>& texture, float x, float y)
    {
        texture->LoadNow();
        auto* item = new VisualItem(name);
        item->SetImage(Picture(texture, x, y));
        m_items->AddItem(item);
    }

    std::shared_ptr<Balloon> Make(const TPoint& anchor, const char* key = "HINT")
    {
        auto balloon = std::make_shared<Balloon>(*m_items);
        balloon->SetTextKey(key);
        balloon->SetAnchor(anchor);
        return balloon;
    }

    // Moves time in frames of 10 ms, updating the balloon's timeline as its
    // surface does.
    static void Run(Balloon& balloon, int ms)
    {
        for (; ms > 0; ms -= 10) {
            FakeNow() += 10;
            balloon.GetSequencer()->Update();
        }
    }

    struct Layout
    {
        TRect top, bottom, content, arrow, close;
        int mirror = 0;
    };
    static Layout LayoutOf(const Balloon& balloon)
    {
        Layout layout;
        balloon.GetLayout(layout.top, layout.bottom, layout.content, layout.arrow, layout.close,
                          layout.mirror);
        return layout;
    }

    std::unique_ptr<VisualItemManager> m_items;
    std::vector<std::string> m_log;
    // The guides hear of the balloons clicked away.
    FakeGameWindow m_window{&m_log};
    // Held by the fixture while installed.
    std::unique_ptr<FakeSceneLogic> m_ownLogic;
    FakeSceneLogic* m_logic = nullptr;
};

} // namespace zandor_interactive::test
