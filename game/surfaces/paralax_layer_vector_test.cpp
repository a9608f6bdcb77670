// Scene layers that drift, tile and wrap on the surface's clock.
#include "game/surfaces/paralax_layer_vector.h"

#include "game/surfaces/image.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/key_record.h"
#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"

#include "core/renderer/renderer_test_support.h"
#include "core/script/lua_table.h"
#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;

// An x of -1 fails the test in Update, so no layer is checked against the pointer.
const TPoint kNoPointer(-1, -1);

// Records what the two events deliver, in the order fired. Names are kept as std::string so that
// they compare by content and print readably when an expectation fails.
struct Listener
{
    void OnWrapped(QL50::str name) { wrapped.push_back(name.c_str()); }
    void OnUnder(VisualItemSet* set) { under.push_back(set->GetName().c_str()); }
    std::vector<std::string> wrapped;
    std::vector<std::string> under;
};

class ParalaxLayerVectorTest : public test::SurfaceTest
{
protected:
    // A set of one width x height picture centred on the point.
    VisualItemSet* Layer(const char* name, int width, int height = 50, float x = 300, float y = 200)
    {
        auto* item = new VisualItem(name);
        Image placed(std::make_shared<QL50::FakeTexture>(name, width, height));
        placed.Move(TVec2(x, y));
        item->SetImage(new Image(placed));
        item->SetIndex(0);
        // The item must be added before the lookup: GetSet finds the set under the item's name.
        items.AddItem(item);
        return items.GetSet(name, false);
    }

    // Only events fired after this call are recorded, so tests call it before the first update
    // they care about.
    void Listen(ParalaxLayerVector& layers)
    {
        Subscribe(new ParametricHandler<Listener, QL50::str>(&listener, &Listener::OnWrapped),
                  layers.LayerWrapped);
        Subscribe(new ParametricHandler<Listener, VisualItemSet*>(&listener, &Listener::OnUnder),
                  layers.LayerUnderPointer);
    }

    // Timed updates of `ms` each.
    static void Run(ParalaxLayerVector& layers, int updates, unsigned ms = 20)
    {
        // The time is split into small steps because an untiled layer wraps at most once per
        // update; one long step would not show on which update it happens.
        for (int i = 0; i < updates; ++i) {
            // The clock moves first, so each update finds exactly `ms` elapsed since the reading
            // before it.
            test::FakeNow() += ms;
            layers.Update(false, kNoPointer);
        }
    }

    // Evaluates the expression into the global t, then pushes it on the Lua stack for the
    // TLuaTable made from that state. Each call overwrites t.
    std::unique_ptr<QL50::TLuaTable> Table(const std::string& expression)
    {
        EXPECT_TRUE(Lua("t = " + expression)) << expression;
        lua_getglobal(L(), "t");
        return std::make_unique<QL50::TLuaTable>(L());
    }

    VisualItemManager items;
    // Kept in the fixture so that it outlives the layer vectors local to the tests, whose events
    // hold handlers pointing at it.
    Listener listener;
};

// The picture is 200 wide and each update lasts 20 ms, so a speed of 0.5 adds 0.01 unit, or 2
// pixels, per update.
TEST_F(ParalaxLayerVectorTest, ATiledLayerScrollsByItsSpeedAndDrawsItsTwinBesideIt)
{
    struct Case
    {
        float speed;
        int updates;
        float x;
        float twin;
    } const cases[] = {
        {0.5f, 50, 100.0f, -100.0f}, // 1 s: half a width to the right
        {0.5f, 100, 200.0f, 0.0f},   // 2 s: a whole width, the remainder back at 0
        {-0.5f, 25, -50.0f, 150.0f}, // leftwards: the twin on the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " for " << c.updates);
        // Each case gets its own manager, so a set placed by the case before cannot affect it.
        VisualItemManager own;
        VisualItemSet* set = nullptr;
        {
            auto* item = new VisualItem("clouds");
            Image placed(std::make_shared<QL50::FakeTexture>("clouds", 200, 50));
            item->SetImage(new Image(placed));
            own.AddItem(item);
            set = own.GetSet("clouds", false);
        }
        ParalaxLayerVector layers;
        layers.AddLayer(own, "clouds", c.speed, true, 1.0f, "", 2, false, 0.0f);
        Run(layers, c.updates);
        const VisualItem& item = *set->GetCurrentItem();
        EXPECT_TRUE(item.IsDoubleDrawn());
        // At a whole width the item is still drawn at 200, because x is computed before the offset
        // wraps; the twin at 0 then covers the original place.
        EXPECT_NEAR(item.GetOffset().x, c.x, 0.01f);
        EXPECT_NEAR(item.GetFirstDrawOffset().x, c.x, 0.01f);
        EXPECT_NEAR(item.GetSecondDrawOffset().x, c.twin, 0.01f);
        // Holds whether the summed float steps end just below one or reach it and wrap.
        EXPECT_GT(layers[0].offset, -1.0f);
        EXPECT_LT(layers[0].offset, 1.0f);
    }
}

