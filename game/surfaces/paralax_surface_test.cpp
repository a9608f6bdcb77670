/*
 * Checks how a surface's drifting layers work with the parallax area of the same name. The fixture
 * builds real surfaces with Make, gives them pictures and a Lua layer table, and puts the fake
 * scene logic behind them. Area calls end up as text lines in the shared log, which Take reads and
 * empties, so a test clears it before the step it measures. An area must be registered before its
 * surface is made.
 */
#include "game/surfaces/paralax_surface.h"

#include "game/surfaces/image.h"
#include "game/surfaces/paralax_layer_vector.h"
#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using Strings = std::vector<std::string>;

class ParalaxSurfaceTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        // With no paralax_maps in the script, Make yields a surface without layers; a test then
        // adds its pictures and passes its own table to LoadLayers.
        AddFile("scripts/surfaces/paralax_surface.lua", "surface = {}");
    }

    // A set of the surface: one selectable width x width picture centred on
    // the point, hit anywhere inside its bounds.
    static VisualItemSet* Picture(ParalaxSurface& surface, const char* name, float x, float y,
                                  int width = 100)
    {
        // The default width of 100 makes the box reach 50 to each side: a picture at x = 300
        // covers 250 to 350. The click cases below rest on this.
        auto* item = new VisualItem(name);
        Image placed(std::make_shared<QL50::FakeTexture>(name, width, width));
        placed.Move(TVec2(x, y));
        placed.SetAlphaThreshold(0);
        item->SetImage(new Image(placed));
        item->SetIndex(0);
        surface.GetItemManager()->AddItem(item);
        VisualItemSet* set = surface.GetItemManager()->GetSet(name, false);
        set->SetSelectable(true);
        return set;
    }

    std::unique_ptr<QL50::TLuaTable> Table(const std::string& expression)
    {
        // The table goes through the Lua global t and is pushed on the stack just before the
        // wrapper is built from that state. The next call overwrites t.
        EXPECT_TRUE(Lua("t = " + expression)) << expression;
        lua_getglobal(L(), "t");
        return std::make_unique<QL50::TLuaTable>(L());
    }

    // A scene "boat_scene" whose boat drifts still at (300, 300) as its one
    // layer, half covered on the right by a rock that is no layer.
    std::shared_ptr<ParalaxSurface> BoatScene()
    {
        // The boat covers x 250 to 350 and the rock 330 to 430, so they share only 330 to 350. The
        // rock is added later and lies on top there.
        auto scene = Make<ParalaxSurface>("boat_scene");
        Picture(*scene, "boat", 300, 300);
        Picture(*scene, "rock", 380, 300);
        scene->LoadLayers(
            Table("{background_layers = {{set = 'boat', tiled = false, random_offset = false}}}"));
        return scene;
    }
};

TEST_F(ParalaxSurfaceTest, MapsWithoutLayersLeaveTheSurfaceWithoutLayers)
{
    // No maps at all, empty maps, and maps whose layer arrays are empty: a vertical_movement alone
    // makes no layers.
    const char* const scripts[] = {
        "surface = {}",
        "surface = {paralax_maps = {}}",
        "surface = {paralax_maps = {vertical_movement = 3, background_layers = {}, foreground_layers = {}}}",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        AddFile("scripts/surfaces/paralax_surface.lua", script);
        auto scene = Make<ParalaxSurface>("scene");
        EXPECT_EQ(scene->GetLayers(), nullptr);
        // Both calls must cope with GetLayers() being null.
        scene->Update();
        scene->SetLayerTarget();
    }
}

