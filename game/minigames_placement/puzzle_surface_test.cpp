/*
 * Plays the jigsaw surface from outside with simulated presses, moves and frames, then checks the
 * model, the phase, the timers and the recorded sounds and HUD messages. Built loads a fresh
 * puzzle from the sample content and empties the records, so a test sees only what it caused
 * itself. The frame counts rest on a frame of 16 ms and are chosen to fall clearly before or after
 * the surface's own times. Because the scattering is random, tests ask the model where the part
 * lies instead of assuming a place.
 */
#include "game/minigames_placement/puzzle_surface.h"

#include "game/minigames_common/placement_test_support.h"

#include "game/core/fatal_test_support.h"
#include "game/core/sequencer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using Strings = std::vector<std::string>;

// Gives each sound name a file of its own, so the list from TakeSounds shows which event played.
constexpr const char* kJigsawSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    puzzle_done = { "sounds/puzzle_done.ogg" },
    jigsaw_piece_rotate = { "sounds/rotate.ogg" },
    jigsaw_piece_place = { "sounds/place.ogg" },
  },
}
)";

// The sample's jigsaw: one part, its slot at (448, 256, 128 x 128), centre
// (512, 320).
class PuzzleSurfaceTest : public test::PlacementSurfaceTest
{
protected:
    void SetUp() override
    {
        SetUpWithSounds(kJigsawSounds);
        for (const char* file :
             {"scripts/surfaces/puzzle_surface.lua", "minigames/jigsaw/visual_item_surface.lua",
              "minigames/jigsaw/puzzle_surface.lua", "minigames/jigsaw/images/palette.png",
              "minigames/jigsaw/images/part.png", "minigames/jigsaw/images/jigsaw.png"})
            AddFile(file, test::ContentFile(file));
    }

    std::shared_ptr<PuzzleSurface> Built()
    {
        auto jigsaw = std::make_shared<PuzzleSurface>("minigames/jigsaw/");
        jigsaw->SetName("mg_jigsaw");
        jigsaw->SetRect(QL50::TRect(0, 0, 1024, 768));
        jigsaw->Load();
        jigsaw->ResetStart();
        // Loading and starting leave records too; both are thrown away here.
        Take();
        TakeSounds();
        return jigsaw;
    }

    static TPoint Centre(const PuzzleSurface& jigsaw)
    {
        const TVec2 p = jigsaw.GetModel().GetParts()[0].GetDisplayPosition();
        // Fractions are cut off, so the point may lie up to a pixel from the true centre, still
        // well inside the part.
        return TPoint(int32_t(p.x), int32_t(p.y));
    }

    // Double clicks on the part until it stands upright.
    void TurnUpright(PuzzleSurface& jigsaw)
    {
        // One double click turns by one quarter, so three at most bring any start upright. The
        // limit of four keeps a broken turn from looping forever; the assertion after the loop
        // then reports it.
        for (int i = 0; i < 4 && jigsaw.GetModel().GetParts()[0].quarterTurns != 0; ++i) {
            const TPoint c = Centre(jigsaw);
            Down(jigsaw, c);
            Up(jigsaw, c);
            // Two frames, about 32 ms, are short enough for the next press to count as the second
            // click.
            Frames(jigsaw, 2);
            Down(jigsaw, c);
            Frames(jigsaw, 2);
            Up(jigsaw, c);
            ASSERT_TRUE(jigsaw.GetTurnTimer()->IsRunning());
            // 45 frames are 720 ms, past the 600 ms turn timer, so the model has finished the turn
            // before the next look at quarterTurns.
            Frames(jigsaw, 45);
        }
        ASSERT_EQ(jigsaw.GetModel().GetParts()[0].quarterTurns, 0);
    }
};

