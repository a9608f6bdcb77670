// The scene functions that need pictures and the game's real cursor: where
// sets show, whether they overlap, how they move, picks that fly, and where
// the mouse is.
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/script_helper.h"

#include "game/animation/effect_list.h"
#include "game/animation/keyed_animation.h"
#include "game/controls/cursor_test_support.h"
#include "game/core/clock_manager.h"
#include "game/core/sequencer.h"
#include "game/effects/item_picks.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"
#include "game/surfaces/visual_item_surface.h"

#include "core/renderer/texture.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TVec2;

// Gives the tests a public slot container, so they can put a surface into a slot and let the
// helper find it there by the slot number.
class SceneWindowOfSlots : public SceneWindow
{
public:
    SurfaceContainer* GetSceneContainer() override { return &container; }
    SurfaceContainer container;
};

// Fixture for functions that need real pictures. It builds one sequence with one block, a window
// and a room in the main slot, and keeps the helper the sequence hands out. That helper belongs to
// the sequence and is not used after the sequence is reset.
class PictureFunctionsTest : public test::CursorTest
{
protected:
    void SetUp() override
    {
        test::CursorTest::SetUp();
        sequence = std::make_unique<PuzzleLogicalSequence>();
        SetCurrentSequence(sequence.get());
        sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()))->initialising = false;
        sequence->SetSceneWindow(&window);
        // The helper refuses particles and guides while the scene is not ready, so this has to
        // come before a test calls it.
        sequence->SetSceneReady(true);
        room = std::make_shared<VisualItemSurface>("dev/test/");
        room->SetName("room");
        // The type is set before the surface is added, because the next steps find the slot to
        // activate by this type.
        room->SetContainerType(ContainerSlot::kMain);
        window.container.AddSurface(room);
        window.container.ActivateSurfaceByType(ContainerSlot::kMain);
        helper = sequence->GetScriptHelper();
        Flat("pics/red.png", 40, 20, 0xFF0000);
        red = QL50::TTexture::Get("pics/red.png");
        ASSERT_TRUE(red);
        // Loaded at once, so the picture is there before a test asks for centres and edges.
        red->LoadNow();
    }

    void TearDown() override
    {
        // The container shares ownership of the room, so both references have to go before the
        // room can be destroyed, and this happens while the base fixture is still up.
        window.container.Clear();
        room.reset();
        sequence.reset();
        SetCurrentSequence(nullptr);
        red.reset();
        test::CursorTest::TearDown();
    }

    // A set of the room with one 40 x 20 picture centred on the point.
    VisualItemSet* Picture(const char* name, float x, float y)
    {
        auto* item = new VisualItem(name);
        QL50::TVec2 at(x, y);
        Image placed(red);
        placed.SetPosition(at);
        item->SetImage(new Image(placed));
        // The item passes to the room's manager and nothing here deletes it. The returned set
        // belongs to the manager too, and is looked up by the name the item was given.
        room->GetItemManager()->AddItem(item);
        return room->GetItemManager()->GetSet(name, false);
    }

    // Frames of 16 ms (a frame's step is capped) until the time has passed.
    void Pass(uint32_t ms, VisualItemSet& set)
    {
        // Time is rounded up to whole frames: 512 ms takes 32 frames, but 1000 ms takes 63 and
        // really passes 1008 ms.
        for (uint32_t passed = 0; passed < ms; passed += 16) {
            test::FakeNow() += 16;
            for (const auto& animation : set.GetAnimations(3))
                animation->GetSequencer()->Update();
            // Applied after the sequencers have moved, so the set's offset belongs to this frame
            // and not to the one before.
            set.ApplyAnimations();
        }
    }

    std::unique_ptr<PuzzleLogicalSequence> sequence;
    SceneWindowOfSlots window;
    std::shared_ptr<VisualItemSurface> room;
    ScriptHelper* helper = nullptr;
    std::shared_ptr<QL50::TTexture> red;
};

// The offset counts as part of the place: 300 + 5 gives 305 and 200 - 5 gives 195.
TEST_F(PictureFunctionsTest, ACentreIsWhereThePictureShows)
{
    VisualItemSet* box = Picture("box", 300, 200);
    box->SetOffset(TVec2(5, -5));
    EXPECT_EQ(helper->GetCenterX("box", 1), 305u);
    EXPECT_EQ(helper->GetCenterY("box", 1), 195u);
}