TEST_F(ParalaxSurfaceTest, AMovingPictureAtThePendingPointClicksTheAreaOnlyWhereItIsOnTop)
{
    // Indexing the map is what creates the area. Without the entry the fake returns a null event
    // and HasAreaItem() stays false.
    m_logic->paralaxAreas["boat_scene"];
    struct Case
    {
        TPoint pending;
        Strings calls;
    } const cases[] = {
        {TPoint(300, 300), {"boat_scene clicked on boat"}},
        {TPoint(340, 300), {}}, // the rock covers the boat there
        {TPoint(200, 300), {}}, // beside the boat
        {TPoint(-1, 300), {}},  // no pending point
    };
    auto scene = BoatScene();
    ASSERT_NE(scene->GetLayers(), nullptr);
    ASSERT_TRUE(scene->HasAreaItem());
    Take();
    // Fired by hand, since the still boat would not wrap by itself.
    FireParametric<QL50::str>(scene->GetLayers()->LayerWrapped, "boat");
    EXPECT_EQ(Take(), Strings{"boat_scene layer boat"}) << "a wrapped layer is named to the area";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pending.x << "," << c.pending.y);
        Take();
        scene->SetPendingClick(c.pending);
        scene->Update();
        EXPECT_EQ(Take(), c.calls);
        EXPECT_EQ(scene->GetPendingClick().x, -1) << "a press outlives its frame";
        // Forgetting a press resets x alone; y keeps the 300 that every case sets.
        EXPECT_EQ(scene->GetPendingClick().y, 300);
    }
}

// Layers drift over each other: a press on a later layer's picture where
// it lies over an earlier layer's box is that later layer's, though the
// earlier layer's box holds the point and is asked first.
TEST_F(ParalaxSurfaceTest, APressOnALayerLyingOverAnEarlierLayerClicksTheOneOnTop)
{
    m_logic->paralaxAreas["boat_scene"];
    auto scene = Make<ParalaxSurface>("boat_scene");
    Picture(*scene, "boat", 300, 300);
    Picture(*scene, "buoy", 370, 300);
    scene->LoadLayers(Table("{background_layers = {{set = 'boat', tiled = false, random_offset = false},"
                            " {set = 'buoy', tiled = false, random_offset = false}}}"));
    // The boat's box covers 250 to 350 and the buoy's 320 to 420, so 270 meets only the boat, 340
    // meets both and 400 only the buoy.
    const struct
    {
        int x;
        Strings calls;
    } cases[] = {
        {270, {"boat_scene clicked on boat"}},
        {340, {"boat_scene clicked on buoy"}}, // both boxes; the buoy on top
        {400, {"boat_scene clicked on buoy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Take();
        scene->SetPendingClick(TPoint(c.x, 300));
        scene->Update();
        EXPECT_EQ(Take(), c.calls);
    }
}

TEST_F(ParalaxSurfaceTest, WithoutAParallaxAreaOfItsNameTheLayersTellNobody)
{
    m_logic->areas = {"boat_scene"}; // a plain area only
    // A second parallax area shows that the surface looks for its own name and does not take
    // whichever area exists.
    m_logic->paralaxAreas["other_scene"];
    auto scene = BoatScene();
    EXPECT_FALSE(scene->HasAreaItem());
    Take();
    FireParametric<QL50::str>(scene->GetLayers()->LayerWrapped, "boat");
    scene->SetPendingClick(TPoint(300, 300));
    scene->Update();
    EXPECT_EQ(Take(), Strings{});
    // The press is dropped even though no area took it.
    EXPECT_EQ(scene->GetPendingClick().x, -1);
    EXPECT_TRUE(m_logic->paralaxAreas["other_scene"].empty());
}

TEST_F(ParalaxSurfaceTest, TheAreaBringsASetIntoViewAndLetsGoWhenTheSurfaceDoes)
{
    // The reference stays valid after the scene is gone, because the event belongs to the fake
    // logic's map.
    Event& areaSets = m_logic->paralaxAreas["boat_scene"];
    auto scene = BoatScene();
    VisualItemSet* boat = scene->GetItemManager()->GetSet("boat", false);
    VisualItemSet* rock = scene->GetItemManager()->GetSet("rock", false);
    const float offset = (*scene->GetLayers())[0].offset;
    FireParametric<VisualItemSet*>(areaSets, rock);    // no layer shows it
    FireParametric<VisualItemSet*>(areaSets, nullptr); // nothing asked
    EXPECT_EQ((*scene->GetLayers())[0].offset, offset);
    FireParametric<VisualItemSet*>(areaSets, boat);
    EXPECT_EQ((*scene->GetLayers())[0].offset, offset - 1.0f) << "shifted by one unit";
    // The event outlives the surface, so a subscription left behind would call into a destroyed
    // object.
    scene.reset();
    EXPECT_TRUE(areaSets.empty());
}

} // namespace
} // namespace zandor_interactive
