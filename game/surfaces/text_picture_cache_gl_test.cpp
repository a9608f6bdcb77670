// Game texts drawn from their pictures against the same texts drawing their
// glyphs, on the offscreen context with the sample content's font: the same
// pixels over a coloured ground, pictures made only for texts drawn the same
// way twice, made again when the text changes, moved by whole pixels, back
// after a device reset, and texts drawing themselves without a picture.
#include "game/surfaces/text_picture_cache.h"
#include "game/surfaces/zd_text_graphic.h"

#include "game/surfaces/surfaces_gl_test_support.h"

#include "core/platform/file_index.h"
#include "core/text/font_cache.h"
#include "core/text/text_test_support.h"
#include "core/text/vn_mini_vec_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TColor;
using QL50::TRect;
using QL50::TVec2;

// The name under which SetUp registers the font's bytes in memory; CountingText asks for its font
// by this name, so both must use this constant.
const char* const kFont = "fonts/picture_test.mvec";
// Where the ground lies and what the comparisons look at.
const TRect kArea(100, 100, 612, 228);
// Origin of the viewport in the kShifted and kStaleProjection draws. A test that wants the text on
// the same screen pixels takes it off the position first: 157.5 - 23 = 134.5.
const QL50::TPoint kShift(23, 17);

// Counts the layers that reach the screen rather than a picture.
class CountingText : public ZdTextGraphic
{
public:
    CountingText(const char* text, int style, const TColor& colour)
        : ZdTextGraphic(text, 400, 60, 0, kFont, 22, colour)
    {
        SetStyle(style);
    }

    // Both counts run on from draw to draw; a test sets them to zero before the draw it wants to
    // measure.
    int toScreen = 0;
    int toPicture = 0;

protected:
    // The cache passes an empty target when the text draws itself and the scratch texture while it
    // builds a picture, so the target tells the two apart. A draw served from a finished picture
    // does not come through here and leaves both counts as they were.
    void DrawText(const TVec2& position, int heightLimit, float scale, float alpha,
                  const std::shared_ptr<QL50::TTexture>& target) override
    {
        ++(target ? toPicture : toScreen);
        ZdTextGraphic::DrawText(position, heightLimit, scale, alpha, target);
    }
};

// A picture factory that refuses every size. Build then logs the refusal and returns false, and
// the cache stays with the text's own drawing for that key.
std::shared_ptr<QL50::TTexture> NoPicture(int, int)
{
    return nullptr;
}

