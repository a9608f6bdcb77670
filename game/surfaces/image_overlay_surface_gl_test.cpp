// The zoom-in overlay on the offscreen context: a colour JPEG and its alpha
// PNG drawn 8.1 times their size over the play area, and the presses it
// takes.
#include "game/surfaces/image_overlay_surface.h"
#include "game/surfaces/surfaces_gl_test_support.h"

#include "core/renderer/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

constexpr uint32_t kBackground = 0x202020u;
constexpr uint32_t kOverlay = 0x3070B0u;

class ImageOverlaySurfaceGlTest : public test::SurfacesGlTest
{
protected:
    void SetUp() override
    {
        test::SurfacesGlTest::SetUp();
        // The folder has to exist before WriteOverlay saves its pictures into it.
        ASSERT_TRUE(host::os::CreateFolder(Game("user/ovl")));
    }

    // A 100 x 100 overlay of one colour under "user:ovl/": the mask makes
    // its left half opaque and its right half clear.
    void WriteOverlay(bool colour, bool mask)
    {
        constexpr int kSide = 100;
        if (colour) {
            const std::vector<uint32_t> pixels(kSide * kSide, 0xFF000000u | kOverlay);
            ASSERT_TRUE(QL50::SaveJpegImage("user:ovl/overlays_pr_zoominoverlay.jpg", 0.95f, kSide, kSide,
                                            kSide * 4, pixels.data()));
        }
        // Both halves of the mask have full alpha of their own and differ only in colour. White
        // makes the overlay opaque and black makes it clear, so the mask is read by its
        // brightness.
        if (mask)
            MakePicture("ovl/overlays_pr_zoominoverlay_alpha", kSide, kSide,
                        [](int x, int) { return x < kSide / 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    }

    static std::shared_ptr<ImageOverlaySurface> Make()
    {
        // The name is set before Load because LoadConfig puts it into its warnings. The rectangle
        // covers the whole screen, so the cut at the play area seen in the tests comes from
        // DrawContent's own clip and not from the surface's bounds.
        auto surface = std::make_shared<ImageOverlaySurface>("user:ovl/");
        surface->SetName("overlay");
        surface->SetRect(TRect(0, 0, kWidth, kHeight));
        surface->Load();
        return surface;
    }

    // Each channel within a JPEG's rounding of the expected colour.
    static bool Near(uint32_t actual, uint32_t expected)
    {
        // Compares the three colour bytes one at a time and leaves out the top byte. A difference
        // of 6 in a channel still passes and 7 fails.
        for (int shift : {0, 8, 16})
            if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 6)
                return false;
        return true;
    }
};

TEST_F(ImageOverlaySurfaceGlTest, IsDrawnEightPointOneTimesItsSizeAroundTheCentreAndCutToThePlayArea)
{
    WriteOverlay(true, true);
    auto surface = Make();
    ASSERT_TRUE(surface->GetOverlay());
    EXPECT_EQ(surface->GetOverlay()->GetLoadState(), QL50::TAsset::kLoaded)
        << "loaded when the surface loads";
    Frame(kBackground, [&] { surface->Render(RenderType::kAll); });
    // 100 pixels at 8.1 span 810, so x 107..917 and y -46..764 before the
    // play area (0, 52)-(1024, 666) cuts them.
    struct Case
    {
        int x, y;
        bool overlay;
        const char* where;
    };
    // The unclipped picture would reach rows 51, 667 and 760, since it spans y -46 to 764, so only
    // the clip keeps those three points clear. Column 100 lies left of the picture's edge at 107,
    // and 112 lies just inside it. The opaque half ends at the centre, x 512.
    const Case cases[] = {
        {300, 359, true, "opaque half"},
        {500, 359, true, "just left of the centre"},
        {700, 359, false, "clear half"},
        {100, 359, false, "left of the scaled picture"},
        {112, 359, true, "inside its left edge"},
        {300, 51, false, "the top band"},
        {300, 53, true, "the top row of the play area"},
        {300, 664, true, "the bottom row of the play area"},
        {300, 667, false, "below the play area"},
        {300, 760, false, "the bottom of the screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const uint32_t pixel = Pixel(c.x, c.y);
        // Only the overlay needs the tolerance, as its colour went through JPEG. Where nothing
        // shows, the background must come back exactly.
        if (c.overlay)
            EXPECT_TRUE(Near(pixel, kOverlay)) << std::hex << pixel;
        else
            EXPECT_EQ(pixel, kBackground);
    }
}

TEST_F(ImageOverlaySurfaceGlTest, MissingPicturesDrawNothing)
{
    struct Case
    {
        bool colour, mask;
    };
    // Covers neither file, the colour alone and the mask alone: half a pair must draw as little as
    // no pair.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "colour " << c.colour << " mask " << c.mask);
        // The pictures of the previous case are still on disk, so both are deleted before this
        // case writes its own. A leftover mask would turn the colour-only case into a complete
        // pair.
        std::remove(Game("user/ovl/overlays_pr_zoominoverlay.jpg").c_str());
        std::remove(Game("user/ovl/overlays_pr_zoominoverlay_alpha.png").c_str());
        WriteOverlay(c.colour, c.mask);
        auto surface = Make();
        // Either outcome is accepted here: no texture at all, or a texture that did not reach the
        // loaded state.
        EXPECT_FALSE(surface->GetOverlay() && surface->GetOverlay()->GetLoadState() == QL50::TAsset::kLoaded);
        Frame(kBackground, [&] { surface->Render(RenderType::kAll); });
        EXPECT_EQ(Pixel(300, 359), kBackground);
    }
}

TEST_F(ImageOverlaySurfaceGlTest, TakesEveryPressAndIgnoresMovesAndReleases)
{
    // Load is not called, because neither the kind test nor the handling of presses needs the
    // picture.
    auto surface = std::make_shared<ImageOverlaySurface>("user:ovl/");
    surface->SetRect(TRect(0, 52, 1024, 666));
    // The surface answers to its own kind and to those BasicSurface accepts, and refuses others.
    EXPECT_TRUE(surface->IsOfKind(0));
    EXPECT_TRUE(surface->IsOfKind(4));
    EXPECT_FALSE(surface->IsOfKind(1));
    struct Case
    {
        const char* event;
        TPoint point;
        bool handledBefore;
        bool handledAfter;
    };
    // The point (0, 52) is the rectangle's top-left corner and counts as inside. The point (10,
    // 10) lies above the top edge at 52, so its flag stays false. A press that arrives already
    // handled must stay handled, and releases and moves leave the flag as it was.
    const Case cases[] = {
        {"down", TPoint(512, 359), false, true},  {"down", TPoint(0, 52), false, true},
        {"down", TPoint(10, 10), false, false}, // outside: never offered
        {"down", TPoint(512, 359), true, true},   {"up", TPoint(512, 359), false, false},
        {"move", TPoint(512, 359), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.event << " at " << c.point.x << "," << c.point.y);
        bool handled = c.handledBefore;
        // Copied into a string so that the comparisons below look at the text and not at pointers.
        const std::string event = c.event;
        if (event == "down")
            surface->DispatchMouseDown(c.point, handled);
        else if (event == "up")
            surface->DispatchMouseUp(c.point, handled);
        else
            surface->DispatchMouseMove(c.point, handled);
        EXPECT_EQ(handled, c.handledAfter);
    }
}

} // namespace
} // namespace zandor_interactive
