/*
 * Draws frames from plain-coloured pictures and reads single pixels back to see which piece lies
 * where. The fixture makes the eight pictures afresh for each test. Both tests draw over blue, a
 * colour that no piece has, so a blue pixel means that nothing was drawn there.
 */
#include "game/surfaces/frame_drawing.h"

#include "game/surfaces/image.h"
#include "game/surfaces/surfaces_gl_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

class FrameDrawingTest : public test::SurfacesGlTest
{
protected:
    void SetUp() override
    {
        test::SurfacesGlTest::SetUp();
        // Corners white, the top red, the bottom green, the left yellow, the
        // right magenta; 20 pixels each way.
        const uint32_t colours[kFramePieceCount] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFFFFFFFFu, 0xFFFF00FFu,
                                                    0xFFFFFFFFu, 0xFF00FF00u, 0xFFFFFFFFu, 0xFFFFFF00u};
        for (int piece = 0; piece < kFramePieceCount; ++piece) {
            const std::string name = MakePicture("piece" + std::to_string(piece), 20, 20,
                                                 [&](int, int) { return colours[piece]; });
            m_images[piece] = std::make_unique<Image>(name.c_str(), "");
            m_pictures[piece] = m_images[piece].get();
        }
    }

    // Owns the images; m_pictures holds plain pointers to them in the form DrawFrame takes, so the
    // two arrays must live equally long.
    std::unique_ptr<Image> m_images[kFramePieceCount];
    Image* m_pictures[kFramePieceCount] = {};
};

TEST_F(FrameDrawingTest, StripsLieCentredOnTheOutlineAndCornersComeLast)
{
    Frame(0x0000FF, [&] { DrawFrame(QL50::TRect(100, 100, 300, 200), m_pictures); });
    struct Probe
    {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    // Half of a 20-pixel corner puts the top strip on rows 90 to 109 and the left one on columns
    // 90 to 109. The expected colours leave out the alpha byte that the pictures were made with.
    const Probe probes[] = {
        {200, 90, 0xFF0000, "top strip from y 90"},
        {200, 109, 0xFF0000, "to y 110"},
        {200, 89, 0x0000FF, "nothing above it"},
        {200, 110, 0x0000FF, "nor below it"},
        {90, 150, 0xFFFF00, "left strip from x 90"},
        {109, 150, 0xFFFF00, "to x 110"},
        {89, 150, 0x0000FF, "nothing left of it"},
        {200, 195, 0x00FF00, "bottom strip"},
        {305, 150, 0xFF00FF, "right strip"},
        {100, 100, 0xFFFFFF, "a corner over the strips"},
        {309, 209, 0xFFFFFF, "the bottom-right corner"},
        {200, 150, 0x0000FF, "the inside stays"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;
}

TEST_F(FrameDrawingTest, AFrameWithoutWidthDrawsOnlyItsCorners)
{
    // The left and right lines fall together at x 100, so both side strips cover columns 90 to
    // 109. The probe at x 115 lies clear of the corners, where only a top strip could show.
    Frame(0x0000FF, [&] { DrawFrame(QL50::TRect(100, 100, 100, 200), m_pictures); });
    EXPECT_EQ(Pixel(100, 100), 0xFFFFFFu);
    EXPECT_EQ(Pixel(100, 200), 0xFFFFFFu);
    EXPECT_EQ(Pixel(115, 95), 0x0000FFu) << "no top strip";
    EXPECT_EQ(Pixel(95, 150), 0xFF00FFu) << "the sides have their height, the right one over the left";
}

} // namespace
} // namespace zandor_interactive
