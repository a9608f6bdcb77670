/*
 * Checks Image against small generated pictures whose every pixel is known. Most tests build an
 * image from Lua table text through FromTable, which finds its textures in the fixture's list,
 * then compare rectangles, hit tests or pixels read back after a frame. Hit tests are run both
 * from the alpha copy kept in memory and by drawing and reading back, and the two must agree. The
 * switch between those ways is static, so the fixture turns it on again after each test.
 */
#include "game/surfaces/image.h"

#include "game/surfaces/clip_rect_scope.h"
#include "game/surfaces/surfaces_gl_test_support.h"

#include "core/renderer/effect_2d.h"
#include "core/renderer/proxy_texture.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zandor_interactive {

// Storage for the static members of the shared fixture. A test program may hold just one
// definition of each, so repeating these two lines in another source file linked with this one
// breaks the link.
host::window::Window* test::SurfacesGlTest::s_window = nullptr;
host::gpu::Context* test::SurfacesGlTest::s_context = nullptr;

namespace {

using QL50::TPoint;
using QL50::TRect;
using QL50::TVec2;

// A texture list of named textures.
class Textures : public TextureLookup
{
public:
    std::shared_ptr<DynamicTextureInfo> FindTexture(const QL50::str& name) const override
    {
        // The first entry whose name matches wins, with case ignored, which is why 'WIDE' finds
        // "wide" below. An unknown name gives null, and Image turns that into its fatal "Can not
        // locate" message.
        for (const auto& entry : entries)
            if (entry->name.Compare(name, QL50::str::kIgnoreCase) == 0)
                return entry;
        return nullptr;
    }
    std::vector<std::shared_ptr<DynamicTextureInfo>> entries;
};

class ImageTest : public test::SurfacesGlTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the pictures below are loaded as textures and need its
        // renderer.
        test::SurfacesGlTest::SetUp();
        // 100 x 50, red; and 4 x 1 with alphas 0, 30, 31, 32 in white.
        m_textures.entries.push_back(MakeDynamicTextureInfo(
            "wide", "", 100, 50, Load(MakePicture("wide", 100, 50, [](int, int) { return 0xFFFF0000u; }))));
        // The values sit around the default threshold of 32, so that the exact limit between a
        // miss and a hit shows.
        const uint32_t alphas[4] = {0, 30, 31, 32};
        m_textures.entries.push_back(MakeDynamicTextureInfo(
            "alphas", "", 4, 1,
            Load(MakePicture("alphas", 4, 1, [&](int x, int) { return alphas[x] << 24 | 0xFFFFFFu; }))));
    }

    void TearDown() override
    {
        // Tests switch the copies off inside loops, and a failed ASSERT can leave such a loop
        // early. Restoring the switch here keeps a later test from running with the copies off.
        Image::SetAlphaCopiesEnabled(true);
        test::SurfacesGlTest::TearDown();
    }

    std::shared_ptr<QL50::TTexture> Load(const std::string& name)
    {
        std::shared_ptr<QL50::TTexture> texture = QL50::TTexture::Get(name.c_str());
        // Loaded at once, so that the size and pixels are there when an image is built over the
        // texture. A null texture is passed on as it is.
        if (texture)
            texture->LoadNow();
        return texture;
    }

    // An image from Lua table text; the fatal message, or "".
    std::string FromTable(const std::string& table, std::unique_ptr<Image>* out = nullptr)
    {
        // The script and its table live only until this function returns, while the image handed
        // out through the last parameter lives on. An Image must therefore take what it needs from
        // the table in its constructor.
        QL50::TScript script;
        script.DoLuaString(("image = " + table).c_str());
        std::unique_ptr<QL50::TLuaTable> lua = script.GetGlobalTable("image");
        EXPECT_TRUE(lua);
        // Under the fixture a fatal error arrives as an exception, so its message can be returned
        // and compared. In that case the caller's pointer is left untouched.
        try {
            auto image = std::make_unique<Image>(*lua, m_textures);
            if (out != nullptr)
                *out = std::move(image);
            return "";
        } catch (const test::FatalErrorRaised& raised) {
            return raised.message;
        }
    }

    Textures m_textures;
};