TEST_F(ParalaxLayerVectorTest, AnUntiledLayerWrapsWhenItHasLeftTheScreen)
{
    Layer("birds", 100);
    ParalaxLayerVector layers;
    Listen(layers);
    layers.AddLayer(items, "birds", 1.0f, false, 1.0f, "", 4, false, 0.0f);
    int updates = 0;
    // The limit of 100 ends the loop if the layer never wraps.
    while (listener.wrapped.empty() && updates < 100) {
        Run(layers, 1);
        ++updates;
    }
    EXPECT_EQ(updates, 51) << "a second and one step";
    EXPECT_EQ(listener.wrapped, std::vector<std::string>{"birds"});
    // Exact, because without the random offset the layer restarts at precisely -1.
    EXPECT_EQ(layers[0].offset, -1.0f);
    EXPECT_NEAR(items.GetSet("birds", false)->GetCurrentItem()->GetOffset().x, 102.0f, 0.01f)
        << "drawn where it was on the update that wraps it";
    // One more step takes the offset from -1 to -0.98, which is -98 pixels for a picture 100 wide.
    Run(layers, 1);
    EXPECT_NEAR(items.GetSet("birds", false)->GetCurrentItem()->GetOffset().x, -98.0f, 0.01f);
}

TEST_F(ParalaxLayerVectorTest, ALayerMovingLeftWrapsOnlyAtTheLeftAndComesBackAfterARandomPause)
{
    Layer("mist", 100);
    ParalaxLayerVector layers;
    Listen(layers);
    // Starts at 5, beyond the right-hand limit of 1; ten updates bring it only to 4.8, and a layer
    // moving left must not wrap there.
    layers.AddLayer(items, "mist", -1.0f, false, 1.0f, "", 4, true, 5.0f);
    Run(layers, 10);
    EXPECT_TRUE(listener.wrapped.empty()) << "far right, moving left";
    // Set by hand just short of the left limit, so that the next step of -0.02 reaches -1.01 and
    // wraps.
    layers[0].offset = -0.99f;
    Run(layers, 1);
    EXPECT_EQ(listener.wrapped, std::vector<std::string>{"mist"});
    // The random fraction is added to 1, so the restart lies within one further unit to the right.
    EXPECT_GE(layers[0].offset, 1.0f);
    EXPECT_LT(layers[0].offset, 2.0f);
}

TEST_F(ParalaxLayerVectorTest, AnAlmostStillLayerIsStaticAndFollowsItsPositionAnimation)
{
    VisualItemSet* set = Layer("hills", 100);
    // A single key keeps the animation's value at (7, 9) however much time passes.
    KeyRecord key;
    key.value = QL50::TVec3(7.0f, 9.0f, 0.0f);
    set->AddAnimation(kAnimationPosition,
                      std::make_shared<KeyedAnimation>(&key, 1, CreateBasicSequencer(1000, true, true)));
    ParalaxLayerVector layers;
    Listen(layers);
    // The speed is below the static limit, so the offset of 5 stays put although it lies far
    // outside the range where a moving layer would wrap.
    layers.AddLayer(items, "hills", 0.000001f, false, 1.0f, "", 2, true, 5.0f);
    Run(layers, 10);
    EXPECT_TRUE(listener.wrapped.empty());
    EXPECT_NEAR(layers[0].offset, 5.0f, 0.0001f);
    // The animation's 7 is added to 5 units of 100 pixels; y comes from the animation alone.
    EXPECT_NEAR(set->GetCurrentItem()->GetOffset().x, 7.0f + 500.0f, 0.01f);
    EXPECT_EQ(set->GetCurrentItem()->GetOffset().y, 9.0f);
}

