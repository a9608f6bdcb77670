// The hidden-object pick layer: its tooltip text laid over the tooltip
// region, its region sets switched off, and what a table without them does.
#include "game/surfaces/ho_pick_surface.h"
#include "game/surfaces/surfaces_installer.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_items_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/core/clock_manager.h"
#include "game/core/lua_functions.h"

#include "core/platform/file_index.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TRect;

// A tooltip region of 300 x 40 at (100, 200), two more pick regions (one
// in capitals), a region set of another prefix and the tooltip text.
constexpr const char* kRegions = R"lua(
    {name = "ho_pick_rg_itemtooltip", image = {image = "tip.png", x = 100, y = 200}},
    {name = "ho_pick_rg_door", image = {image = "tip.png", x = 0, y = 0}},
    {name = "HO_PICK_RG_key", image = {image = "tip.png", x = 0, y = 0}},
    {name = "scene_rg_wall", image = {image = "tip.png", x = 0, y = 0}},
)lua";
// The text's own place and size differ from the region in every number, so a rectangle left
// untouched by the load cannot pass for the right one.
constexpr const char* kTooltip = R"lua(
    {name = "txtTooltip", text = {font = "Vera", font_size = 12, x = 5, y = 6, width = 50, height = 10}},
)lua";

// Serves surface scripts from memory and builds a pick surface from them. Each test hands Load the
// two table parts it wants and gets back the surface and the fatal message.
class HoPickSurfaceGlTest : public test::VisualItemsTest
{
protected:
    void SetUp() override
    {
        test::VisualItemsTest::SetUp();
        InstallGameSurfaceReaders();
        ASSERT_TRUE(host::os::CreateFolder(Game("user/pick")));
        ASSERT_TRUE(host::os::CreateFolder(Game("user/pick/images")));
        // The picture is as large as the Textures entry in Load says, and the regions take their
        // size from it.
        MakePicture("pick/images/tip", 300, 40, [](int, int) { return 0xFF808080u; });
        Register("scripts/surfaces/basic_surface.lua", "surface = {config = {}}");
        SetGameScriptForTests(&m_script);
        CreateClockManager();
    }

    void TearDown() override
    {
        DestroyClockManager();
        SetGameScriptForTests(nullptr);
        // Registering a name with null and size 0 takes back its content while the strings in
        // m_contents are still alive. A name registered by several Load calls is listed, and taken
        // back, more than once.
        for (const std::string& name : m_files)
            QL50::RegisterMemoryFile(name.c_str(), nullptr, 0);
        test::VisualItemsTest::TearDown();
    }

    void Register(const std::string& name, const std::string& content)
    {
        // A list does not move its elements as it grows, so the data pointer handed over below
        // stays valid however many files follow.
        m_contents.push_back(content);
        m_files.push_back(name);
        QL50::RegisterMemoryFile(name.c_str(), m_contents.back().data(), unsigned(m_contents.back().size()));
    }

    // A pick surface loaded from items and texts; the fatal message, or "".
    std::string Load(const std::string& items, const std::string& texts, std::shared_ptr<HoPickSurface>* out)
    {
        // The asset manager keeps compiled scripts by name: a fresh one
        // reads the new table.
        m_manager = std::make_unique<QL50::TAssetManager>();
        QL50::InstallTextureFactory(*m_manager);
        // Items and texts go into separate lists of the script, so a case can leave out either one
        // and keep the rest of the table whole.
        Register("scripts/surfaces/visual_item_surface.lua",
                 "surface = {surface_items = {Textures = {{image = 'tip.png', width = 300, height = 40}}, "
                 "Items = {" +
                     items + "}}, surface_texts = {Items = {" + texts + "}}}");
        auto surface = std::make_shared<HoPickSurface>("user:pick/");
        surface->SetName("pick");
        surface->SetRect(TRect(0, 0, kWidth, kHeight));
        *out = surface;
        // The caller's pointer is set before this call, so the surface is in the caller's hands
        // even when loading ends in a fatal error.
        return test::FatalMessageOf([&] { surface->Load(); });
    }