TEST_F(ImageTest, TablesAreReadWithTheirDefaultsClampsAndFatalErrors)
{
    struct Case
    {
        const char* table;
        int threshold;
        const char* fatal;
    };
    // The threshold is cut to 0..256 and truncated: 300 becomes 256, -5 becomes 0 and 31.9 becomes
    // 31. The expression 0/0 is NaN and falls back to the default of 32. Rows with a fatal message
    // yield no image, so their threshold is not looked at.
    const Case cases[] = {
        {"{image='wide'}", 32, ""},
        {"{image='WIDE', alpha_treshold=300}", 256, ""},
        {"{image='wide', alpha_treshold=-5}", 0, ""},
        {"{image='wide', alpha_treshold=31.9}", 31, ""},
        {"{image='wide', alpha_treshold=0/0}", 32, ""},
        {"{image='wide', blend='Normal'}", 0, "Incorrect sprite blend mode 'Normal'"},
        {"{}", 0, "Name of image file must be specified"},
        {"{image='tall'}", 0, "Can not locate testure named tall"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Image> image;
        EXPECT_EQ(FromTable(c.table, &image), c.fatal) << c.table;
        if (image) {
            EXPECT_EQ(image->GetAlphaThreshold(), c.threshold) << c.table;
        }
    }
}

TEST_F(ImageTest, PlacesAndMeasuresFromTheTopLeftCorner)
{
    std::unique_ptr<Image> image;
    // The table gives the top-left corner, while GetPosition gives the centre. The 100 x 50
    // picture at a horizontal scale of 2 is 200 x 50, so a corner at (0, 0) puts the centre at
    // (100, 25).
    ASSERT_EQ(FromTable("{image='wide', scale_x=2, x=0.0, y=0}", &image), "");
    EXPECT_FLOAT_EQ(image->GetPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(image->GetPosition().y, 25.0f);
    EXPECT_EQ(image->GetScreenRect(), TRect(0, 0, 200, 50));
    EXPECT_TRUE(image->HitTest(TPoint(200, 25), Image::kBoundsOnly)) << "the right edge is inside";
    EXPECT_FALSE(image->HitTest(TPoint(201, 25), Image::kBoundsOnly));

    ASSERT_EQ(
        FromTable("{image='wide', x=10.7, y=1e30, source_rectangle={x=0, y=0, width=10, height=10}}", &image),
        "");
    EXPECT_EQ(image->GetScreenRect().left, 10) << "whole numbers are truncated";
    EXPECT_EQ(image->GetSourceRect(), TRect(0, 0, 10, 10));
    EXPECT_LT(image->GetScreenRect().top, 2000000) << "huge numbers clamp";

    // The offset is kept apart from the position, so the copy can drop the offset and still report
    // the same position.
    image->SetOffset(TVec2(5, 5));
    Image copy(*image);
    EXPECT_FLOAT_EQ(copy.GetOffset().x, 0.0f) << "a copy loses the offset";
    EXPECT_TRUE(copy.GetName().IsEmpty()) << "and the name";
    EXPECT_FLOAT_EQ(copy.GetPosition().x, image->GetPosition().x);

    // Each shift starts from the stored source rectangle: 0..10 moved by 3 gives 3..13 both times,
    // where adding up would give 6..16.
    image->ShiftSourceRect(TPoint(3, 0));
    image->ShiftSourceRect(TPoint(3, 0));
    EXPECT_EQ(image->GetSprite()->GetParams().source, TRect(3, 0, 13, 10)) << "shifts do not add up";
    // The offset is rounded down, not toward zero: -0.5 becomes -1 and 1.5 becomes 1. It also
    // starts from the stored rectangle, so the shift by 3 above is gone.
    image->SetTextureOffset(TVec2(-0.5f, 1.5f));
    EXPECT_EQ(image->GetSprite()->GetParams().source, TRect(-1, 1, 9, 11));
}

TEST_F(ImageTest, ATextureImageIsCentredAtTheOrigin)
{
    // No table gives a corner here, so half of the 100 x 50 size lies on each side of the origin.
    Image image(m_textures.entries[0]->texture);
    EXPECT_EQ(image.GetScreenRect(), TRect(-50, -25, 50, 25));
}

TEST_F(ImageTest, TheAlphaThresholdDecidesPixelHits)
{
    std::unique_ptr<Image> image;
    ASSERT_EQ(FromTable("{image='alphas', x=100, y=100}", &image), "");
    // Texels 100..103 on row 100: alphas 0, 30, 31, 32.
    EXPECT_FALSE(image->HitTest(TPoint(101, 100), 0)) << "alpha 30 misses at 32";
    // The limit is one below the threshold: at 32, an alpha of 31 hits and 30 misses.
    EXPECT_TRUE(image->HitTest(TPoint(102, 100), 0)) << "alpha 31 hits at 32";
    EXPECT_TRUE(image->HitTest(TPoint(103, 100), 0));
    // At 0 even the fully clear texel at x 100 hits, so only the bounds matter.
    image->SetAlphaThreshold(0);
    EXPECT_TRUE(image->HitTest(TPoint(100, 100), 0));
    // At the upper limit the texel of alpha 32 misses, yet the bounds-only flag skips the alpha
    // and still hits.
    image->SetAlphaThreshold(256);
    EXPECT_FALSE(image->HitTest(TPoint(103, 100), 0));
    EXPECT_TRUE(image->HitTest(TPoint(103, 100), Image::kBoundsOnly));
    // The bounds-only flag belongs to HitTest. HitTestAt treats it as a fatal error, even with a
    // point at the very centre.
    EXPECT_THROW(image->HitTestAt(TVec2(1, 1), TVec2(10, 10), TPoint(10, 10), Image::kBoundsOnly, 0.0f),
                 test::FatalErrorRaised);
}

// A palette swatch: an 8 x 8 opaque square at (4, 4) of a 16 x 16 texture
// whose border is clear, drawn 12.5 times its size as content boxes are.
TEST_F(ImageTest, HitTestsAtAPlaceReadTheDrawnPixelsOfASwatchTurnedClonedAndFaded)
{
    m_textures.entries.push_back(
        MakeDynamicTextureInfo("swatch", "", 16, 16, Load(MakePicture("swatch", 16, 16, [](int x, int y) {
                                   return x >= 4 && x < 12 && y >= 4 && y < 12 ? 0xFF00FF00u : 0x00000000u;
                               }))));
    std::unique_ptr<Image> image;
    // The source of 8 x 8 at 12.5 is 100 x 100, so with its corner at (250, 250) the swatch covers
    // 250 to 350 around (300, 300).
    ASSERT_EQ(FromTable("{image='swatch', x=250, y=250, scale_x=12.5, scale_y=12.5, "
                        "source_rectangle={x=4, y=4, width=8, height=8}}",
                        &image),
              "");
    const std::unique_ptr<Image> clone = Image::Clone(image.get());
    const TVec2 centre(300, 300);
    struct Case
    {
        TPoint point;
        float turns;
        bool hit;
    };
    // An eighth of a turn makes the square a diamond whose corners lie about 70.7 from the centre.
    // The point (300, 357) is 57 below the centre and falls inside it, though it would miss the
    // upright square. The point (345, 345) is about 63.6 away along a diagonal, where the
    // diamond's side is only 50 away, so it misses.
    const Case cases[] = {
        {TPoint(300, 300), 0.0f, true},   {TPoint(255, 255), 0.0f, true},    {TPoint(345, 345), 0.0f, true},
        {TPoint(300, 300), 0.25f, true},  {TPoint(345, 255), 0.25f, true},   {TPoint(300, 300), 1.0f, true},
        {TPoint(300, 357), 0.125f, true}, {TPoint(345, 345), 0.125f, false},
    };
    for (const Image* each : {image.get(), clone.get()})
        for (const Case& c : cases)
            EXPECT_EQ(each->HitTestAt(TVec2(1, 1), centre, c.point, 0, c.turns), c.hit)
                << (each == image.get() ? "image" : "clone") << " at " << c.point.x << ", " << c.point.y
                << " turned " << c.turns;
    EXPECT_TRUE(image->HitTest(TPoint(300, 300), 0));

    // The test reads the pixel as drawn, faded by the picture's opacity: a
    // picture fading in from nothing takes no press until its drawn alpha
    // reaches the threshold (31 of 255 here).
    struct Fade
    {
        float opacity;
        bool hit;
    };
    // Full alpha at opacity 0.1 is drawn at about 25 and misses the limit of 31, while 0.13 gives
    // about 33 and hits.
    for (const Fade& fade : {Fade{0.0f, false}, Fade{0.1f, false}, Fade{0.13f, true}, Fade{0.5f, true}}) {
        clone->GetSprite()->GetParams().alpha = fade.opacity;
        EXPECT_EQ(clone->HitTestAt(TVec2(1, 1), centre, TPoint(300, 300), 0, 0.25f), fade.hit)
            << "opacity " << fade.opacity;
    }
}

// A 16 x 12 pattern: opaque and clear blocks of 4 x 3, and a last column
// of blocks at alpha 100, so that a fade can lift it under the threshold
// while the opaque blocks still hit.
uint32_t PatternAlpha(int x, int y)
{
    if (x >= 12)
        return 100;
    // Block column and block row are added, and even sums are opaque: (0, 0) gives 0 and 255, (4,
    // 0) gives 1 and 0, (4, 3) gives 2 and 255.
    return (x / 4 + y / 3) % 2 == 0 ? 255 : 0;
}

TEST_F(ImageTest, TheAlphaCopyAnswersAsTheDrawnPixelsDoWithoutReadingBack)
{
    m_textures.entries.push_back(
        MakeDynamicTextureInfo("pattern", "", 16, 12, Load(MakePicture("pattern", 16, 12, [](int x, int y) {
                                   return PatternAlpha(x, y) << 24 | 0xFFFFFFu;
                               }))));
    // An atlas page holding the pattern upright at (0, 0) and turned a
    // quarter at (16, 0), stored 12 wide and 16 high.
    std::shared_ptr<QL50::TTexture> page = Load(MakePicture("page", 32, 32, [](int x, int y) {
        if (x < 16 && y < 12)
            return PatternAlpha(x, y) << 24 | 0xFFFFFFu;
        // The turned copy is stored a quarter clockwise. The pattern's top-left pixel (0, 0) lands
        // at (27, 0), the top right of its area, and its last pixel (15, 11) lands at (16, 15).
        if (x >= 16 && x < 28 && y < 16)
            return PatternAlpha(y, 27 - x) << 24 | 0xFFFFFFu;
        return 0u;
    }));
    m_textures.entries.push_back(MakeDynamicTextureInfo(
        "upright", "", 16, 12, QL50::TProxyTexture::Create("upright", TRect(0, 0, 16, 12), page, false)));
    // The entry keeps the upright size of 16 x 12 although the area on the page is 12 x 16. The
    // last argument tells the proxy that the area is stored turned.
    m_textures.entries.push_back(MakeDynamicTextureInfo(
        "turned", "", 16, 12, QL50::TProxyTexture::Create("turned", TRect(16, 0, 28, 16), page, true)));

    // Unequal scales and source rectangles that start off the corner are there to expose swapped
    // axes or a lost origin, above all for the turned picture. The x and y values do not matter to
    // the test, because HitTestAt is given its own centre.
    const char* const tables[] = {
        "{image='pattern', x=200, y=200, scale_x=5, scale_y=4}",
        "{image='pattern', x=200, y=200, scale_x=6, scale_y=6, source_rectangle={x=2, y=1, width=13, "
        "height=10}}",
        "{image='upright', x=200, y=200, scale_x=5, scale_y=5}",
        "{image='turned', x=200, y=200, scale_x=5, scale_y=5}",
        "{image='turned', x=200, y=200, scale_x=4, scale_y=7, source_rectangle={x=3, y=2, width=12, "
        "height=9}}",
    };
    struct Pose
    {
        float turns;
        float opacity;
    };
    // At opacity 0.3 the column of alpha 100 is drawn at 30, just under the limit of 31, while the
    // opaque blocks are drawn at about 76 and still hit.
    const Pose poses[] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {0.25f, 0.3f}, {0.6f, 1.0f}};
    const TVec2 centre(300, 300);
    for (const char* table : tables) {
        std::unique_ptr<Image> image;
        ASSERT_EQ(FromTable(table, &image), "");
        for (const Pose& pose : poses) {
            image->GetSprite()->GetParams().alpha = pose.opacity;
            int points = 0, hits = 0, disagreements = 0;
            // A grid of 32 x 32 points reaches more than 75 pixels from the centre each way. The
            // largest picture, 80 x 60, has corners 50 from its centre, so it stays within the
            // grid at any angle.
            for (int y = 222; y < 380; y += 5)
                for (int x = 221; x < 380; x += 5) {
                    const TPoint point(x, y);
                    Image::SetAlphaCopiesEnabled(true);
                    const int readBacks = Image::GetReadBackCount();
                    const bool copied = image->HitTestAt(TVec2(1, 1), centre, point, 0, pose.turns);
                    // An unchanged count proves that the answer came from the alpha copy. Without
                    // this check, the comparison below could be setting a read-back against
                    // another read-back.
                    ASSERT_EQ(Image::GetReadBackCount(), readBacks) << table;
                    // With the copies off, the same call has to draw the picture and read the
                    // pixel, which gives the reference answer.
                    Image::SetAlphaCopiesEnabled(false);
                    const bool drawn = image->HitTestAt(TVec2(1, 1), centre, point, 0, pose.turns);
                    ++points;
                    hits += copied ? 1 : 0;
                    disagreements += copied != drawn ? 1 : 0;
                }
            // Filtering on the device rounds its weights; only points on a
            // block's very edge may come out differently.
            EXPECT_EQ(disagreements, 0) << table << " turned " << pose.turns;
            // Guards against empty agreement: two ways that both miss everywhere, or both hit
            // everywhere, would also show no disagreements.
            EXPECT_GT(hits, 40) << table << " turned " << pose.turns;
            EXPECT_LT(hits, points / 2) << table << " turned " << pose.turns;
        }
    }
}

TEST_F(ImageTest, TexturesWithoutKeptPixelsAreTestedByDrawing)
{
    std::unique_ptr<Image> loaded;
    ASSERT_EQ(FromTable("{image='alphas', x=100, y=100}", &loaded), "");
    // The count runs on through the whole program, so only its change since this point means
    // anything.
    const int before = Image::GetReadBackCount();
    EXPECT_TRUE(loaded->HitTest(TPoint(102, 100), 0));
    EXPECT_FALSE(loaded->HitTest(TPoint(101, 100), 0));
    EXPECT_EQ(Image::GetReadBackCount(), before) << "a loaded picture answers from its copy";

    // A render target and a text picture's dynamic texture change after
    // the copy would be taken: they are drawn and read back each time.
    for (int kind : {1, 5}) {
        std::shared_ptr<QL50::TTexture> texture = QL50::TTexture::Create(8, 8, true, kind);
        ASSERT_TRUE(texture) << kind;
        Image image(texture);
        const int readBacks = Image::GetReadBackCount();
        // The 8 x 8 picture is centred on the origin, so the point is within its bounds and the
        // pixel itself must be read. A cleared texture has alpha 0 there, which misses at the
        // default threshold.
        EXPECT_FALSE(image.HitTest(TPoint(0, 0), 0)) << "cleared, kind " << kind;
        EXPECT_EQ(Image::GetReadBackCount(), readBacks + 1) << kind;
    }
}

// Owners scale a picture through its transform, as visual items do; the
// test at a place then takes the picture at its drawn size, not at that
// scale once more.
TEST_F(ImageTest, AScaledPictureIsHitToItsDrawnEdgeAndNoFurther)
{
    std::unique_ptr<Image> image;
    ASSERT_EQ(FromTable("{image='wide'}", &image), "");
    // SetDisplayScale only stores the value and leaves the sprite alone. The diagonal of the
    // transform has to be written as well, or the stored scale and the drawn size would differ.
    image->SetDisplayScale(TVec2(2, 2));
    QL50::TMat3& transform = image->GetSprite()->GetParams().transform;
    transform.row[0].x = 2.0f;
    transform.row[1].y = 2.0f;
    struct Case
    {
        TPoint point;
        bool hit;
    };
    // 200 x 100 around (300, 300).
    const Case cases[] = {
        {TPoint(200, 300), true},  {TPoint(399, 300), true},  {TPoint(300, 250), true},
        {TPoint(300, 349), true},  {TPoint(199, 300), false}, {TPoint(400, 300), false},
        {TPoint(300, 249), false}, {TPoint(300, 350), false}, {TPoint(420, 300), false},
    };
    // Both ways must agree on the edges: x 200 and 399 are inside and 400 is outside, unlike the
    // bounds-only test, which counts the right edge. If the scale were applied twice, the picture
    // would span x 100 to 500 and the point at 420 would hit.
    for (bool copies : {true, false}) {
        Image::SetAlphaCopiesEnabled(copies);
        for (const Case& c : cases)
            EXPECT_EQ(image->HitTestAt(TVec2(1, 1), TVec2(300, 300), c.point, 0, 0.0f), c.hit)
                << c.point.x << ", " << c.point.y << (copies ? " from the copy" : " drawn");
    }
}

TEST_F(ImageTest, DrawingAtAScaleUsesThatScaleOnTopOfTheBase)
{
    std::unique_ptr<Image> image;
    ASSERT_EQ(FromTable("{image='wide', scale_x=2, scale_y=2}", &image), "");
    // Base 2 drawn at 0.5: the source's own size, 100 x 50 around (300, 300).
    Frame(0x0000FF, [&] { image->DrawAt(TVec2(0.5f, 0.5f), TVec2(300, 300), 1.0f, 0.0f, 0); });
    // The first two points lie just inside the corners of the 100 x 50 area, and the next two lie
    // 5 pixels beyond its left and right edges. If the 0.5 were ignored the picture would be 200
    // wide and cover those two, and if the base were ignored it would be 50 wide and miss the
    // first two.
    EXPECT_EQ(Pixel(252, 278), 0xFF0000u);
    EXPECT_EQ(Pixel(347, 322), 0xFF0000u);
    EXPECT_EQ(Pixel(245, 300), 0x0000FFu);
    EXPECT_EQ(Pixel(355, 300), 0x0000FFu);
    EXPECT_EQ(image->GetScreenRectAt(TVec2(300, 300), 0.5f), TRect(250, 275, 350, 325));
}

TEST_F(ImageTest, TilingCoversTheScreenAndDrawsNothingOffIt)
{
    m_textures.entries.push_back(
        MakeDynamicTextureInfo("tile", "", 100, 100, Load(MakePicture("tile", 100, 100, [](int x, int y) {
                                   return x < 2 && y < 2 ? 0xFF00FF00u : 0xFFFF0000u; // green top-left corner
                               }))));
    std::unique_ptr<Image> image;
    ASSERT_EQ(FromTable("{image='tile'}", &image), "");
    // The rectangle is larger than the 1024 x 768 screen. Copies start at multiples of 100, so the
    // green corner must show again at (1000, 700), while (1023, 767) falls in the red part of that
    // same copy, which the screen cuts off.
    Frame(0x0000FF, [&] { image->DrawTiled(TRect(0, 0, 1100, 800), 1.0f); });
    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(1000, 700), 0x00FF00u) << "the twelfth column and ninth row start where they should";
    EXPECT_EQ(Pixel(1023, 767), 0xFF0000u);

    // The whole strip lies left of the screen, so clamping leaves it no width. A clamp that moved
    // it to the edge instead would colour the points checked here.
    Frame(0x0000FF, [&] { image->DrawTiled(TRect(-300, 0, -100, 100), 1.0f); });
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu) << "a strip off the screen draws nothing";
    EXPECT_EQ(Pixel(50, 50), 0x0000FFu);
}

