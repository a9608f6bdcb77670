/*
 * Exercises a single visual item without any item table: its geometry, hit test, drawing and
 * copying. Geometry tests apply scale, offset and moves and compare the resulting rectangles with
 * worked-out edges. Drawing tests render into a frame of known colour and read single pixels back,
 * so each expected colour tells which picture lies on top at that point. Many tests run a table of
 * cases and build a new item for each, because an item keeps its scale, offset and flags from one
 * call to the next.
 */
#include "game/surfaces/visual_item.h"

#include "game/surfaces/visual_items_test_support.h"
#include "game/surfaces/zd_text_graphic.h"

#include "core/script/sprite.h"
#include "core/text/lua_particle_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

// Rectangles are compared as text, so a failed check prints the four edges.
std::string Text(const TRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// Counts the render events of an item.
struct RenderCounter
{
    // Subscribed through a SimpleHandler, so the count shows how often an item fired its event
    // even when nothing was drawn.
    void OnRender() { ++count; }
    int count = 0;
};

class VisualItemTest : public test::VisualItemsTest
{
};

// Scale and offset replace the former values and do not add to them. The rectangle is worked out
// from its base each time, so setting the same scale twice changes nothing.
TEST_F(VisualItemTest, TheHitRectangleFollowsScaleOffsetAndPlaceWithoutDrifting)
{
    struct Case
    {
        const char* what;
        TRect base;
        std::function<void(VisualItem&)> act;
        TRect expected;
    };
    // Scaling keeps the centre: 100 wide around 50 becomes 200 wide, from -50 to 150. Moves and
    // places drop their fractions, so 5.9 and -5.9 move by 5 and -5, and 300.7 places at 300. The
    // offset comes on top of the place: 200 wide around 300 is 200 to 400, and an offset of 10
    // makes it 210 to 410. The odd width of 101 would show an error left behind by scaling up and
    // back.
    const Case cases[] = {
        {"scale (2, 2) once", TRect(0, 0, 100, 100), [](VisualItem& i) { i.SetScale(TVec2(2, 2)); },
         TRect(-50, -50, 150, 150)},
        {"scale (2, 2) twice", TRect(0, 0, 100, 100),
         [](VisualItem& i) {
             i.SetScale(TVec2(2, 2));
             i.SetScale(TVec2(2, 2));
         },
         TRect(-50, -50, 150, 150)},
        {"offset (10, 0) twice", TRect(0, 0, 100, 100),
         [](VisualItem& i) {
             i.SetOffset(TVec2(10, 0));
             i.SetOffset(TVec2(10, 0));
         },
         TRect(10, 0, 110, 100)},
        {"scale back to 1", TRect(0, 0, 101, 101),
         [](VisualItem& i) {
             i.SetScale(TVec2(3, 3));
             i.SetScale(TVec2(1, 1));
         },
         TRect(0, 0, 101, 101)},
        {"scale then move", TRect(0, 0, 100, 100),
         [](VisualItem& i) {
             i.SetScale(TVec2(2, 2));
             i.Move(TVec2(5.9f, -5.9f));
         },
         TRect(-45, -55, 155, 145)},
        {"place at a fraction", TRect(0, 0, 100, 50),
         [](VisualItem& i) { i.SetPosition(TVec2(300.7f, 200.2f)); }, TRect(250, 175, 350, 225)},
        {"place under scale 2 and offset (10, 0)", TRect(0, 0, 100, 50),
         [](VisualItem& i) {
             i.SetScale(TVec2(2, 2));
             i.SetOffset(TVec2(10, 0));
             i.SetPosition(TVec2(300, 200));
         },
         TRect(210, 150, 410, 250)},
        {"an empty rectangle stays empty", TRect(), [](VisualItem& i) { i.SetScale(TVec2(2, 2)); }, TRect()},
    };
    for (const Case& c : cases) {
        VisualItem item("item");
        // Set while the item still has scale 1 and no offset, so the given rectangle is the base
        // itself.
        item.SetHitRect(c.base);
        c.act(item);
        EXPECT_EQ(Text(item.GetHitRect()), Text(c.expected)) << c.what;
    }
}

TEST_F(VisualItemTest, ANewPictureUnderScaleAndOffsetGivesTheHitRectangleItsScreenRectangle)
{
    std::unique_ptr<VisualItem> item(RedItem("item", 100, 50, 300, 300));
    item->SetScale(TVec2(2, 2));
    item->SetOffset(TVec2(10, 0));
    // The new picture is made at (0, 0) but must appear where the old one stood. Its 40 by 20
    // pixels double to 80 by 40 around (310, 300), giving 270 to 350 and 280 to 320.
    item->SetImage(test::VisualItemsTest::Picture(Solid(40, 20, 0xFF00FF00u), 0, 0));
    EXPECT_EQ(Text(item->GetImage()->GetScreenRect()), Text(TRect(270, 280, 350, 320)))
        << "the new picture takes the old one's place, scale and offset";
    EXPECT_EQ(Text(item->GetHitRect()), Text(TRect(270, 280, 350, 320)));
    // The base leaves out scale and offset: 40 by 20 around (300, 300).
    EXPECT_EQ(Text(item->GetBaseHitRect()), Text(TRect(280, 290, 320, 310)));

    // Taking scale and offset back must bring picture and hit rectangle to that same base.
    item->SetScale(TVec2(1, 1));
    item->SetOffset(TVec2(0, 0));
    EXPECT_EQ(Text(item->GetHitRect()), Text(TRect(280, 290, 320, 310)));
    EXPECT_EQ(Text(item->GetImage()->GetScreenRect()), Text(TRect(280, 290, 320, 310)));
}

TEST_F(VisualItemTest, HitRectanglesAreHalfOpenAndFlagsWidenTheTest)
{
    struct Case
    {
        TPoint point;
        bool enabled;
        bool selectable;
        bool visible;
        uint8_t flags;
        bool hit;
    };
    // The rectangle runs from 10 to 20, so 19 is the last coordinate inside and 20 is already
    // outside. Each flag lifts one condition, enabled or selectable. Visibility is no condition at
    // all, as the last case shows: an invisible item can still be hit.
    const Case cases[] = {
        {TPoint(10, 10), true, true, true, 0, true},
        {TPoint(19, 19), true, true, true, 0, true},
        {TPoint(20, 15), true, true, true, 0, false},
        {TPoint(15, 20), true, true, true, 0, false},
        {TPoint(15, 15), false, true, true, 0, false},
        {TPoint(15, 15), false, true, true, VisualItem::kHitWhenDisabled, true},
        {TPoint(15, 15), true, false, true, 0, false},
        {TPoint(15, 15), true, false, true, VisualItem::kHitWhenNotSelectable, true},
        {TPoint(15, 15), true, true, false, 0, true},
    };
    for (const Case& c : cases) {
        VisualItem item("item");
        item.SetHitRect(TRect(10, 10, 20, 20));
        item.SetEnabled(c.enabled);
        item.SetSelectable(c.selectable);
        item.SetVisible(c.visible);
        EXPECT_EQ(item.HitTest(c.point, c.flags), c.hit)
            << c.point.x << "," << c.point.y << " enabled " << c.enabled << " selectable " << c.selectable
            << " visible " << c.visible << " flags " << int(c.flags);
    }
    // Selectable and enabled, so nothing but the missing area can make this test fail. Left and
    // right are equal, and a half-open range between them holds no point.
    VisualItem empty("empty");
    empty.SetSelectable(true);
    EXPECT_FALSE(empty.HitTest(TPoint(0, 0), 0)) << "an empty rectangle never hits";
}

TEST_F(VisualItemTest, ThePictureDecidesOutsideTheRectangleAndTheTextOnlyWithoutOne)
{
    // Left half opaque, right half clear.
    const std::string half =
        MakePicture("half", 20, 10, [](int x, int) { return x < 10 ? 0xFFFFFFFFu : 0u; });
    std::shared_ptr<QL50::TTexture> texture = QL50::TTexture::Get(half.c_str());
    // The hit test below reads the picture's pixels, so the texture is loaded before it is used.
    texture->LoadNow();
    VisualItem item("item");
    item.SetSelectable(true);
    item.SetImage(Picture(texture, 110, 105)); // (100, 100, 120, 110)
    // Without a hit rectangle of its own the item leaves the decision to the picture. The point
    // (102, 105) is column 2 of the picture, in the opaque half, and (115, 105) is column 15, in
    // the clear half.
    item.SetHitRect(TRect());
    EXPECT_TRUE(item.HitTest(TPoint(102, 105), 0));
    EXPECT_FALSE(item.HitTest(TPoint(115, 105), 0)) << "a clear pixel misses";
    // With this flag the picture's rectangle is enough and the clear pixel counts as a hit.
    EXPECT_TRUE(item.HitTest(TPoint(115, 105), VisualItem::kHitBoundsOnly));

    // The item takes the graphic over, so the test does not delete it.
    auto* text = new ZdTextGraphic("label", 50, 20, 0, "", 10, QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f));
    item.SetTextGraphic(text, TRect(200, 200, 250, 220));
    EXPECT_FALSE(item.HitTest(TPoint(210, 210), 0)) << "the text does not count beside a picture";
    // With the picture gone the text's rectangle is what can be hit, and the same point now
    // counts.
    item.SetImage(nullptr);
    EXPECT_TRUE(item.HitTest(TPoint(210, 210), 0));
    // An offset of 100 takes the text from 200 to 250 over to 300 to 350, so the old point misses
    // and the point 100 further right hits.
    item.SetOffset(TVec2(100, 0));
    EXPECT_FALSE(item.HitTest(TPoint(210, 210), 0));
    EXPECT_TRUE(item.HitTest(TPoint(310, 210), 0)) << "the text's rectangle moves by the offset";
}

