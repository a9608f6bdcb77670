/*
 * Checks how an image window sizes itself, picks its texture name, decides whether it is opaque
 * and answers scripts. Most cases register fake textures under exact names, build a dialog from
 * script text and then look the windows up by name. The sizing and turning cases construct the
 * window directly instead, so no style is involved.
 */
#include "core/widgets/image.h"

#include "core/renderer/draw_parameters.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

using namespace QL50;
using namespace QL50::widget_test;

namespace {

class ImageTest : public WidgetTest
{
protected:
    TImage* Image(const char* name) { return AsImage(Find(name)); }
};

TEST_F(ImageTest, TheWindowTakesTheTexturesScaledAndTurnedSize)
{
    auto wide = AddTexture("wide.png", 100, 50);
    auto tiny = AddTexture("tiny.png", 3, 3);
    struct Case
    {
        std::shared_ptr<TestTexture> texture;
        float scale;
        bool rotated;
        int width, height;
    };
    // The 100 by 50 texture at 1.5 gives 150 by 75, and the turned row expects the same two
    // numbers exchanged.
    const Case cases[] = {
        {wide, 1.5f, false, 150, 75},
        {wide, 1.5f, true, 75, 150},
        {tiny, 0.5f, false, 2, 2}, // 1.5 plus 0.5, truncated
    };
    for (const Case& c : cases) {
        TImage image(true);
        // The turn is set first, so SetImage has to take it into account when it sizes the window.
        image.SetRotated(c.rotated);
        image.SetImage(c.texture, c.scale);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
    }
}

TEST_F(ImageTest, StyleOptionsReachTheTextureName)
{
    // Textures are found by full name, so this spells out what the style must produce: the image
    // name, a question mark, then each option with its comma, alpha before mipmap.
    auto both = AddTexture("a?alpha,mipmap,", 8, 8);
    auto mipmap = AddTexture("b?mipmap,", 8, 8);
    StartDialog("MakeDialog {\n"
                "  Bitmap { name = 'both', image = 'a', alpha = true, mipmap = true },\n"
                "  Bitmap { name = 'mip', image = 'b', mipmap = true },\n"
                "  Bitmap { name = 'flipped', image = 'b?mipmap,', hflip = true, vflip = true },\n"
                "}");
    EXPECT_EQ(Image("both")->GetTexture(), both);
    EXPECT_FALSE(Image("both")->HasFlags(TWindow::kOpaque));
    EXPECT_EQ(Image("mip")->GetTexture(), mipmap);
    EXPECT_TRUE(Image("mip")->HasFlags(TWindow::kOpaque));
    // The whole value is compared, so a missing flag and an extra one both fail.
    EXPECT_EQ(Image("flipped")->GetDrawFlags(), 0x13u);
}

TEST_F(ImageTest, ATextureWithAlphaIsNotOpaque)
{
    AddTexture("see-through.png", 8, 8)->alpha = true;
    StartDialog("MakeDialog { Bitmap { name = 'i', image = 'see-through.png' } }");
    EXPECT_FALSE(Image("i")->HasFlags(TWindow::kOpaque));
}

TEST_F(ImageTest, AutoscaleFitsTheScreenOnlyAtScaleOne)
{
    // 1024 by 768 is exactly twice the 512 by 384 texture in both directions, hence the expected
    // scale of 2.
    frame->platform->SetDisplayMode(1024, 768, false, true, 0);
    AddTexture("half.png", 512, 384);
    StartDialog("MakeDialog {\n"
                "  Bitmap { name = 'auto', image = 'half.png', autoscale = true },\n"
                "  Bitmap { name = 'fixed', image = 'half.png', autoscale = true, scale = 0.5 },\n"
                "}");
    EXPECT_FLOAT_EQ(Image("auto")->GetScale(), 2.0f);
    EXPECT_EQ(Image("auto")->GetWidth(), 1024);
    EXPECT_FLOAT_EQ(Image("fixed")->GetScale(), 0.5f);
}

TEST_F(ImageTest, TurningToTheCurrentValueDoesNotRedraw)
{
    TImage image(true);
    // Drawing settles the redraw still pending from setup, so the checks below see the effect of
    // SetRotated alone.
    manager->Draw();
    image.SetRotated(false);
    EXPECT_FALSE(manager->NeedsRedraw());
    image.SetRotated(true);
    EXPECT_TRUE(manager->NeedsRedraw());
}

TEST_F(ImageTest, ScriptsChangeAndAskAboutPictures)
{
    auto other = AddTexture("other.png", 20, 10);
    StartDialog("MakeDialog { Bitmap { name = 'empty' }, Bitmap { name = 'pic', image = 'other.png' } }\n"
                "gEmptyLoaded = ImageLoaded('empty')\n"
                "SetBitmap('empty', 'other.png', 2)\n"
                "gNowLoaded = ImageLoaded('empty')\n"
                "gMissing = ImageLoaded('nothing')\n");
    EXPECT_EQ(Global("gEmptyLoaded"), "false");
    EXPECT_EQ(Global("gNowLoaded"), "true");
    EXPECT_EQ(Global("gMissing"), "false");
    // The texture is 20 wide and SetBitmap passed a scale of 2.
    EXPECT_EQ(Image("empty")->GetWidth(), 40);
}

} // namespace
