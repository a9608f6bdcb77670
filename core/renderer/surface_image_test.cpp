/*
 * Checks image options, file lookup, decoding and mask merging, and then the helpers that size
 * textures, lay out storage and clamp copy rectangles. The image tests write small PNG and JPEG
 * files into a game folder and decode them through DecodeSurfaceImage, comparing the flags and
 * single pixels with values worked out by hand. The pure functions run from tables of cases, where
 * SCOPED_TRACE or a streamed message names the row that failed. The flags byte is both input and
 * output, so a test has to set it again before a decode that should start fresh.
 */
#include "core/renderer/surface_image.h"

#include "core/platform/file_test_support.h"
#include "core/platform/settings.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/texture_layout.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

namespace QL50 {
namespace {

TEST(ImageOptions, AreFoundBySubstringInAFixedOrder)
{
    struct Case
    {
        // flagsBefore is what the caller hands in and flags what must be left afterwards, so a row
        // shows both the bits an option sets and those it clears.
        const char* name;
        uint8_t flagsBefore;
        uint8_t flags;
        bool noRotate;
        const char* mask;
    };
    const Case cases[] = {
        {"room.png", kImageAlphaFromImage, kImageAlphaFromImage, false, ""},
        {"room.png?alpha", kImageAlphaFromImage, kImageAlpha, false, ""},
        {"room.png?noalpha", kImageAlphaFromImage | kImageAlpha, 0, false, ""},
        {"a.png?mask=b.png,mipmap", kImageAlphaFromImage, kImageAlpha | kImageMipmaps, false, "b.png"},
        // "mask=" comes after "noalpha": the texture has alpha after all.
        {"a.png?noalpha,mask=b.png", kImageAlphaFromImage, kImageAlpha, false, "b.png"},
        {"a.png?simple,norotate", 0, kImageSlow, true, ""},
        {"a.png?slow?mask=m.jpg", 0, kImageSlow | kImageAlpha, false, "m.jpg"},
        {"slow/norotate.png", 0, 0, false, ""},
        // Case-sensitive.
        {"a.png?ALPHA", kImageAlphaFromImage, kImageAlphaFromImage, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t flags = c.flagsBefore;
        const TImageOptions options = ReadImageOptions(c.name, &flags);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(options.noRotate, c.noRotate);
        EXPECT_EQ(options.mask, str(c.mask));
    }
}

// Fixture for tests that need real files. Its helpers take paths relative to the game folder,
// while Decode expects a full path from Game() and puts the "::" in front itself.
class SurfaceImages : public testing::FileLayerTest
{
protected:
    void SetUp() override
    {
        testing::FileLayerTest::SetUp();
        ASSERT_TRUE(host::os::CreateFolder(Game("img")));
    }

    // A w × h PNG whose pixels are made by colour(x, y).
    template <class F> void Png(const std::string& relative, int w, int h, F colour) const
    {
        // Pixels lie row by row without padding, hence the pitch of w * 4 bytes handed to the
        // writer.
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = colour(x, y);
        // A "::" path names only files that exist: the writer needs one to open.
        Write(relative, "");
        ASSERT_TRUE(SavePngImage(("::" + Game(relative)).c_str(), 0, w, h, w * 4, pixels.data()));
    }
    // A w × h PNG without an alpha channel, written with the plain library
    // (the engine's writer always stores alpha).
    void RgbPng(const std::string& relative, int w, int h, uint32_t colour) const
    {
        FILE* file = std::fopen(Game(relative).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        // Three channels of 8 bits and no alpha: this is what makes the decoder report an image
        // without alpha.
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<unsigned char> row;
        // One row serves for the whole image. The colour 0x336699 becomes the bytes 33, 66, 99, in
        // the red, green, blue order that the RGB format stores.
        for (int x = 0; x < w; ++x)
            row.insert(row.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
        for (int y = 0; y < h; ++y)
            png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    void Jpeg(const std::string& relative, int w, int h, uint32_t colour) const
    {
        std::vector<uint32_t> pixels(size_t(w) * h, colour);
        Write(relative, "");
        ASSERT_TRUE(SaveJpegImage(("::" + Game(relative)).c_str(), 0.95f, w, h, w * 4, pixels.data()));
    }
    static bool Decode(const std::string& name, uint8_t* flags, TDecodedImage* image, const str& mask = str())
    {
        TImageOptions options;
        return DecodeSurfaceImage(("::" + name).c_str(), mask, flags, image, &options);
    }
};

TEST_F(SurfaceImages, NamesWithoutExtensionPreferPvrThenJpegThenPngThenJpeg2000)
{
    const std::string base = Game("img/door");
    // The files appear from the least to the most preferred kind, so each step shows the newcomer
    // winning over those already there. With .png and .jp2 present, .png is taken and the "?alpha"
    // is kept.
    Write("img/door.png", "x");
    Write("img/door.jp2", "x");
    EXPECT_EQ(ResolveImageFileName(("::" + base + "?alpha").c_str()),
              str(("::" + base + ".png?alpha").c_str()));
    Write("img/door.jpg", "x");
    EXPECT_EQ(ResolveImageFileName(("::" + base).c_str()), str(("::" + base + ".jpg").c_str()));
    Write("img/door.pvr", "x");
    EXPECT_EQ(ResolveImageFileName(("::" + base).c_str()), str(("::" + base + ".pvr").c_str()));
    // An existing file keeps its name only with a known extension.
    Write("img/door.bmp", "x");
    // The file exists, yet its extension is not among the known ones, so the result is empty.
    EXPECT_EQ(ResolveImageFileName(("::" + base + ".bmp").c_str()), str());
    EXPECT_EQ(ResolveImageFileName(("::" + Game("img/none")).c_str()), str());

    uint8_t flags = 0;
    TDecodedImage image;
    EXPECT_FALSE(Decode(base, &flags, &image)); // the PVR file is refused
}

TEST_F(SurfaceImages, PngAlphaFollowsTheImageUnlessTheOptionsDecide)
{
    RgbPng("img/opaque.png", 2, 2, 0x336699u);
    // The left column is opaque and the right one has alpha 0x80; the alpha channel in the file is
    // what counts here.
    Png("img/clear.png", 2, 2, [](int x, int) { return x ? 0x80336699u : 0xFF000000u; });
    struct Case
    {
        std::string name;
        uint8_t flags;
    };
    // The first two rows let the image decide. The last two go against it: an opaque file gets
    // alpha by "alpha", and a translucent one loses it by "noalpha".
    const Case cases[] = {
        {Game("img/opaque.png"), 0},
        {Game("img/clear.png"), kImageAlpha},
        {Game("img/opaque.png?alpha"), kImageAlpha},
        {Game("img/clear.png?noalpha"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t flags = kImageAlphaFromImage;
        TDecodedImage image;
        ASSERT_TRUE(Decode(c.name, &flags, &image));
        EXPECT_EQ(flags & kImageAlpha, c.flags);
        EXPECT_EQ(image.width, 2u);
    }
}

TEST_F(SurfaceImages, AGreyscaleMaskGivesTheImageItsAlpha)
{
    Png("img/pic.png", 64, 64, [](int, int) { return 0xFF204060u; });
    // A ramp from 0 at the left to 63 * 4 = 252 at the right, which still fits one byte. All three
    // colour channels carry the same value.
    Png("img/mask.png", 64, 64, [](int x, int) {
        const uint32_t v = uint32_t(x * 4);
        return 0xFF000000u | v << 16 | v << 8 | v;
    });
    uint8_t flags = kImageAlphaFromImage;
    TDecodedImage image;
    ASSERT_TRUE(Decode(Game("img/pic.png?mask=::" + Game("img/mask.png")), &flags, &image));
    EXPECT_EQ(flags & (kImageAlpha | kImageAlphaFromImage), kImageAlpha);
    // Checks the last row, so a wrong row step would show. At x = 63 the mask gives 0xFC and the
    // pixel must be 0xFC204060, its colour untouched.
    for (uint32_t x = 0; x < 64; ++x)
        ASSERT_EQ(image.pixels[63 * 64 + x], (x * 4) << 24 | 0x204060u) << x;
}

TEST_F(SurfaceImages, AJpegTakesItsAlphaFromACompanionMask)
{
    Jpeg("img/wall.jpg", 16, 16, 0xFF808080u);
    Png("img/wall.mask.png", 16, 16, [](int, int) { return 0xFF404040u; });
    uint8_t flags = kImageAlphaFromImage;
    TDecodedImage image;
    ASSERT_TRUE(Decode(Game("img/wall.jpg"), &flags, &image));
    EXPECT_TRUE(flags & kImageAlpha);
    // Just the alpha byte is compared: it comes from the lossless PNG mask, whereas the colours
    // went through JPEG and may differ slightly.
    EXPECT_EQ(image.pixels[0] >> 24, 0x40u);

    // "noalpha" still merges the mask but makes an opaque texture.
    flags = kImageAlphaFromImage;
    ASSERT_TRUE(Decode(Game("img/wall.jpg?noalpha"), &flags, &image));
    EXPECT_FALSE(flags & kImageAlpha);
    EXPECT_EQ(image.pixels[0] >> 24, 0x40u);
}

TEST_F(SurfaceImages, AMaskOfAnotherSizeMergesTheCommonPart)
{
    Png("img/pic.png", 64, 64, [](int, int) { return 0xFF000000u; });
    // Wider but lower than the picture, so the two share 64 columns and 50 rows. Row 49 must take
    // the mask's 0x7F and row 50 must keep its 0xFF.
    Png("img/mask.png", 100, 50, [](int, int) { return 0xFF7F7F7Fu; });
    uint8_t flags = 0;
    TDecodedImage image;
    ASSERT_TRUE(Decode(Game("img/pic.png"), &flags, &image, ("::" + Game("img/mask.png")).c_str()));
    EXPECT_EQ(image.pixels[49 * 64 + 63], 0x7F000000u);
    EXPECT_EQ(image.pixels[50 * 64], 0xFF000000u);
}

TEST_F(SurfaceImages, FailuresHandOutNothing)
{
    Png("img/pic.png", 4, 4, [](int, int) { return 0xFF000000u; });
    // A correct PNG signature with nothing usable behind it, so the failure comes from decoding
    // and not from a missing file or an unknown extension.
    Write("img/bad.png", "\x89PNG\r\n\x1a\n truncated");
    Write("img/bad.jp2", "not jp2");
    const std::string cases[] = {
        Game("img/missing.png"),
        Game("img/bad.png"),
        Game("img/bad.jp2"),
        Game("img/pic.png?mask=::" + Game("img/nomask.png")),
        Game("img/pic.png?mask=::" + Game("img/bad.png")),
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        uint8_t flags = 0;
        TDecodedImage image;
        EXPECT_FALSE(Decode(name, &flags, &image));
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST_F(SurfaceImages, ImagesAboveTheTextureLimitNeedSlowOrAutoslow)
{
    // 2048 wide is exactly at the limit and passes; 2049 is one too many. A height of 1 keeps the
    // files small.
    Png("img/edge.png", 2048, 1, [](int, int) { return 0xFF000000u; });
    Png("img/wide.png", 2049, 1, [](int, int) { return 0xFF000000u; });
    uint8_t flags = 0;
    TDecodedImage image;
    EXPECT_TRUE(Decode(Game("img/edge.png"), &flags, &image));
    EXPECT_FALSE(Decode(Game("img/wide.png"), &flags, &image));
    flags = 0;
    EXPECT_TRUE(Decode(Game("img/wide.png?slow"), &flags, &image));
    SetSetting("autoslow", "1");
    // The decode before left kImageSlow set, which alone would let the wide image through; without
    // this reset the setting would not be tested.
    flags = 0;
    EXPECT_TRUE(Decode(Game("img/wide.png"), &flags, &image));
    EXPECT_TRUE(flags & kImageSlow);
}

// ---- storage layout ----------------------------------------------------------

TEST(TextureSize, RoundsOnlyWhatTheDeviceNeeds)
{
    struct Case
    {
        uint32_t w, h;
        bool slow, pow2, square;
        TPoint size;
    };
    // Power-of-two rounding goes up, 100 x 60 to 128 x 64, and a square takes the longer side, 128
    // x 128. Slow textures keep their size whatever the device asks, and 1 x 1 grows to 2 x 2.
    const Case cases[] = {
        {100, 60, false, true, false, TPoint(128, 64)}, {100, 60, false, false, false, TPoint(100, 60)},
        {100, 60, false, true, true, TPoint(128, 128)}, {100, 60, false, false, true, TPoint(100, 100)},
        {100, 60, true, true, true, TPoint(100, 60)},   {1, 1, false, true, false, TPoint(2, 2)},
        {64, 64, false, true, false, TPoint(64, 64)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTextureSize(c.w, c.h, c.slow, c.pow2, c.square), c.size) << c.w << "x" << c.h;
}

TEST(TextureStorage, RepeatsTheLastColumnAndRowOnce)
{
    // 0xEE marks the padding at the end of each row; it must not turn up in the storage.
    const uint32_t image[] = {1, 2, 0xEE, 3, 4, 0xEE}; // 2 x 2 at a pitch of 3
    std::vector<uint32_t> storage(4 * 4, 0);
    LayImageIntoStorage(image, 2, 2, 3, storage.data(), 4, 4);
    // The 2 x 2 image gains one repeated column and one repeated row, which makes 3 x 3. The
    // fourth column and row stay 0, as the storage was before.
    EXPECT_EQ(storage, (std::vector<uint32_t>{1, 2, 2, 0, 3, 4, 4, 0, 3, 4, 4, 0, 0, 0, 0, 0}));
}

TEST(CopyRects, AreClampedToBothImages)
{
    struct Case
    {
        bool hasSource;
        TRect source;
        int x, y;
        bool copies;
        TRect clamped;
        int toX, toY;
    };
    // A 20 x 10 image into a 16 x 16 target.
    const Case cases[] = {
        {false, TRect(), -5, 0, true, TRect(5, 0, 20, 10), 0, 0},
        {false, TRect(), 4, 8, true, TRect(0, 0, 12, 8), 4, 8},
        {true, TRect(-3, -3, 5, 5), 0, 0, true, TRect(0, 0, 5, 5), 0, 0},
        {true, TRect(5, 5, 2, 8), 0, 0, false, TRect(), 0, 0},   // negative width
        {true, TRect(5, 5, 5, 8), 0, 0, false, TRect(), 0, 0},   // empty
        {true, TRect(0, 0, 4, 4), 40, 0, false, TRect(), 40, 0}, // beyond the target
        {true, TRect(0, 0, 4, 4), -10, 0, false, TRect(), 0, 0}, // cut away entirely
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        TRect clamped;
        const bool copies =
            ClampCopyRect(c.hasSource ? &c.source : nullptr, 20, 10, &x, &y, 16, 16, &clamped);
        EXPECT_EQ(copies, c.copies) << c.x << "," << c.y;
        // For a rejected copy the rectangle and position are not compared, so the values in those
        // rows are mere fillers.
        if (c.copies) {
            EXPECT_EQ(clamped, c.clamped);
            EXPECT_EQ(x, c.toX);
            EXPECT_EQ(y, c.toY);
        }
    }
}

TEST(MaskMerge, TakesTheMaskRedByteAsAlpha)
{
    uint32_t image[] = {0xFF112233u, 0x00445566u};
    // The second mask pixel has red 0 and all its other bytes 0xFF, so taking alpha from any other
    // channel would give 0xFF instead of 0.
    const uint32_t mask[] = {0x00AB0000u, 0xFF00FFFFu};
    MergeMaskAlpha(image, 2, 1, mask, 2, 1);
    EXPECT_EQ(image[0], 0xAB112233u);
    EXPECT_EQ(image[1], 0x00445566u);
}

} // namespace
} // namespace QL50