TEST_F(ParalaxLayerVectorTest, AnUpdateWithoutATimeStepMovesNothingAndTakesNoReading)
{
    Layer("clouds", 200);
    ParalaxLayerVector layers;
    layers.AddLayer(items, "clouds", 0.5f, true, 1.0f, "", 2, false, 0.25f);
    // The clock advances only here, so any movement at the second update must come from these 20
    // ms, which the untimed one left uncounted.
    test::FakeNow() += 20;
    layers.Update(true, kNoPointer);
    EXPECT_EQ(layers[0].offset, 0.25f);
    EXPECT_NEAR(items.GetSet("clouds", false)->GetCurrentItem()->GetOffset().x, 50.0f, 0.01f)
        << "placed all the same";
    // 0.5 units per second for 0.02 s adds 0.01 to the starting 0.25.
    layers.Update(false, kNoPointer);
    EXPECT_NEAR(layers[0].offset, 0.26f, 0.0001f) << "the 20 ms count at the next timed update";
}

// Both layers lie at the same place and do not move; only the selectable one may report the
// pointer, even though the other is stepped first.
TEST_F(ParalaxLayerVectorTest, ThePointerOverASelectableLayerNamesItsSet)
{
    VisualItemSet* near = Layer("near", 100, 100, 300, 200);
    Layer("far", 100, 100, 300, 200);
    near->SetSelectable(true);
    ParalaxLayerVector layers;
    Listen(layers);
    layers.AddLayer(items, "far", 0.0f, false, 1.0f, "", 2, false, 0.0f);
    layers.AddLayer(items, "near", 0.0f, false, 1.0f, "", 4, false, 0.0f);
    // The pictures are 100 by 100 around (300, 200), so x reaches from 250 to 350: 349 is inside
    // and 360 outside. The last case has no pointer, whatever its y.
    struct Case
    {
        TPoint pointer;
        std::vector<std::string> under;
    } const cases[] = {
        {TPoint(300, 200), {"near"}},
        {TPoint(349, 249), {"near"}},
        {TPoint(360, 200), {}},
        {TPoint(-1, 200), {}},
    };
    for (const Case& c : cases) {
        // The listener adds to its lists, so names from the case before must go first.
        listener.under.clear();
        layers.Update(true, c.pointer);
        EXPECT_EQ(listener.under, c.under) << c.pointer.x << "," << c.pointer.y;
    }
}

TEST_F(ParalaxLayerVectorTest, ResettingALayerByNameShiftsItOrPutsItLeftOfItsPlace)
{
    Layer("inside", 100, 50, 500, 200);
    // A centre at exactly 1024 is the first position that no longer counts as on screen.
    Layer("edge", 100, 50, 1024, 200);
    ParalaxLayerVector layers;
    layers.AddLayer(items, "inside", 0.0f, false, 1.0f, "", 2, false, 0.5f);
    layers.AddLayer(items, "edge", 0.0f, false, 1.0f, "", 2, false, 0.5f);
    layers.ResetLayer("");
    layers.ResetLayer("nothing");
    // Names are compared with their case, so this one matches no layer.
    layers.ResetLayer("Inside");
    EXPECT_EQ(layers[0].offset, 0.5f);
    layers.ResetLayer("inside");
    EXPECT_EQ(layers[0].offset, -0.5f);
    // From 0.5 a shift would give -0.5; the -1 shows that the offset was replaced instead.
    layers.ResetLayer("edge");
    EXPECT_EQ(layers[1].offset, -1.0f);
}

TEST_F(ParalaxLayerVectorTest, ResetRestartsTheTimeAndMakesEveryLayerOpaque)
{
    VisualItemSet* set = Layer("clouds", 200);
    // Starts nearly clear, so the alpha of 1 checked below can only come from Reset.
    set->SetTransparency(0.3f);
    ParalaxLayerVector layers;
    layers.AddLayer(items, "clouds", 0.5f, true, 1.0f, "", 2, false, 0.0f);
    // Counted, these five seconds would move the layer 2.5 units; after Reset only the 10 ms of
    // the next update do, giving 0.005.
    test::FakeNow() += 5000;
    layers.Reset();
    EXPECT_EQ(set->GetCurrentItem()->GetImage()->GetSprite()->GetParams().alpha, 1.0f);
    Run(layers, 1, 10);
    EXPECT_NEAR(layers[0].offset, 0.005f, 0.0001f) << "the hidden time does not count";
}