TEST_F(ImageTest, AMaskHidesThePictureAndLeavesTheEffectAsItFoundIt)
{
    m_textures.entries.push_back(MakeDynamicTextureInfo(
        "mask", "", 50, 50, Load(MakePicture("mask", 50, 50, [](int, int) { return 0xFF000000u; }))));
    std::unique_ptr<Image> image;
    std::unique_ptr<Image> mask;
    // Both have their corner at (100, 100). The mask covers x 100 to 150 and the picture x 100 to
    // 200, so (120, 120) is under the mask and (180, 120) is beside it.
    ASSERT_EQ(FromTable("{image='wide', x=100, y=100}", &image), "");
    ASSERT_EQ(FromTable("{image='mask', x=100, y=100}", &mask), "");
    image->SetMask(mask.get());
    std::shared_ptr<QL50::T2dEffect> effect = m_renderer->GetDefault2dEffect();
    Frame(0x0000FF, [&] { image->Draw(); });
    EXPECT_NE(Pixel(120, 120), 0xFF0000u) << "hidden under the mask";
    EXPECT_EQ(Pixel(180, 120), 0xFF0000u) << "shown beside it";
    // The effect is the renderer's default one and outlives the draw. An address mode left changed
    // by a masked draw would carry over to whatever is drawn with it next.
    EXPECT_EQ(effect->GetTextureAddressU(), QL50::TBasicEffect::kAddressClamp);
    EXPECT_EQ(effect->GetTextureAddressV(), QL50::TBasicEffect::kAddressClamp);
}