TEST_F(PuzzleSurfaceTest, TheSampleBuildsItsPartScatteredAndBluish)
{
    auto jigsaw = Built();
    ASSERT_EQ(jigsaw->GetModel().GetParts().size(), 1u);
    const JigsawModel::Part& part = jigsaw->GetModel().GetParts()[0];
    EXPECT_EQ(part.slotDisplay.x, 512.0f);
    EXPECT_EQ(part.slotDisplay.y, 320.0f);
    // The scattering keeps the part at least 15 pixels from its slot on both axes, so a new puzzle
    // does not start out nearly solved.
    EXPECT_GE(std::fabs(part.position.x - 512.0f), 15.0f);
    EXPECT_GE(std::fabs(part.position.y - 320.0f), 15.0f);
    // Disabled is the normal state of a part in play: the puzzle draws it itself.
    EXPECT_FALSE(jigsaw->GetPartSet(0)->IsEnabled());
    EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kPlaying);
    EXPECT_TRUE(jigsaw->IsOfKind(PuzzleSurface::kKind));
    EXPECT_TRUE(jigsaw->IsOfKind(MiniGameSurface::kKind));
}

TEST_F(PuzzleSurfaceTest, SolvingShowsThePictureForALookAndThenEndsAsSkipped)
{
    auto jigsaw = Built();
    TurnUpright(*jigsaw);
    TakeSounds();
    const TPoint c = Centre(*jigsaw);
    // About 480 ms pass before the press and again before the release, so that neither is taken
    // for part of a double click, which would turn the part instead of moving it.
    Frames(*jigsaw, 30);
    Down(*jigsaw, c);
    Frames(*jigsaw, 30);
    // 8 and 10 pixels off the slot's centre at (512, 320): near enough to snap, yet far enough for
    // the next check to prove that it did.
    MoveTo(*jigsaw, TPoint(520, 330));
    Up(*jigsaw, TPoint(520, 330));
    EXPECT_EQ(jigsaw->GetModel().GetParts()[0].position.x, 512.0f);
    EXPECT_EQ(TakeSounds(), Strings{"sounds/place.ogg"});
    EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kSolved);
    const Strings hud = Take();
    EXPECT_NE(std::find(hud.begin(), hud.end(), "hud skip hidden"), hud.end());
    EXPECT_NE(std::find(hud.begin(), hud.end(), "hud reset hidden"), hud.end());

    // The finished picture stays while the player looks at it, without the
    // line on how a piece is laid and turned.
    const unsigned jewels = Store().Jewels->Get();
    // 3000 / 16 gives 187 whole frames. Ten fewer are 2832 ms, still within the look; the 20
    // frames added later make 197, or 3152 ms, and pass its end.
    constexpr int kLookFrames = int(PuzzleSurface::kLookMs / 16);
    Frames(*jigsaw, kLookFrames - 10);
    EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kSolved);
    EXPECT_TRUE(jigsaw->GetCompletedPicture()->IsEnabled());
    EXPECT_FALSE(jigsaw->GetItemManager()->GetSet("txtTurnHint", false)->IsEnabled());
    EXPECT_FALSE(jigsaw->GetCompletedPicture()->IsFading());
    EXPECT_EQ(TakeSounds(), Strings{});
    // Then, unasked, the puzzle ends.
    Frames(*jigsaw, 20);
    EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kFinished);
    EXPECT_EQ(Store().Jewels->Get(), jewels) << "the jigsaw pays nothing";
    EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"});
    // The developer skip, a press or the look's time after the end
    // complete nothing again.
    bool handled = false;
    // Tries the ways that could complete the puzzle a second time: the key, a direct skip, a press
    // and the passing of time.
    jigsaw->OnKeyDown(MiniGameSurface::kSkipKey, 0, handled);
    jigsaw->Skip();
    Down(*jigsaw, TPoint(512, 600));
    Frames(*jigsaw, kLookFrames + 10);
    EXPECT_EQ(TakeSounds(), Strings{});
}