// Sets up the font and the coloured ground, and compares frames read back from the offscreen
// context. The cache's factory, the glyph page factory and the fonts are global, so TearDown has
// to put them back for the next test.
class TextPictureGlTest : public test::SurfacesGlTest
{
protected:
    void SetUp() override
    {
        test::SurfacesGlTest::SetUp();
        std::ifstream in(std::string(VMR4_CONTENT_DIR) + "/fonts/default.mvec", std::ios::binary);
        // Static, so the file is read once for the run and the bytes handed to RegisterMemoryFile
        // stay valid after SetUp returns.
        static const std::vector<char> font{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
        ASSERT_FALSE(font.empty());
        QL50::RegisterMemoryFile(kFont, font.data(), unsigned(font.size()));
        // A ground of every hue, so that wrong coverage at the glyphs' edges
        // shows in every channel.
        m_ground = QL50::TTexture::Get(MakePicture("ground", kArea.Width(), kArea.Height(), [](int x, int y) {
                                           // The ramps fit the 512 by 128 area without spilling
                                           // into a neighbouring channel: x / 2 ends at 255 and y
                                           // * 2 at 254. A larger area would need other factors.
                                           return 0xFF000000u | uint32_t(x / 2) << 16 | uint32_t(y * 2) << 8 |
                                                  uint32_t(255 - x / 2);
                                       }).c_str());
        ASSERT_TRUE(m_ground);
        m_ground->LoadNow();
    }

    void TearDown() override
    {
        // Null brings back the default factory and also clears the flag that a refusal was logged,
        // so a test with NoPicture leaves nothing behind.
        TextPictureCache::SetPictureFactory(nullptr);
        QL50::SetGlyphPageFactory(nullptr);
        QL50::TVnMiniVecDraw::DestroyInstance();
        QL50::GetFontCache().Clear();
        // Let go of before the base class takes down what the texture was made with.
        m_ground.reset();
        test::SurfacesGlTest::TearDown();
    }

    // The area's pixels, 0xRRGGBB, after a frame of the ground and the text.
    // How the text is drawn: in the whole screen, in a viewport whose origin
    // lies at the shift, or there without starting 2D again, which keeps the
    // screen's projection (2D drawing is then no longer one to one).
    enum Viewport
    {
        kScreen,
        kShifted,
        kStaleProjection,
    };

    // Draws the ground, then the text over it, and reads the area back. The position counts from
    // the viewport's origin, so with kShifted the text lands further right and down by kShift.
    // Each call is one draw of the text as the cache counts them.
    std::vector<uint32_t> Draw(ZdTextGraphic& text, const TVec2& at, float alpha = 1.0f,
                               Viewport viewport = kScreen)
    {
        Frame(0x000000, [&] {
            QL50::TDrawParams ground;
            ground.flags = QL50::TDrawParams::kUseOrigin;
            ground.SetTranslation(TVec2(float(kArea.left), float(kArea.top)));
            m_ground->Draw(ground);
            if (viewport == kScreen) {
                text.Draw(at, -1, 1.0f, alpha, nullptr);
                return;
            }
            // 2D drawing takes its projection from the viewport it is started in, so it is ended
            // before the push and begun again after it. The steps after the text undo this in
            // reverse order, which leaves 2D drawing begun, as Frame's callback found it.
            if (viewport == kShifted)
                m_renderer->End2d();
            m_renderer->PushViewport(TRect(kShift.x, kShift.y, kWidth, kHeight));
            if (viewport == kShifted)
                m_renderer->Begin2d();
            text.Draw(at, -1, 1.0f, alpha, nullptr);
            if (viewport == kShifted)
                m_renderer->End2d();
            m_renderer->PopViewport();
            if (viewport == kShifted)
                m_renderer->Begin2d();
        });
        const std::vector<uint8_t> bytes =
            s_context->ReadPixels(kArea.left, kArea.top, kArea.Width(), kArea.Height());
        std::vector<uint32_t> out(bytes.size() / 4);
        // Four bytes a pixel, red first; alpha is dropped. Bytes 0x12, 0x34, 0x56 become 0x123456.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint32_t(bytes[4 * i]) << 16 | uint32_t(bytes[4 * i + 1]) << 8 | bytes[4 * i + 2];
        return out;
    }

    // The area as a fresh text draws it, glyph by glyph.
    std::vector<uint32_t> Direct(const char* content, int style, const TColor& colour, const TVec2& at,
                                 float alpha = 1.0f)
    {
        // A new text has no earlier draw to match, so its single draw cannot come from a picture.
        // The count below proves that the reference really was drawn by glyphs.
        CountingText text(content, style, colour);
        std::vector<uint32_t> pixels = Draw(text, at, alpha);
        EXPECT_GT(text.toScreen, 0);
        return pixels;
    }

    static int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        // Frames of different sizes give 256, more than two channels can differ by, so that no
        // tolerance lets them pass.
        int most = a.size() == b.size() ? 0 : 256;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        return most;
    }

    // Counts differing pixels over the length the two frames share; unlike LargestDifference it
    // does not report a difference in size.
    static size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        size_t count = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            count += a[i] != b[i];
        return count;
    }

    // An empty text adds nothing to the frame, so what comes back is the ground alone, read the
    // same way as the other frames.
    std::vector<uint32_t> Ground()
    {
        CountingText nothing("", ZdTextGraphic::kPlain, TColor(1.0f, 1.0f, 1.0f, 1.0f));
        return Draw(nothing, TVec2(0.0f, 0.0f));
    }

    std::shared_ptr<QL50::TTexture> m_ground;
};

