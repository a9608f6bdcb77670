// The sample content's dialogue surface and its border drawn on the
// offscreen context: the frame's strips on the rectangle's lines, the Close
// button over its background, and the dimming under a modal content only.
#include "game/surfaces/border_surface.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/dialogue_surface_content.h"

#include "game/surfaces/content_gl_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

constexpr uint32_t kBrown = 0x8B4513u;
// The frame is drawn (tools/sample_art/border.svg): Close a plaque of one
// flat brown over a flat umber plate; the header's middle the same umber.
constexpr uint32_t kCloseFace = 0x8A5530u;
// The frame's moulding across its 16 pixels: umber, brass, the brown on the
// line itself, a darker brass, umber.
constexpr uint32_t kUmber = 0x2B1A10u;
constexpr uint32_t kDarkBrass = 0x8A6A24u;
constexpr uint32_t kPlate = 0x3A2414u;
constexpr uint32_t kClear = 0xC8C8C8u;
// The clear colour under half-transparent black.
constexpr uint32_t kDimmed = 0x646464u;

class PlainContent : public DialogueSurfaceContent
{
public:
    bool IsModal() const override { return modal; }
    TRect GetBounds() const override { return TRect(m_at.x, m_at.y, m_at.x + 400, m_at.y + 300); }
    void SetPosition(const TPoint& topLeft) override { m_at = topLeft; }
    void Draw() override { ++draws; }

    bool modal = true;
    int draws = 0;

private:
    TPoint m_at;
};

class FrameContentGlTest : public test::ContentGlTest
{
protected:
    void SetUp() override
    {
        test::ContentGlTest::SetUp();
        dialogue = LoadSampleDialogue(TRect(312, 234, 712, 534));
        ASSERT_TRUE(dialogue);
    }

    void Draw()
    {
        Frame(kClear, [&] { dialogue->Render(RenderType::kAll); });
    }

    std::shared_ptr<DialogueSurface> dialogue;
};

TEST_F(FrameContentGlTest, TheFramesStripsLieOnTheRectanglesLinesAndCloseHangsBelow)
{
    Draw();
    // Away from the title, which sits just inside the top edge.
    EXPECT_EQ(Pixel(340, 234), kBrown) << "top";
    EXPECT_EQ(Pixel(340, 227), kUmber) << "the moulding's outer edge, half a strip outside";
    EXPECT_EQ(Pixel(340, 534), kBrown) << "bottom";
    EXPECT_EQ(Pixel(312, 384), kBrown) << "left";
    EXPECT_EQ(Pixel(712, 384), kBrown) << "right";
    EXPECT_EQ(Pixel(512, 537), kCloseFace) << "the Close button's centre";
    EXPECT_EQ(Pixel(512, 546), kCloseFace) << "below the bottom strip";
    EXPECT_EQ(Pixel(458, 550), kPlate) << "its background, wider than the button";
    EXPECT_EQ(Pixel(512, 384), kClear) << "without a content the dialogue draws nothing";
    EXPECT_EQ(Pixel(100, 100), kClear);
}

TEST_F(FrameContentGlTest, OnlyAModalContentDimsTheSurfacesRectangle)
{
    auto content = std::make_shared<PlainContent>();
    dialogue->SetContent(content);
    Draw();
    EXPECT_EQ(Pixel(512, 384), kDimmed);
    EXPECT_EQ(Pixel(100, 100), kClear) << "outside the rectangle";
    EXPECT_EQ(content->draws, 1);

    content->modal = false;
    Draw();
    EXPECT_EQ(Pixel(512, 384), kClear);
    EXPECT_EQ(content->draws, 2);

    std::static_pointer_cast<BorderSurface>(dialogue->GetOverSurface())->SetCloseButtonVisible(false);
    Draw();
    EXPECT_EQ(Pixel(512, 537), kDarkBrass) << "the Close button is gone from the bottom strip";
    EXPECT_EQ(Pixel(512, 546), kClear) << "and from below it";
    EXPECT_EQ(Pixel(458, 550), kClear) << "and so is its background";
}

TEST_F(FrameContentGlTest, ATitleShowsTheHeaderAndAnEmptyOneHidesIt)
{
    auto border = std::static_pointer_cast<BorderSurface>(dialogue->GetOverSurface());
    // The header is centred 17 pixels below the top edge, over the top strip.
    border->SetTitle("Options");
    Draw();
    EXPECT_EQ(Pixel(440, 256), kPlate);
    EXPECT_EQ(Pixel(440, 234), kPlate);
    border->SetTitle("");
    Draw();
    EXPECT_EQ(Pixel(440, 256), kClear);
    EXPECT_EQ(Pixel(440, 234), kBrown);
}

} // namespace
} // namespace zandor_interactive