TEST_F(PuzzleSurfaceTest, SkipPutsThePartOnItsSlotAndCompletesOnceAtAPressOrAfterTheLook)
{
    constexpr int kLookFrames = int(PuzzleSurface::kLookMs / 16);
    for (const bool press : {true, false}) {
        SCOPED_TRACE(press ? "a press" : "no press");
        auto jigsaw = Built();
        const TPoint c = Centre(*jigsaw);
        // The part is in the hand when the skip comes, so the move to (100, 100) below would carry
        // it off its slot if the skip did not let go.
        Down(*jigsaw, c);
        jigsaw->Skip();
        EXPECT_EQ(jigsaw->GetModel().GetHeldComponent(), nullptr);
        MoveTo(*jigsaw, TPoint(100, 100));
        EXPECT_EQ(jigsaw->GetModel().GetParts()[0].position.x, 512.0f);
        EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kSolved);
        // The second skip arrives during the look and must neither finish the puzzle nor start it
        // over.
        jigsaw->Skip();
        Frames(*jigsaw, 10);
        EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kSolved) << "the finished picture shows";
        if (press)
            Down(*jigsaw, TPoint(10, 10));
        else
            Frames(*jigsaw, kLookFrames);
        // Without a press, 10 and 187 frames have passed since the skip, 3152 ms in all, so the
        // look has run out by itself.
        EXPECT_EQ(jigsaw->GetPhase(), PuzzleSurface::kFinished);
        Down(*jigsaw, TPoint(10, 10));
        Frames(*jigsaw, kLookFrames + 10);
        // Exactly one entry shows that the puzzle completed once, and that a skip plays no placing
        // sound.
        EXPECT_EQ(TakeSounds(), Strings{"sounds/puzzle_done.ogg"});
    }
}

TEST_F(PuzzleSurfaceTest, RestartLetsGoOfTheHandAndStopsTheTurn)
{
    auto jigsaw = Built();
    TPoint c = Centre(*jigsaw);
    Down(*jigsaw, c);
    jigsaw->Restart();
    // Read after the restart: the move that follows must leave the part here, since the restart
    // emptied the hand.
    const TVec2 scattered = jigsaw->GetModel().GetParts()[0].position;
    MoveTo(*jigsaw, TPoint(100, 100));
    EXPECT_EQ(jigsaw->GetModel().GetParts()[0].position.x, scattered.x);

    // A turn under way ends with the scattering; its timer's end changes
    // nothing. The part is first carried far from its slot: scattered
    // upright near it, a click would place it.
    Frames(*jigsaw, 30);
    Down(*jigsaw, Centre(*jigsaw));
    MoveTo(*jigsaw, TPoint(150, 150));
    Up(*jigsaw, TPoint(150, 150));
    Frames(*jigsaw, 30);
    c = Centre(*jigsaw);
    // Both clicks of the double click have to hit the part, so its place is confirmed first.
    ASSERT_EQ(c, TPoint(150, 150));
    Down(*jigsaw, c);
    Up(*jigsaw, c);
    Frames(*jigsaw, 2);
    Down(*jigsaw, c);
    Up(*jigsaw, c);
    ASSERT_TRUE(jigsaw->GetTurnTimer()->IsRunning());
    jigsaw->Restart();
    EXPECT_FALSE(jigsaw->GetTurnTimer()->IsRunning());
    // Taken after the restart. The 45 frames that follow run past the moment when the cancelled
    // turn would have ended, and the count must not change.
    const int turns = jigsaw->GetModel().GetParts()[0].quarterTurns;
    Frames(*jigsaw, 45);
    EXPECT_EQ(jigsaw->GetModel().GetParts()[0].quarterTurns, turns);
    EXPECT_EQ(jigsaw->GetModel().GetFreeParts().size(), 1u);
}

TEST_F(PuzzleSurfaceTest, APartWithoutItsSlotEndsTheGameNamingSlotThenPart)
{
    // Takes the place of the sample's item script and offers a part without any slot, so building
    // stops at the slot lookup.
    AddFile("minigames/jigsaw/visual_item_surface.lua", R"(local K = SampleKit
return { surface_items = K.Items({ K.Box("x_pr_part3", "red", 0, 0, 32, 32) }) })");
    EXPECT_EQ(test::FatalMessageOf([&] { Built(); }),
              "Can not find item x_rg_slot3 which needs to be presented as slot for x_pr_part3");
}

} // namespace
} // namespace zandor_interactive