TEST_F(TextPictureGlTest, APictureDrawsWhatTheGlyphsDrawOverAnyGround)
{
    struct Case
    {
        const char* what;
        const char* text;
        int style;
        TColor colour;
        float alpha;
        TVec2 at;
    };
    // The positions cover whole pixels as well as fractions: 120.25, 130.5 gives a phase of 0.25,
    // 0.5, which the picture has to be drawn with. The faded case multiplies a see-through colour
    // by a draw alpha below one.
    const Case cases[] = {
        {"plain white", "Brass key: 3x", ZdTextGraphic::kPlain, TColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f,
         TVec2(120.0f, 130.0f)},
        {"bold, shadowed, between pixels", "<b>Lantern</b>: 2x", ZdTextGraphic::kShadowed,
         TColor(0.1f, 0.05f, 0.0f, 1.0f), 1.0f, TVec2(120.25f, 130.5f)},
        {"engraved, see-through, faded", "Pocket watch", ZdTextGraphic::kEngraved,
         TColor(0.9f, 0.7f, 0.2f, 0.8f), 0.6f, TVec2(140.75f, 150.0f)},
        {"several lines", "Silver spoon\nInkwell", ZdTextGraphic::kShadowed, TColor(1.0f, 0.9f, 0.6f, 1.0f),
         1.0f, TVec2(110.0f, 105.0f)},
    };
    const std::vector<uint32_t> ground = Ground();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> direct = Direct(c.text, c.style, c.colour, c.at, c.alpha);
        // Without this, a text that draws nothing would pass the comparisons below.
        EXPECT_GT(Differing(direct, ground), 150u) << "the text shows";

        CountingText text(c.text, c.style, c.colour);
        const std::vector<uint32_t> first = Draw(text, c.at, c.alpha);
        EXPECT_EQ(text.toPicture, 0) << "one draw makes no picture";
        // The key now equals the one remembered from the first draw, so Build draws the layers
        // into the scratch texture, over black and over white.
        Draw(text, c.at, c.alpha);
        EXPECT_GT(text.toPicture, 0) << "the second draw the same way makes it";
        ASSERT_TRUE(text.GetPicture());
        text.toScreen = 0;
        text.toPicture = 0;
        const std::vector<uint32_t> pictured = Draw(text, c.at, c.alpha);
        EXPECT_EQ(text.toScreen + text.toPicture, 0) << "then the picture alone is drawn";

        EXPECT_EQ(first, direct);
        // Not exact as above: the picture keeps one alpha for three channels, averaged and rounded
        // to 8 bits, and blending rounds again. White at half coverage reads 128 over black and
        // 255 over white; Unblend makes that alpha 128 with colour 255.
        EXPECT_LE(LargestDifference(pictured, direct), 3);
    }
}

TEST_F(TextPictureGlTest, GlyphPagesAndPicturesDrawTheSame)
{
    // Set before the first text is drawn, so that the reference and the text under test both run
    // with glyph pages.
    QL50::SetGlyphPageFactory(
        [](int width, int height) { return QL50::TTexture::Create(width, height, true, 2); });
    const TColor colour(0.95f, 0.85f, 0.3f, 1.0f);
    const std::vector<uint32_t> direct =
        Direct("<b>Compass</b>: 1x", ZdTextGraphic::kShadowed, colour, TVec2(130.5f, 140.0f));
    CountingText text("<b>Compass</b>: 1x", ZdTextGraphic::kShadowed, colour);
    // The first draw is remembered, the second builds the picture; the draw compared below is the
    // first served from it alone.
    for (int i = 0; i < 2; ++i)
        Draw(text, TVec2(130.5f, 140.0f));
    ASSERT_TRUE(text.GetPicture());
    EXPECT_LE(LargestDifference(Draw(text, TVec2(130.5f, 140.0f)), direct), 3);
}