    QL50::TScript m_script;
    std::vector<std::string> m_files;
    std::list<std::string> m_contents;
};

TEST_F(HoPickSurfaceGlTest, TheTooltipTextTakesTheTooltipRegionAndTheRegionsGoOff)
{
    std::shared_ptr<HoPickSurface> surface;
    ASSERT_EQ(Load(kRegions, kTooltip, &surface), "");
    VisualItemManager& items = *surface->GetItemManager();
    const TRect region = items.GetSet("ho_pick_rg_itemtooltip", false)->GetBounds();
    // The region starts at (100, 200) and its picture is 300 x 40, so the right edge is 100 + 300
    // = 400 and the bottom edge 200 + 40 = 240.
    EXPECT_EQ(region, TRect(100, 200, 400, 240));
    VisualItem* text = items.GetSet("txtTooltip", false)->GetItem(0);
    EXPECT_EQ(text->GetTextRect(), region);
    ASSERT_NE(text->GetTextGraphic(), nullptr);
    EXPECT_EQ(text->GetTextGraphic()->GetWidth(), 300);
    EXPECT_EQ(text->GetTextGraphic()->GetHeight(), 40);

    struct Case
    {
        const char* set;
        bool enabled;
    };
    // The set in capitals must go off too, so the prefix is matched without regard to case. The
    // wall region and the tooltip do not start with the prefix and must stay on.
    for (const Case& c :
         {Case{"ho_pick_rg_itemtooltip", false}, Case{"ho_pick_rg_door", false},
          Case{"HO_PICK_RG_key", false}, Case{"scene_rg_wall", true}, Case{"txtTooltip", true}}) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(items.GetSet(c.set, false)->IsEnabled(), c.enabled);
    }
    // Plain numbers are used here so that a change to the values of the kinds shows up as a
    // failure.
    EXPECT_TRUE(surface->IsOfKind(0));
    EXPECT_TRUE(surface->IsOfKind(1));
    EXPECT_TRUE(surface->IsOfKind(9));
    EXPECT_FALSE(surface->IsOfKind(4));
}

TEST_F(HoPickSurfaceGlTest, ATableWithoutTheTooltipOrItsRegionIsFatal)
{
    struct Case
    {
        const char* items;
        const char* texts;
        const char* fatal;
    };
    // Each case leaves out one of the two sets. In the first the tooltip is there, so its lookup
    // succeeds and the message names the region; in the second the regions are there and the
    // tooltip is missing.
    const Case cases[] = {
        {"{name = 'ho_pick_rg_door', image = {image = 'tip.png'}},", kTooltip,
         "Set with name 'ho_pick_rg_itemtooltip' not found"},
        {kRegions, "", "Set with name 'txtTooltip' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatal);
        std::shared_ptr<HoPickSurface> surface;
        EXPECT_EQ(Load(c.items, c.texts, &surface), c.fatal);
    }
}

TEST_F(HoPickSurfaceGlTest, DeactivatesAsAVisualItemSurface)
{
    std::shared_ptr<HoPickSurface> surface;
    ASSERT_EQ(Load(kRegions, kTooltip, &surface), "");
    int deactivated = 0;
    // Counts how often the event arrives; the surface passed along is ignored.
    struct Counter
    {
        int* count;
        void On(std::shared_ptr<BasicSurface>) { ++*count; }
    } counter{&deactivated};
    Subscribe(new ParametricHandler<Counter, std::shared_ptr<BasicSurface>>(&counter, &Counter::On),
              surface->DeactivatedEvent);
    surface->Activate();
    EXPECT_TRUE(surface->IsActive());
    surface->Deactivate();
    EXPECT_FALSE(surface->IsActive());
    EXPECT_TRUE(surface->IsInputBlocked());
    // One deactivation must raise the event exactly once.
    EXPECT_EQ(deactivated, 1);
    // The handler points at the local counter, which is destroyed before the surface declared
    // above it, so the subscription has to go first.
    surface->DeactivatedEvent.clear();
}

} // namespace
} // namespace zandor_interactive
