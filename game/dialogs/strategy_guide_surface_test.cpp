// The strategy guide on a fixture of three pages: which of "Prev" and "Next"
// show, the counter, the crossfade, reopening at the first page, "Home", and
// a description without pages.
#include "game/dialogs/dialogs_test_support.h"
#include "game/dialogs/dialogue_contents_test_support.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/strategy_guide_surface.h"

#include "game/core/script_utilities.h"
#include "game/core/session.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/item_button.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/renderer/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zandor_interactive {
namespace {

// The closing slash is needed, since file names are appended to this directly.
constexpr const char* kGuideRoot = "ui/strategy_guide/";

// The page sound and the Home sound have different files, so the tests can count page turns apart
// from Home clicks.
constexpr const char* kSounds = R"(
return {
  music_lists = { { name = "menu", music = {} } },
  action_sounds = { button_click = { "sounds/click.ogg" }, button_click2 = { "sounds/click2.ogg" },
                    strategy_guide_next_image = { "sounds/page.ogg" } },
  reward_sounds = {}, voiceovers = {},
}
)";

class StrategyGuideSurfaceTest : public test::WindowTestOver<test::DialogueContentTest>
{
protected:
    void SetUp() override
    {
        WindowTestOver::SetUp();
        DestroyExtendedSoundManager();
        AddFile("scripts/common_sounds.lua", kSounds);
        CreateExtendedSoundManager();
        AddFile(std::string(kGuideRoot) + "images/palette.png",
                test::ContentFile("ui/pause/images/palette.png"));
        AddFile(std::string(kGuideRoot) + "visual_item_surface.lua",
                test::FixtureFile("dialogs/strategy_guide/visual_item_surface.lua"));
        for (const char* page : {"page1.png", "page2.png", "page3.png"})
            AddFile(std::string(kGuideRoot) + "pages/" + page,
                    test::FixtureFile(std::string("dialogs/strategy_guide/pages/") + page));
        // Three pages are the default. A test that wants another list calls Pages again before it
        // makes the guide, because the list is read on loading.
        Pages("{ 'page1.png', 'page2.png', 'page3.png' }");
    }

    void TearDown() override
    {
        // The guide is released while the base fixture's environment still stands.
        guide.reset();
        WindowTestOver::TearDown();
    }

    // The argument is pasted in as Lua source, so "nil" leaves the list out altogether and "{}"
    // gives an empty one.
    void Pages(const std::string& list)
    {
        AddFile(std::string(kGuideRoot) + "basic_surface.lua", "return { config = " + list + " }");
    }

    // The guide loaded, shown and active.
    void MakeGuide()
    {
        guide = std::make_shared<StrategyGuideSurface>(kGuideRoot);
        guide->SetName("ui_strategy_guide");
        guide->SetRect(QL50::TRect(0, 0, 1024, 768));
        // Loading shows the first page, and activating shows it again with a crossfade. A new
        // guide is therefore still fading when this returns; a test that needs it at rest has to
        // run the clock first.
        guide->Load();
        guide->SetVisibleStatus(ElementVisibility::kShown);
        guide->Activate();
    }

    // Frames 10 ms apart.
    void Run(unsigned ms)
    {
        // The clock moves before each update, so Run(100) makes ten updates, the last of them at
        // the full 100 ms.
        for (unsigned t = 0; t < ms; t += 10) {
            test::FakeNow() += 10;
            guide->Update();
        }
    }

    void Click(const char* name)
    {
        // The point is computed from the button's own hit area, so the tests do not depend on the
        // fixture's layout. Press and release go to the surface itself, each with a fresh handled
        // flag.
        const QL50::TRect rect = guide->GetButtons().GetButton(name, true)->GetHitTestSet()->GetBounds();
        const QL50::TPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        bool handled = false;
        guide->OnMouseDown(centre, handled);
        handled = false;
        guide->OnMouseUp(centre, handled);
    }