TEST_F(ImageTest, ClipScopesClampToTheScreenAndStayInactiveWhenEmpty)
{
    struct Case
    {
        TRect rect;
        bool active;
        TRect clip;
    };
    const TRect screen(0, 0, 1024, 768);
    // The first rectangle loses its negative part. The second starts at the right edge of the
    // screen and the third has no width, so both are empty and push nothing. The last is cut to
    // the whole screen but still counts as active.
    const Case cases[] = {
        {TRect(-50, -50, 100, 100), true, TRect(0, 0, 100, 100)},
        {TRect(1024, 0, 1200, 100), false, screen},
        {TRect(10, 10, 10, 50), false, screen},
        {TRect(0, 0, 2000, 2000), true, screen},
    };
    for (const Case& c : cases) {
        // The scope ends with each pass of the loop, so its clip is gone before the next case is
        // tried.
        ClipRectScope scope(c.rect);
        EXPECT_EQ(scope.IsActive(), c.active);
        EXPECT_EQ(m_renderer->GetClipRect(), c.clip);
    }
    EXPECT_EQ(m_renderer->GetClipRect(), screen) << "every scope popped what it pushed";
    {
        ClipRectScope outer(TRect(100, 100, 200, 200));
        // Were the two clips intersected, the result would be the outer 100 to 200 square and not
        // the full screen. Scopes are destroyed in reverse order, so the inner clip is popped
        // before the outer one.
        ClipRectScope inner(TRect(0, 0, 2000, 2000));
        EXPECT_EQ(m_renderer->GetClipRect(), screen) << "an inner scope replaces the outer clip";
    }
    EXPECT_EQ(m_renderer->GetClipRect(), screen);
}

} // namespace
} // namespace zandor_interactive