TEST_F(TextPictureGlTest, AChangedTextDrawsItselfThenMakesANewPicture)
{
    const TColor colour(1.0f, 1.0f, 1.0f, 1.0f);
    const TVec2 at(120.0f, 130.0f);
    CountingText text("Old map", ZdTextGraphic::kShadowed, colour);
    for (int i = 0; i < 3; ++i)
        Draw(text, at);
    // Holding the old picture keeps its texture alive, so a new one cannot get the same address
    // and the comparison of pointers at the end of the loop means something.
    const std::shared_ptr<QL50::TTexture> oldPicture = text.GetPicture();
    ASSERT_TRUE(oldPicture);

    struct Change
    {
        const char* what;
        void (*apply)(CountingText&);
        const char* text;
        int style;
        TColor colour;
    };
    // The changes add up on one text: after the second row it is still "Feather", and after the
    // third it is still green. Each row therefore lists the whole state that a fresh text needs to
    // match it.
    const Change changes[] = {
        {"text", [](CountingText& t) { t.SetText("Feather"); }, "Feather", ZdTextGraphic::kShadowed, colour},
        {"colour", [](CountingText& t) { t.SetColor(TColor(0.2f, 0.9f, 0.2f, 1.0f)); }, "Feather",
         ZdTextGraphic::kShadowed, TColor(0.2f, 0.9f, 0.2f, 1.0f)},
        {"style", [](CountingText& t) { t.SetStyle(ZdTextGraphic::kEngraved); }, "Feather",
         ZdTextGraphic::kEngraved, TColor(0.2f, 0.9f, 0.2f, 1.0f)},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(text);
        const std::vector<uint32_t> direct = Direct(change.text, change.style, change.colour, at);
        text.toScreen = 0;
        // The change gives the text a new revision, which matches neither the picture's key nor
        // the last draw's, so the old picture is passed over and the glyphs are drawn.
        EXPECT_EQ(Draw(text, at), direct);
        EXPECT_GT(text.toScreen, 0) << "drawn directly once";
        Draw(text, at);
        text.toScreen = 0;
        EXPECT_LE(LargestDifference(Draw(text, at), direct), 3);
        EXPECT_EQ(text.toScreen, 0) << "then from the new picture";
        EXPECT_NE(text.GetPicture(), oldPicture);
    }
}

TEST_F(TextPictureGlTest, APictureMovesByWholePixelsAndNotByFractions)
{
    const TColor colour(1.0f, 0.8f, 0.8f, 1.0f);
    CountingText text("Pocket watch", ZdTextGraphic::kShadowed, colour);
    for (int i = 0; i < 2; ++i)
        Draw(text, TVec2(120.5f, 130.0f));
    const std::shared_ptr<QL50::TTexture> picture = text.GetPicture();
    ASSERT_TRUE(picture);

    text.toScreen = 0;
    text.toPicture = 0;
    // From 120.5, 130 to 157.5, 171 is 37 and 41 whole pixels. The phase stays 0.5, 0, so the key
    // still matches and just the quad's translation changes.
    const std::vector<uint32_t> moved = Draw(text, TVec2(157.5f, 171.0f));
    EXPECT_EQ(text.toScreen + text.toPicture, 0);
    EXPECT_EQ(text.GetPicture(), picture);
    EXPECT_LE(LargestDifference(
                  moved, Direct("Pocket watch", ZdTextGraphic::kShadowed, colour, TVec2(157.5f, 171.0f))),
              3);

    // So does the viewport's origin; a projection that does not fit the
    // viewport leaves the glyphs to the text.
    const TVec2 shifted(157.5f - float(kShift.x), 171.0f - float(kShift.y));
    // 134.5 + 23 and 154 + 17 land on the same target pixels as before. Place adds the viewport's
    // origin to find the phase, and toDrawing takes it off again for the quad.
    EXPECT_LE(LargestDifference(Draw(text, shifted, 1.0f, kShifted), moved), 3);
    EXPECT_EQ(text.toScreen + text.toPicture, 0);
    CountingText fresh("Pocket watch", ZdTextGraphic::kShadowed, colour);
    // Compared with a fresh text under the same projection, not with the earlier frame, since what
    // counts is that Place refuses and the glyphs are drawn as they would be without a cache.
    EXPECT_EQ(Draw(text, shifted, 1.0f, kStaleProjection), Draw(fresh, shifted, 1.0f, kStaleProjection));
    EXPECT_GT(text.toScreen, 0);
    text.toScreen = 0;

    // A quarter pixel further the glyphs fall on other samples.
    Draw(text, TVec2(157.75f, 171.0f));
    // The phase is now 0.75 where the picture was made for 0.5, so the key differs and the picture
    // cannot serve.
    EXPECT_GT(text.toScreen, 0);
}