TEST_F(ParalaxLayerVectorTest, TheSizeSourceGivesTheUnitAndALayerWithoutPictureStandsStill)
{
    VisualItemSet* source = Layer("strip", 128);
    // The scale is set before AddLayer because the unit is read there: 128 pixels at scale 2 give
    // 256.
    source->SetScale(TVec2(2.0f, 2.0f));
    Layer("clouds", 200);
    auto* bare = new VisualItem("bare");
    // An item with text but no image, which Update skips before it touches the offset.
    bare->SetText("no picture");
    items.AddItem(bare);
    ParalaxLayerVector layers;
    EXPECT_EQ(layers.AddLayer(items, "clouds", 0.5f, true, 1.0f, "strip", 2, false, 0.0f), 0);
    EXPECT_EQ(layers.AddLayer(items, "bare", 0.5f, true, 1.0f, "", 2, false, 0.0f), 1);
    EXPECT_EQ(layers[0].size, 256u);
    Run(layers, 10);
    // Ten updates make 0.1 unit, or 25.6 pixels of the source's 256; the layer's own width of 200
    // would give 20.
    EXPECT_NEAR(items.GetSet("clouds", false)->GetCurrentItem()->GetOffset().x, 256.0f * 0.1f, 0.01f);
    EXPECT_EQ(layers[1].offset, 0.0f);
}

TEST_F(ParalaxLayerVectorTest, LayerTablesFillTheVectorAndBadOnesAreFatal)
{
    Layer("clouds", 200);
    Layer("birds", 100);
    // Known by name but without a picture, for the size source case below.
    items.AddItem(new VisualItem("empty"));
    ParalaxLayerVector layers;
    // The tables are released because LoadLayers takes ownership. The first element leaves nearly
    // everything to the defaults; the second overrides them.
    layers.LoadLayers(Table("{ { set = 'clouds', own_speed = 0.05 },"
                            "  { set = 'birds', tiled = false, random_offset = false, starting_offset = -1,"
                            "    offset_scale = 2, texture_size_source = 'clouds' } }")
                          .release(),
                      items, 4);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(layers[0].tiled);
    EXPECT_TRUE(layers[0].randomOffset);
    EXPECT_EQ(layers[0].offsetScale, 1.0f);
    // Without a size source the unit stays 0, and Update falls back on the current picture's
    // width.
    EXPECT_EQ(layers[0].size, 0u);
    EXPECT_EQ(layers[0].layerMask, 4u);
    EXPECT_NEAR(layers[0].ownSpeed, 0.05f, 1e-7);
    EXPECT_FALSE(layers[1].tiled);
    EXPECT_FALSE(layers[1].randomOffset);
    EXPECT_EQ(layers[1].offset, -1.0f);
    EXPECT_EQ(layers[1].offsetScale, 2.0f);
    EXPECT_EQ(layers[1].size, 200u);
    layers.LoadLayers(nullptr, items, 2);
    EXPECT_EQ(layers.size(), 2u);

    struct Case
    {
        const char* table;
        const char* message;
    } const cases[] = {
        {"{ { set = 'clouds' }, 'birds' }", "Parallax layer 2 is not a table"},
        {"{ { set = 'nowhere' } }", "Set with name 'nowhere' not found"},
        {"{ { set = 'clouds', texture_size_source = 'empty' } }",
         "Parallax size source 'empty' has no picture in its first slot"},
    };
    for (const Case& c : cases) {
        // A fresh vector for each case, since layers before the bad element are kept: the first
        // case adds 'clouds' and then fails on 'birds'.
        ParalaxLayerVector bad;
        // FatalError throws under test, so reaching the line after the load means that no error
        // was raised.
        try {
            bad.LoadLayers(Table(c.table).release(), items, 2);
            ADD_FAILURE() << c.table;
        } catch (const test::FatalErrorRaised& raised) {
            EXPECT_EQ(raised.message, c.message);
        }
    }
}

} // namespace
} // namespace zandor_interactive