    // "P" and "N" for the arrows shown, "-" for one hidden.
    std::string Arrows() const
    {
        auto shown = [this](const char* name) {
            return guide->GetButtons().GetButton(name, true)->GetVisibility() == ItemButton::kVisible;
        };
        // The first of three pages gives "-N", the second "PN", the last "P-", and a single page
        // "--".
        return std::string(shown("Prev") ? "P" : "-") + (shown("Next") ? "N" : "-");
    }
    std::string Counter() const
    {
        return guide->GetItemManager()->GetSet("txtCounter", false)->GetItem(0)->GetText().c_str();
    }
    static std::string Page(const std::shared_ptr<QL50::TTexture>& texture)
    {
        return texture ? texture->GetName().c_str() : "none";
    }

    std::shared_ptr<StrategyGuideSurface> guide;
};

TEST_F(StrategyGuideSurfaceTest, TheArrowsShowOnlyWhileTheyLeadToAPage)
{
    // No file is added for this page. The test reads just the arrows and the counter from it, and
    // those depend on the length of the list.
    Pages("{ 'only.png' }");
    MakeGuide();
    EXPECT_EQ(Arrows(), "--") << "one page";
    EXPECT_EQ(Counter(), GetLocalizedText("strategy_guide@dlc@counter", "1", "1").c_str());
    // The first guide is released before the page list is replaced and a second guide is made from
    // it.
    guide.reset();

    Pages("{ 'page1.png', 'page2.png', 'page3.png' }");
    MakeGuide();
    EXPECT_EQ(guide->GetPages().size(), 3u);
    EXPECT_EQ(Arrows(), "-N") << "first page";
    Click("Next");
    EXPECT_EQ(Arrows(), "PN");
    Click("Next");
    EXPECT_EQ(Arrows(), "P-") << "last page";
    EXPECT_EQ(guide->GetPageIndex(), 2);
    EXPECT_EQ(Counter(), GetLocalizedText("strategy_guide@dlc@counter", "3", "3").c_str());
    EXPECT_EQ(Page(guide->GetCurrentPage()), std::string(kGuideRoot) + "pages/page3.png");
    Click("Prev");
    EXPECT_EQ(guide->GetPageIndex(), 1);
    // Two clicks on Next and one on Prev. Loading and activating also show pages, but without the
    // sound.
    EXPECT_EQ(Played("sounds/page.ogg"), 3);
}

TEST_F(StrategyGuideSurfaceTest, ThePreviousPageFadesOutOverTwoHundredMilliseconds)
{
    MakeGuide();
    // 300 ms outlast the 200 ms fade that activation began, so the fade measured below is the one
    // from the click.
    Run(300);
    EXPECT_EQ(guide->GetPreviousPage(), nullptr) << "the opening fade has ended";
    Click("Next");
    EXPECT_EQ(Page(guide->GetPreviousPage()), std::string(kGuideRoot) + "pages/page1.png");
    EXPECT_EQ(Page(guide->GetCurrentPage()), std::string(kGuideRoot) + "pages/page2.png");
    // An update with the clock unmoved comes before the timed run, so that the full 100 ms count
    // towards the fade: 1 - 100 / 200 = 0.5. Losing one 10 ms frame would give 0.55, outside the
    // tolerance of 0.01.
    guide->Update();
    Run(100);
    EXPECT_NEAR(guide->GetPreviousPageOpacity(), 0.5f, 0.01f);
    EXPECT_NE(guide->GetPreviousPage(), nullptr);
    // This brings the fade to 210 ms, past its end at 200, and the old page is released.
    Run(110);
    EXPECT_EQ(guide->GetPreviousPage(), nullptr);
}

TEST_F(StrategyGuideSurfaceTest, ReopeningStartsAtTheFirstPageFadingFromTheLastSeen)
{
    MakeGuide();
    Click("Next");
    Click("Next");
    guide->Deactivate();
    // The same object is activated again, with its index at 2 and the third page still held. The
    // index returns to 0 while that third page becomes the one fading out.
    guide->Activate();
    EXPECT_EQ(guide->GetPageIndex(), 0);
    EXPECT_EQ(Page(guide->GetPreviousPage()), std::string(kGuideRoot) + "pages/page3.png");
    EXPECT_EQ(Page(guide->GetCurrentPage()), std::string(kGuideRoot) + "pages/page1.png");
    EXPECT_EQ(Arrows(), "-N");
}

// The HUD a scene switch asks for.
class GuideHud : public BasicSurface, public SceneHud
{
public:
    using BasicSurface::BasicSurface;
};