TEST_F(TextPictureGlTest, ATextFadingDrawsItselfWithoutMakingPictures)
{
    CountingText text("Inkwell", ZdTextGraphic::kPlain, TColor(1.0f, 1.0f, 1.0f, 1.0f));
    // Each alpha differs from the one before, so no draw matches the last one and Build is not
    // reached.
    for (float alpha : {0.1f, 0.2f, 0.3f, 0.4f}) {
        text.toScreen = 0;
        const std::vector<uint32_t> drawn = Draw(text, TVec2(120.0f, 130.0f), alpha);
        EXPECT_GT(text.toScreen, 0) << alpha;
        EXPECT_EQ(drawn, Direct("Inkwell", ZdTextGraphic::kPlain, TColor(1.0f, 1.0f, 1.0f, 1.0f),
                                TVec2(120.0f, 130.0f), alpha))
            << alpha;
    }
    EXPECT_EQ(text.toPicture, 0);
    EXPECT_FALSE(text.GetPicture());
}

TEST_F(TextPictureGlTest, APictureComesBackAfterADeviceReset)
{
    const TColor colour(0.3f, 0.8f, 1.0f, 1.0f);
    const TVec2 at(125.0f, 135.0f);
    const std::vector<uint32_t> direct = Direct("Silver spoon", ZdTextGraphic::kEngraved, colour, at);
    CountingText text("Silver spoon", ZdTextGraphic::kEngraved, colour);
    for (int i = 0; i < 2; ++i)
        Draw(text, at);
    ASSERT_TRUE(text.GetPicture());

    // As the platform does around a reset: every device texture goes, and
    // comes back with what its texture kept.
    m_manager->ReleaseAll();
    m_manager->RestoreAll();
    text.toScreen = 0;
    text.toPicture = 0;
    EXPECT_LE(LargestDifference(Draw(text, at), direct), 3);
    // Matching pixels would not be enough, as a text drawing its glyphs again gives them too. Zero
    // counts show that the restored texture was used without a new build.
    EXPECT_EQ(text.toScreen + text.toPicture, 0);
}

TEST_F(TextPictureGlTest, WithoutATextureForPicturesTextsDrawThemselvesAndSaySoOnce)
{
    QL50::TLogCapture log;
    // Setting a factory also clears the logged flag, so a refusal in an earlier test cannot
    // swallow the line expected here.
    TextPictureCache::SetPictureFactory(&NoPicture);
    const TColor colour(1.0f, 1.0f, 1.0f, 1.0f);
    const TVec2 at(120.0f, 130.0f);
    const std::vector<uint32_t> direct = Direct("Compass", ZdTextGraphic::kShadowed, colour, at);
    CountingText first("Compass", ZdTextGraphic::kShadowed, colour);
    CountingText second("Compass", ZdTextGraphic::kShadowed, colour);
    // The first round is remembered, the second tries to build and is refused, the third finds the
    // refused key and draws directly without trying again. Both texts are refused, but the flag is
    // shared, so the second one stays silent.
    for (int i = 0; i < 3; ++i) {
        for (CountingText* text : {&first, &second}) {
            text->toScreen = 0;
            EXPECT_EQ(Draw(*text, at), direct);
            EXPECT_GT(text->toScreen, 0);
        }
    }
    EXPECT_FALSE(first.GetPicture());
    const std::string logged = log.Text();
    const std::string line = "No texture for a picture of a text";
    const size_t found = logged.find(line);
    EXPECT_NE(found, std::string::npos) << logged;
    // The search goes on one character past the first hit, so a repeated line would be found.
    EXPECT_EQ(logged.find(line, found + 1), std::string::npos) << "logged once";
}

} // namespace
} // namespace zandor_interactive