// At 40 x 20, "a" covers x 80 to 120 and y 90 to 110. "touching" starts at x 120, and a shared
// edge counts as overlap. "apart" starts at (121, 111), one pixel clear on both axes. A missing
// set gives false and one warning.
TEST_F(PictureFunctionsTest, PicturesOverlapWhenTheirEdgesTouch)
{
    Picture("a", 100, 100);
    Picture("touching", 140, 100);
    Picture("apart", 141, 121);
    EXPECT_TRUE(helper->IsItemOverItem("a", "touching"));
    EXPECT_FALSE(helper->IsItemOverItem("a", "apart"));
    EXPECT_FALSE(helper->IsItemOverItem("a", "nothing"));
    EXPECT_EQ(LogLinesWith("WARNING (#SCRIPT): Set with name nothing not found"), 1);
}

TEST_F(PictureFunctionsTest, SyncMovesTheTargetOntoTheSetAndKeepsItsOtherMovements)
{
    Picture("key", 300, 200);
    VisualItemSet* shadow = Picture("shadow", 100, 150);
    helper->SyncVS("key", "shadow", 1);
    Pass(16, *shadow);
    // The way from (100, 150) to (300, 200) is (200, 50), and one frame is enough to cover it.
    EXPECT_EQ(shadow->GetAnimatedOffset(), TVec2(200, 50));
    // The distance is taken from where the shadow shows now. Measured from its resting place, the
    // second call would add (200, 50) again and carry it past the key to (400, 100).
    helper->SyncVS("key", "shadow", 1);
    Pass(16, *shadow);
    EXPECT_EQ(shadow->GetAnimations(3).size(), 2u) << "the first movement stays";
    EXPECT_EQ(shadow->GetAnimatedOffset(), TVec2(200, 50)) << "already on the key: the second adds nothing";
}

TEST_F(PictureFunctionsTest, ASecondMovementStartsWhereTheFirstHasGot)
{
    VisualItemSet* box = Picture("box", 100, 100);
    helper->CreateUniqueMovementTo("box", 300, 100, 1000);
    Pass(512, *box);
    // After 512 of 1000 ms the box has gone 0.512 of the 200 pixels, which is 102.4.
    const float halfway = box->GetAnimatedOffset().x;
    EXPECT_NEAR(halfway, 102.4f, 1.0f) << "half of the way to (300, 100)";
    helper->CreateUniqueMovementTo("box", 100, 300, 1000);
    Pass(16, *box);
    // The new movement runs from about x 202.4 back to 100, so one 16 ms frame takes off roughly
    // 1.6 pixels. The tolerance of 3 allows that, but not a jump back to the start.
    EXPECT_NEAR(box->GetAnimatedOffset().x, halfway, 3.0f)
        << "the first stopped where it was, the second goes on";
    EXPECT_EQ(box->GetAnimations(3).size(), 2u) << "the frozen place and the new movement";
    // With the frame before, 1024 ms have passed, so the one-second movement is over and the
    // centre must be exact.
    Pass(1000, *box);
    EXPECT_EQ(helper->GetCenterX("box", 1), 100u) << "from where it stood to (100, 300)";
    EXPECT_EQ(helper->GetCenterY("box", 1), 300u);
}

// One flight has no target set and goes to the counter at (896, 142), the other goes to the centre
// of the purse. The effects are read in the order of the calls, so the fallback comes first.
TEST_F(PictureFunctionsTest, TransferredParticlesFlyToTheCounterWhenTheTargetIsMissing)
{
    Picture("coin", 200, 200);
    Picture("purse", 600, 500);
    helper->TransferParticles("coin", 300, 700, 1, "nowhere", 1);
    helper->TransferParticles("coin", 300, 700, 1, "purse", 1);
    const auto& effects = room->GetEffectList()->GetEffects();
    ASSERT_EQ(effects.size(), 2u);
    std::vector<std::pair<int, int>> targets;
    for (const auto& effect : effects) {
        auto* pick = dynamic_cast<SimplePick*>(effect.get());
        // The cast gives null for another kind of effect, so the check must stop the test before
        // the pick is used.
        ASSERT_NE(pick, nullptr);
        targets.emplace_back(pick->GetTargetX(), pick->GetTargetY());
    }
    EXPECT_EQ(targets, (std::vector<std::pair<int, int>>{{896, 142}, {600, 500}}));
}

TEST_F(PictureFunctionsTest, TheMouseAndTheCursorAreTheGameCursors)
{
    MakeCursor();
    MoveMouse(300, 200);
    DrawFrame();
    EXPECT_EQ(helper->GetMousePositionX(), 300u);
    EXPECT_EQ(helper->GetMousePositionY(), 200u);
    helper->ChangeCursor("pick");
    EXPECT_EQ(std::string(helper->CurrentCursor().c_str()), "pick");
    // The hold starts at the present clock time. Three drawn frames of 16 ms then make 48 ms.
    helper->mouseHoldStart = GetCurrentGameClock()->GetTime();
    DrawFrame(3);
    EXPECT_EQ(helper->GetMouseHoldingTime(), 48u);
}

} // namespace
} // namespace zandor_interactive