TEST_F(VisualItemTest, DrawingFiresTheRenderEventFirstThenHonoursFlagsAndLayers)
{
    struct Case
    {
        const char* what;
        bool enabled;
        bool visible;
        uint32_t layers;
        uint32_t mask;
        uint8_t flags;
        int events;
        bool drawn;
    };
    // The event fires even for items that are then not drawn, unless the item is invisible and
    // drawn with kDrawSilently. Layers are compared as bits: 2 under mask 1 shares no bit and is
    // left out, 2 under mask 3 shares one and is drawn.
    const Case cases[] = {
        {"plain", true, true, 1, 1, 0, 1, true},
        {"disabled", false, true, 1, 1, 0, 1, false},
        {"disabled, drawn anyway", false, true, 1, 1, VisualItem::kDrawWhenDisabled, 1, true},
        {"invisible", true, false, 1, 1, 0, 1, false},
        {"invisible and silent", true, false, 1, 1, VisualItem::kDrawSilently, 0, false},
        {"invisible, drawn anyway", true, false, 1, 1, VisualItem::kDrawWhenInvisible, 1, true},
        {"layer 2 under mask 1", true, true, 2, 1, 0, 1, false},
        {"layer 2 under mask 3", true, true, 2, 3, 0, 1, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VisualItem> item(RedItem("item", 20, 20, 100, 100));
        item->SetEnabled(c.enabled);
        item->SetVisible(c.visible);
        item->SetVisibilityLayers(c.layers);
        RenderCounter counter;
        Subscribe(new SimpleHandler<RenderCounter>(&counter, &RenderCounter::OnRender), item->RenderEvent);
        // The frame starts blue and the red picture lies centred on the pixel read below, so that
        // one pixel tells whether the item was drawn.
        Frame(0x0000FF, [&] { item->Draw(c.mask, true, c.flags); });
        EXPECT_EQ(counter.count, c.events) << c.what;
        EXPECT_EQ(Pixel(100, 100), c.drawn ? 0xFF0000u : 0x0000FFu) << c.what;
    }

    VisualItem empty("placeholder");
    RenderCounter counter;
    Subscribe(new SimpleHandler<RenderCounter>(&counter, &RenderCounter::OnRender), empty.RenderEvent);
    // Two draws make two events, so the event fires on each draw and not just on the first.
    Frame(0x0000FF, [&] {
        empty.Draw(1, true, 0);
        empty.Draw(1, true, 0);
    });
    EXPECT_EQ(counter.count, 2) << "an item without parts still serves as a drawing hook";
}

TEST_F(VisualItemTest, PicturesStackUnderMainAndOverAndTheOverlayIsOptional)
{
    // Around (100, 100) the under picture covers 70 to 130, the main one 80 to 120 and the over
    // one 95 to 105. The three pixels read below thus fall on white, red and green.
    std::unique_ptr<VisualItem> item(RedItem("item", 40, 40, 100, 100));
    item->SetUnderImage(Picture(Solid(60, 60, 0xFF00FF00u), 100, 100));
    item->SetOverImage(Picture(Solid(10, 10, 0xFFFFFFFFu), 100, 100));
    Frame(0x000000, [&] { item->Draw(1, true, 0); });
    EXPECT_EQ(Pixel(100, 100), 0xFFFFFFu);
    EXPECT_EQ(Pixel(110, 110), 0xFF0000u);
    EXPECT_EQ(Pixel(125, 125), 0x00FF00u);
    // With false as the second argument both the over and the under picture are left out, so the
    // green border turns back to the black background.
    Frame(0x000000, [&] { item->Draw(1, false, 0); });
    EXPECT_EQ(Pixel(100, 100), 0xFF0000u);
    EXPECT_EQ(Pixel(125, 125), 0x000000u);
    EXPECT_EQ(Text(item->GetBounds()), Text(TRect(70, 70, 130, 130))) << "the bounds take all three pictures";
}

TEST_F(VisualItemTest, TheClippingRectangleIsClampedIntoTheScreenAndClips)
{
    struct Case
    {
        TRect given;
        TRect stored;
    };
    // Each edge is clamped by itself to the 1024 by 768 screen. In the second case the top of -20
    // and the bottom of -1 both become 0, which leaves a rectangle without height.
    const Case cases[] = {
        {TRect(-5, 10, 2000, 900), TRect(0, 10, 1024, 768)},
        {TRect(10, -20, 30, -1), TRect(10, 0, 30, 0)},
        {TRect(5, 6, 7, 8), TRect(5, 6, 7, 8)},
    };
    for (const Case& c : cases) {
        VisualItem item("item");
        item.SetClippingRectangle(c.given);
        EXPECT_EQ(Text(item.GetClippingRectangle()), Text(c.stored)) << Text(c.given);
    }

    std::unique_ptr<VisualItem> item(RedItem("item", 100, 100, 50, 50));
    item->SetClippingRectangle(TRect(-5, 10, 2000, 900));
    // Clipping has a switch of its own apart from the rectangle, so it is turned on here.
    item->EnableClipping(true);
    Frame(0x0000FF, [&] { item->Draw(1, true, 0); });
    // The picture covers 0 to 100 in both directions, but the clipping starts at row 10, so row 5
    // keeps the background. Column 2 stays red, because the left edge of -5 was clamped to 0.
    EXPECT_EQ(Pixel(50, 5), 0x0000FFu) << "above the clipping rectangle";
    EXPECT_EQ(Pixel(50, 50), 0xFF0000u);
    EXPECT_EQ(Pixel(2, 50), 0xFF0000u) << "the part on the screen's left edge";
}

// The two pictures run from 0 to 300 and from 300 to 600 on the same rows, so they meet at one
// edge and share no pixel. The check runs both ways round, and a null item overlaps nothing.
TEST_F(VisualItemTest, FlatItemsTouchingEndToEndDoNotOverlap)
{
    std::unique_ptr<VisualItem> a(RedItem("a", 300, 6, 150, 100));
    std::unique_ptr<VisualItem> b(RedItem("b", 300, 6, 450, 100));
    EXPECT_FALSE(a->Overlaps(b.get()));
    EXPECT_FALSE(b->Overlaps(a.get()));
    EXPECT_FALSE(a->Overlaps(nullptr));

    struct Case
    {
        float x;
        bool overlaps;
    };
    // Ten pixels high: only centres less than 2 pixels apart overlap.
    const Case cases[] = {{100.0f, true}, {101.0f, true}, {102.0f, false}, {105.0f, false}, {200.0f, false}};
    std::unique_ptr<VisualItem> fixed(RedItem("fixed", 10, 10, 100, 100));
    for (const Case& c : cases) {
        std::unique_ptr<VisualItem> other(RedItem("other", 10, 10, c.x, 100));
        EXPECT_EQ(fixed->Overlaps(other.get()), c.overlaps) << c.x;
    }
}

TEST_F(VisualItemTest, TheCentreAveragesPictureTextAndHitRectangle)
{
    std::unique_ptr<VisualItem> item(RedItem("item", 20, 20, 100, 100));
    EXPECT_FLOAT_EQ(item->GetCenter().x, 100.0f);
    // The picture's centre is 100 and the new hit rectangle's is 50, so the average is 75.
    item->SetHitRect(TRect(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(item->GetCenter().x, 75.0f);
    EXPECT_FLOAT_EQ(item->GetCenter().y, 75.0f);

    VisualItem text("text");
    text.SetTextGraphic(new ZdTextGraphic("t", 40, 20, 0, "", 10, QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f)),
                        TRect(10, 20, 50, 40));
    // Only the text is there to be averaged. Its rectangle from 10 to 50 and 20 to 40 has its
    // centre at (30, 30), and the missing picture and empty hit rectangle must not pull that
    // toward zero.
    EXPECT_FLOAT_EQ(text.GetCenter().x, 30.0f);
    EXPECT_FLOAT_EQ(text.GetCenter().y, 30.0f);
    text.SetOffset(TVec2(7, 3));
    // The text centre includes the offset: 30 + 7 = 37 and 30 + 3 = 33.
    EXPECT_EQ(text.GetTextCenter(), TPoint(37, 33));
}

TEST_F(VisualItemTest, ACopyHasItsOwnPicturesAndNeitherTextNorParticles)
{
    std::unique_ptr<VisualItem> item(RedItem("item", 20, 20, 100, 100));
    item->SetTextGraphic(new ZdTextGraphic("t", 40, 20, 0, "", 10, QL50::TColor(1.0f, 1.0f, 1.0f, 1.0f)),
                         TRect(0, 0, 40, 20));
    item->SetParticleSystem(new QL50::TLuaParticleSystem(nullptr), QL50::TVec3(1, 2, 0));
    item->SetMask(Picture(Solid(20, 20, 0xFF000000u), 100, 100));
    // Scale and offset are set before copying, to show that the copy takes them over without
    // applying them a second time. The 20 pixel picture must stay 40 wide in the copy and not
    // become 80.
    item->SetScale(TVec2(2, 2));
    item->SetOffset(TVec2(10, 0));
    item->SetIndex(3);
    item->SetSelectable(true);

    VisualItem copy(*item);
    EXPECT_EQ(copy.GetTextGraphic(), nullptr);
    EXPECT_EQ(copy.GetParticleSystem(), nullptr);
    EXPECT_EQ(copy.GetIndex(), 3);
    EXPECT_TRUE(copy.IsSelectable());
    ASSERT_NE(copy.GetImage(), nullptr);
    EXPECT_NE(copy.GetImage(), item->GetImage());
    // Compares pointers: a copy whose pictures still used the source's mask would depend on the
    // source staying alive.
    EXPECT_EQ(copy.GetImage()->GetMask(), copy.GetMask()) << "the copy's pictures use the copy's mask";
    EXPECT_NE(copy.GetMask(), item->GetMask());
    EXPECT_EQ(Text(copy.GetHitRect()), Text(item->GetHitRect()));
    EXPECT_EQ(Text(copy.GetImage()->GetScreenRect()), Text(item->GetImage()->GetScreenRect()))
        << "the copy lies exactly over its source";
}

TEST_F(VisualItemTest, OpacityAndTintReachPicturesAndTextButTheTextKeepsItsAlphaUnderATint)
{
    std::unique_ptr<VisualItem> item(RedItem("item", 20, 20, 100, 100));
    auto* text = new ZdTextGraphic("t", 40, 20, 0, "", 10, QL50::TColor(1.0f, 1.0f, 1.0f, 0.5f));
    item->SetTextGraphic(text, TRect(0, 0, 40, 20));
    // The tint's alpha differs from the text's alpha of 0.5, so the checks can tell which one each
    // part ends up with.
    item->SetTint(QL50::TColor(0.25f, 0.5f, 0.75f, 0.1f));
    EXPECT_FLOAT_EQ(item->GetImage()->GetSprite()->GetParams().colour.a, 0.1f);
    EXPECT_FLOAT_EQ(text->GetColor().b, 0.75f);
    EXPECT_FLOAT_EQ(text->GetColor().a, 0.5f);
    // The value arrives as the opacity itself: 0.3 becomes the picture's alpha and the alpha of
    // the text's colour. In the picture it is a parameter of its own, beside the alpha of the tint
    // colour.
    item->SetTransparency(0.3f);
    EXPECT_FLOAT_EQ(item->GetImage()->GetSprite()->GetParams().alpha, 0.3f);
    EXPECT_FLOAT_EQ(text->GetColor().a, 0.3f);
    item->SetText("other");
    EXPECT_STREQ(item->GetText().c_str(), "other");
    // An item without a text graphic answers with an empty text and does not fail.
    EXPECT_STREQ(VisualItem("bare").GetText().c_str(), "");
}

TEST_F(VisualItemTest, ParticlesThatDoNotLoadAreFatalAndOthersStandAtTheCentrePlusOffset)
{
    std::unique_ptr<VisualItem> item(RedItem("item", 20, 20, 100, 100));
    try {
        // The fatal error is raised as an exception here, so the next line is reached only when
        // the call returns and the test has to fail.
        item->AttachParticles("particles/missing.lua", TVec2(0, 0));
        ADD_FAILURE() << "no fatal error";
    } catch (const test::FatalErrorRaised& raised) {
        EXPECT_EQ(raised.message,
                  "Initialization of particle system from file 'particles/missing.lua' failed");
    }
    // The failed attempt leaves the item usable. This time the argument is the script text itself,
    // and the system stands at the centre (100, 100) plus (5, -5).
    item->AttachParticles("x = 1", TVec2(5, -5));
    EXPECT_FLOAT_EQ(item->GetParticlePosition().x, 105.0f);
    EXPECT_FLOAT_EQ(item->GetParticlePosition().y, 95.0f);
    item->Move(TVec2(10, 0));
    EXPECT_FLOAT_EQ(item->GetParticlePosition().x, 115.0f);
    // The move of 10 had taken the particles from 105 to 115. Resetting the item has to bring them
    // back along with it.
    item->ResetPosition();
    EXPECT_FLOAT_EQ(item->GetParticlePosition().x, 105.0f) << "particles go back where they were attached";
}

} // namespace
} // namespace zandor_interactive
