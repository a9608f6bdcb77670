// The sample content's showcase, loaded as a visual-item surface from its
// root through the content's own class script and kit.
#include "game/surfaces/image.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "game/animation/animation_manager.h"
#include "game/core/cheat_set.h"
#include "game/core/game_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

// Records the names of the sets the two events fire for, in order, so a test can compare both
// which set fired and how often.
struct Counter
{
    void OnPressed(std::shared_ptr<BasicSurface>, VisualItemSet* set)
    {
        pressed.push_back(set->GetName().c_str());
    }
    void OnMoved(std::shared_ptr<BasicSurface>, VisualItemSet* set)
    {
        moved.push_back(set->GetName().c_str());
    }
    std::vector<std::string> pressed;
    std::vector<std::string> moved;
};

// Works on the showcase's loaded objects, events and script state, not on its pixels: the files
// added hold no image, and none of the tests draws.
class ShowcaseContentTest : public test::SurfaceTest
{
protected:
    void SetUp() override
    {
        test::SurfaceTest::SetUp();
        RegisterGameGlobals();
        // The session makes it in the game: the showcase's animations are
        // named, and one runs on another's timeline.
        CreateAnimationManager();
        for (const char* file :
             {"scripts/kit.lua", "scripts/functions.lua", "scripts/surfaces/visual_item_surface.lua",
              "dev/showcase/visual_item_surface.lua", "dev/showcase/cheats.lua", "sounds/ambience_loop.ogg"})
            AddFile(file, test::ContentFile(file));
    }

    void TearDown() override
    {
        // The animation manager goes before the base fixture, the reverse of SetUp().
        DestroyAnimationManager();
        test::SurfaceTest::TearDown();
    }

    std::shared_ptr<VisualItemSurface> Showcase()
    {
        auto surface = std::make_shared<VisualItemSurface>("dev/showcase/");
        surface->SetName("dev_showcase");
        surface->SetRect(TRect(0, 0, 1024, 768));
        // A fatal error marks the test as failed but does not end it; the surface is still
        // returned, loaded as far as it got.
        try {
            surface->Load();
        } catch (const test::FatalErrorRaised& raised) {
            ADD_FAILURE() << "fatal: " << raised.message;
        }
        return surface;
    }
};

TEST_F(ShowcaseContentTest, TheShowcaseLoadsItsItemsBoxesAndCheats)
{
    auto surface = Showcase();
    VisualItemManager& items = *surface->GetItemManager();
    ASSERT_NE(items.GetSet("showcase_pr_id", true), nullptr);
    EXPECT_EQ(items.GetSet("showcase_pr_id", true)->GetItem(0)->GetImage()->GetScreenRect(),
              TRect(0, 0, 16, 16))
        << "the screen-ID swatch sits at the surface's top-left";
    ASSERT_NE(items.GetSet("showcase_label", true), nullptr);
    EXPECT_NE(items.GetSet("showcase_label", true)->GetItem(0)->GetTextGraphic(), nullptr);
    ASSERT_NE(surface->GetCheatSet(), nullptr);
    EXPECT_EQ(surface->GetCheatSet()->GetCheats().size(), 1u);

    Counter counter;
    using Handler = Parametric2Handler<Counter, std::shared_ptr<BasicSurface>, VisualItemSet*>;
    // Subscribed before Activate(), so a set that fired during activation would show up in the
    // lists as well.
    Subscribe(new Handler(&counter, &Counter::OnPressed), surface->SetPressedEvent);
    Subscribe(new Handler(&counter, &Counter::OnMoved), surface->SetMovedOverEvent);
    surface->Activate();
    bool handled = false;
    // Both calls hit the box at (100, 100). The lists below must hold exactly one name each, so a
    // second firing, or one for another set, would fail too.
    surface->OnMouseMove(TPoint(100, 100), handled);
    surface->OnMouseDown(TPoint(100, 100), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(counter.moved, std::vector<std::string>{"showcase_box"});
    EXPECT_EQ(counter.pressed, std::vector<std::string>{"showcase_box"});
}

// The marker is put into the kit's own table. If the second load ran the kit again and built that
// table anew, the marker would be gone and the comparison would fail.
TEST_F(ShowcaseContentTest, TwoSurfacesRunTheKitOnce)
{
    auto first = Showcase();
    ASSERT_TRUE(Lua("SampleKit.marker = 'first run'"));
    auto second = Showcase();
    EXPECT_EQ(LuaString("SampleKit.marker"), "first run") << "the kit stays in the state";
    // Skipping the kit must not cost the second surface its content: it still gets its own box.
    EXPECT_NE(second->GetItemManager()->GetSet("showcase_box", true), nullptr);
}

} // namespace
} // namespace zandor_interactive