TEST_F(StrategyGuideSurfaceTest, HomeClicksAndSwitchesToTheMainMenu)
{
    CreateSession();
    SetGameScriptForTests(m_script.get());
    test::StoresScope stores;
    AddFile("scripts/global_lo_script.lua",
            "return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}, "
            "{item = 'ui_strategy_guide', states = {{state = 3500}}}}}}");
    RegisterGameSurfaceTypes();
    RegisterStrategyGuideSurfaceType();
    RegisterSurfaceType("stand_in_hud",
                        [](const QL50::str& root) { return std::make_shared<GuideHud>(root); });
    // Each entry is a surface's name and the inner part of its description. Entries in a container
    // other than 1 begin with ContainerSurfaceType, and the loop below depends on that order.
    const std::pair<const char*, const char*> surfaces[] = {
        {"ui_strategy_guide",
         "Load = {SurfaceType = 'strategy_guide_surface', SurfaceRoot = 'ui/strategy_guide/', "
         "TopLeftX = 0, TopLeftY = 0, Width = 1024, Height = 768}"},
        {"ui_menu", "Load = {SurfaceType = 'basic_surface', SurfaceRoot = 'ui_menu/'}"},
        {"hud", "ContainerSurfaceType = 2, Load = {SurfaceType = 'stand_in_hud', SurfaceRoot = 'hud/'}"},
        {"ui_empty_zoomin",
         "ContainerSurfaceType = 3, Load = {SurfaceType = 'basic_surface', SurfaceRoot = 'z/'}"},
    };
    std::string list;
    for (const auto& [name, load] : surfaces) {
        list += std::string("{name = '") + name + "', root = 'info/" + name + "/'},";
        // A description that does not begin with the container type gets type 1. So "ui_menu" is
        // given the same container as the guide, while "hud" keeps its 2.
        const std::string slot =
            std::string(load).find("ContainerSurfaceType") == 0 ? "" : "ContainerSurfaceType = 1, ";
        AddFile(std::string("info/") + name + "/surface_info.lua",
                "SurfaceInfo = {" + slot + "Visible = true, " + load + "}");
    }
    AddFile("scripts/surfaces.lua", "Surfaces = {" + list + "}");
    CreateSurfaceFactory();
    QL50::TModalWindow* modal = PushModal("scripts/window/game_window.lua");
    GameWindow* window = Make(modal, new GameWindow(),
                              "{name = 'game', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                              "{'ui_strategy_guide', 'hud'}, ActiveSurface = 1}}");
    // This guide is the one the window made, not one from MakeGuide. Storing it in the fixture's
    // member lets Click work on it, and the cast gives null if the surface is of another type.
    guide = std::dynamic_pointer_cast<StrategyGuideSurface>(
        window->GetSurfaceContainer().FindSurface("ui_strategy_guide"));
    ASSERT_NE(guide, nullptr);
    // The starting scene is set to the guide, so that "ui_menu" afterwards can be the result of
    // the click alone.
    window->GetSequence()->SetCurrentScene("ui_strategy_guide");
    Click("Home");
    EXPECT_EQ(Played("sounds/click2.ogg"), 1);
    EXPECT_EQ(window->GetSequence()->GetCurrentScene(), "ui_menu");
    // The test's reference goes before the window is popped and the factory destroyed, as it would
    // otherwise keep the surface alive beyond them.
    guide.reset();
    m_manager->PopModalUntil("scripts/window/game_window.lua");
    m_manager->DestroyPendingWindows();
    DestroySurfaceFactory();
    ClearSurfaceTypes();
    SetGameScriptForTests(nullptr);
}

TEST_F(StrategyGuideSurfaceTest, ADescriptionWithoutPagesIsFatalNamingTheRoot)
{
    // A missing list and an empty one reach the page check by different ways, a null table and a
    // length of 0, and both must end in the same message.
    for (const char* config : {"nil", "{}"}) {
        SCOPED_TRACE(config);
        Pages(config);
        // The guide is loaded by hand, without MakeGuide, because loading is the step expected to
        // fail.
        auto bare = std::make_shared<StrategyGuideSurface>(kGuideRoot);
        EXPECT_EQ(test::FatalMessageOf([&bare] { bare->Load(); }),
                  "The strategy guide at ui/strategy_guide/ names no pages");
    }
}

} // namespace
} // namespace zandor_interactive
