/*
 * Checks atlas building from the inside out: first the page-size and turned-copy rules on plain
 * numbers, then whole builds from image files or from an image held in memory. A build test writes
 * its files, indexes them, adds names to an atlas and waits for the load to end, then finds
 * regions by name and compares page pixels with the Pixel pattern, which is keyed by image number
 * and source position. Later tests disturb the build through a replaced page factory or through
 * the hook in HookedImage. That hook runs on the loader thread, so the flags it shares with the
 * test thread are atomic.
 */
#include "core/renderer/texture_atlas.h"

#include "core/platform/format.h"
#include "core/renderer/atlas_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

namespace QL50::atlas_test {
namespace {

// The size comes from the total area and the longest side alone, before anything is placed, so it
// is an estimate that placing may still have to enlarge.
TEST(AtlasPageSize, FollowsAreaLongestSideAndPowersOfTwo)
{
    struct Case
    {
        const char* what;
        uint64_t area;
        uint32_t longest;
        int width;
        int height;
    };
    // For the first case the side of 500 needs a width of 512, and 50000 / 512 = 97.6 is cut to 97
    // rows. Tiny areas still get 32 x 32, and large ones stop at 2048 on each side, even where
    // that cannot hold the whole area: 2048 x 3000 pixels also give 2048 x 2048.
    const Case cases[] = {
        {"one 100 x 500 image", 50000, 500, 512, 97},
        {"three 8 x 8 images", 192, 8, 32, 32},
        {"a square power of two", 128 * 128, 128, 128, 128},
        {"area wider than a page", 3000ull * 3000ull, 100, 2048, 2048},
        {"a long side with a large area", 2048ull * 3000ull, 2048, 2048, 2048},
        {"one 1 x 1 image", 1, 1, 32, 32},
    };
    for (const Case& c : cases) {
        int width = 0;
        int height = 0;
        TTextureAtlasData::ComputePageSize(c.area, c.longest, &width, &height);
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
    }
}

// A source pixel (x, y) lands in column left + y and row bottom - 1 - x of the destination. The
// value 3 at (2, 0) therefore goes to column 1, row 0, and the value 4 at (0, 1) to column 2, row
// 2.
TEST(AtlasCopy, RotatedCopyTurnsAQuarterCounterClockwise)
{
    // A 3 × 2 source into the top-left of a 4 × 4 page: 2 columns, 3 rows.
    const uint32_t source[] = {1, 2, 3, 4, 5, 6};
    std::vector<uint32_t> page(16, 0);
    TTextureAtlasData::CopyPixelsRotated(TRect(1, 0, 3, 3), page.data(), 4, 4, TRect(0, 0, 3, 2), source, 3,
                                         3, 2, "src");
    // The zeros around the 2 x 3 block matter as much as the values: they show that nothing
    // outside the destination rectangle was written.
    const std::vector<uint32_t> expected = {
        0, 3, 6, 0, //
        0, 2, 5, 0, //
        0, 1, 4, 0, //
        0, 0, 0, 0,
    };
    EXPECT_EQ(page, expected);
}

// A rectangle that reaches outside its image must neither stop the copy nor touch memory beyond
// the buffers; the part that fits is still copied.
TEST(AtlasCopy, BadRotatedRectanglesAreLoggedAndCut)
{
    const uint32_t source[] = {1, 2, 3, 4, 5, 6};
    struct Case
    {
        const char* what;
        TRect destination;
        TRect sourceRect;
        const char* message;
        std::vector<uint32_t> page;
    };
    // In the first case source columns 1 and 2 exist but column 3 does not, so the rows 3 6 and 2
    // 5 remain and start at the destination's top. In the second, three turned rows should start
    // at row 1 but the page has room for two: the row 3 6 is given up, and 2 5 and 1 4 take rows 1
    // and 2.
    const Case cases[] = {
        {"source past its right edge",
         TRect(0, 0, 2, 4),
         TRect(1, 0, 4, 2),
         "TTextureAtlasData::CopyPixelsRotated given bad source rect. [src]",
         {3, 6, 0, 2, 5, 0, 0, 0, 0}},
        {"destination past the page's bottom",
         TRect(0, 1, 2, 4),
         TRect(0, 0, 3, 2),
         "TTextureAtlasData::CopyPixelsRotated given bad dest rect. [src]",
         {0, 0, 0, 2, 5, 0, 1, 4, 0}},
    };
    for (const Case& c : cases) {
        TLogCapture log;
        std::vector<uint32_t> page(9, 0);
        TTextureAtlasData::CopyPixelsRotated(c.destination, page.data(), 3, 3, c.sourceRect, source, 3, 3, 2,
                                             "src");
        EXPECT_EQ(page, c.page) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
    }
}

using TextureAtlas = AtlasFolder;

// The area estimate gives 97 rows, too few for an image that is 100 pixels high once turned, so
// the page has to grow during the build.
TEST_F(TextureAtlas, TallImageLiesTurnedOnAPageThatGrewToFit)
{
    Png("img/tall.png", 100, 500, 7);
    BuildFileIndex();
    auto atlas = CreateTextureAtlas("");
    atlas->AddImage("img/tall.png");
    EXPECT_EQ(atlas->GetProgress(), 0.0f);
    ASSERT_TRUE(BuildAndWait(atlas));
    EXPECT_EQ(atlas->GetProgress(), 1.0f);

    const auto pages = atlas->GetData().GetPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->GetWidth(), 512);
    EXPECT_EQ(pages[0]->GetHeight(), 103);

    // The plain name, the name without its extension and the name with load options must all lead
    // to the region.
    for (const char* name : {"img/tall.png", "img/tall", "img/tall.png?proxyload,slow"}) {
        const auto region = Region(name);
        ASSERT_TRUE(region) << name;
        EXPECT_TRUE(region->IsRotated());
        // The source rectangle is in page space, where the image lies on its side as 500 x 100,
        // while the region's width and height stay those of the upright image. Code using both
        // must check IsRotated first.
        EXPECT_EQ(region->GetSource(), TRect(0, 0, 500, 100));
        EXPECT_EQ(region->GetWidth(), 100);
        EXPECT_EQ(region->GetHeight(), 500);
        EXPECT_EQ(region->GetPage(), pages[0]);
    }
    const PagePixels page(pages[0]);
    const auto region = Region("img/tall.png");
    // The corners tell a correct quarter turn from one in the wrong direction or a mirrored one,
    // which a symmetric sample could miss.
    for (const TPoint p : {TPoint(0, 0), TPoint(99, 0), TPoint(0, 499), TPoint(42, 317), TPoint(99, 499)})
        EXPECT_EQ(RegionPixel(page, *region, p.x, p.y), Pixel(7, p.x, p.y)) << p.x << "," << p.y;
}

// Mixes single images, an animation and a name with no file behind it. The missing image adds no
// region, yet the build still succeeds and progress still reaches 1.
TEST_F(TextureAtlas, ImagesAndAnimationFramesShareAPageWithDuplicateFramesDeduplicated)
{
    Png("img/a.png", 16, 8, 1);
    Png("img/b.png", 8, 24, 2);
    Png("fx/sheet.png", 32, 16, 3);
    Write("assets/fx/star.xml", R"(<seq><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="8" h="8"/>
  <frame x="8" y="0" w="8" h="8"/>
  <frame x="0" y="0" w="8" h="8"/>
  <frame x="16" y="2" w="16" h="14"/>
</framelist></seq>)");
    BuildFileIndex();

    auto atlas = CreateTextureAtlas("group");
    // A named atlas can be found in the manager from its creation on, before it is built.
    EXPECT_EQ(manager->FindAsset("group"), atlas);
    for (const char* name : {"img/a.png", "img/b.png", "fx/star", "img/missing.png"})
        atlas->AddImage(name);
    ASSERT_TRUE(BuildAndWait(atlas));
    EXPECT_EQ(atlas->GetProgress(), 1.0f);

    const auto pages = atlas->GetData().GetPages();
    ASSERT_EQ(pages.size(), 1u);
    // Two images and four frames, one of which shows the same part of the
    // sheet as an earlier one: five places, six regions.
    EXPECT_EQ(atlas->GetData().GetRegionTextures().size(), 6u);
    const PagePixels page(pages[0]);

    struct Expected
    {
        const char* name;
        int image;
        TPoint offset; // of the image's pixels within its source
        int width;
        int height;
    };
    // The offset turns a region's own coordinates into sheet coordinates: pixel (3, 0) of
    // fx/star[3] must equal sheet pixel (19, 2). Frames 0 and 2 share the offset (0, 0) because
    // they show the same part.
    const Expected expected[] = {
        {"img/a", 1, TPoint(0, 0), 16, 8},     {"img/b.png", 2, TPoint(0, 0), 8, 24},
        {"fx/star[0]", 3, TPoint(0, 0), 8, 8}, {"fx/star[1]", 3, TPoint(8, 0), 8, 8},
        {"fx/star[2]", 3, TPoint(0, 0), 8, 8}, {"fx/star[3]", 3, TPoint(16, 2), 16, 14},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const auto region = Region(e.name);
        ASSERT_TRUE(region);
        EXPECT_EQ(region->GetPage(), pages[0]);
        EXPECT_EQ(region->GetWidth(), e.width);
        EXPECT_EQ(region->GetHeight(), e.height);
        // Sampling each third pixel both ways keeps the loop short while still catching a shifted
        // or turned copy, as the pattern depends on the position.
        for (int y = 0; y < e.height; y += 3)
            for (int x = 0; x < e.width; x += 3)
                ASSERT_EQ(RegionPixel(page, *region, x, y), Pixel(e.image, e.offset.x + x, e.offset.y + y))
                    << x << "," << y;
    }
    // Duplicate frames share their place on the page but remain separate region objects, so each
    // frame name keeps a region of its own.
    EXPECT_EQ(Region("fx/star[2]")->GetSource(), Region("fx/star[0]")->GetSource());
    EXPECT_NE(Region("fx/star[2]"), Region("fx/star[0]"));

    // The animation now draws its frames from the page.
    const auto star = FindAnimatedTexture("fx/star?alpha,keepsurface,proxyload,slow");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->GetFrameCount(), 4);
    // Both ways of reaching the current frame's texture must give the very object registered under
    // the frame's name, not an equal copy.
    for (int i = 0; i < 4; ++i) {
        star->SetFrame(i);
        EXPECT_EQ(star->GetCurrentFrameTexture(), Region(Format("fx/star[%d]", i))) << i;
        EXPECT_EQ(star->GetBindable(), Region(Format("fx/star[%d]", i)).get()) << i;
    }
    // The animation's plain name, asked for later, finds it by its alias.
    const auto plain = GetAnimatedTexture("fx/star", true);
    EXPECT_EQ(plain, star);
    plain->SetFrame(3);
    EXPECT_EQ(plain->GetCurrentFrameTexture(), Region("fx/star[3]"));

    // A region never overlaps another or its one-pixel margin.
    const auto regions = atlas->GetData().GetRegionTextures();
    // Each pair is compared once, since j stays below i. Right and bottom are exclusive, so a
    // region ending at 16 allows its neighbour to start at 17, not at 16.
    for (size_t i = 0; i < regions.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const TRect a = std::static_pointer_cast<TProxyTexture>(regions[i])->GetSource();
            const TRect b = std::static_pointer_cast<TProxyTexture>(regions[j])->GetSource();
            // Equal rectangles are the shared place of the duplicate frames, which is allowed to
            // coincide.
            if (a == b)
                continue;
            EXPECT_TRUE(a.right + 1 <= b.left || b.right + 1 <= a.left || a.bottom + 1 <= b.top ||
                        b.bottom + 1 <= a.top);
        }
    }
}

// One image cannot be decoded and counts as empty; another is 2100 pixels long and fits a 2048
// page neither upright nor turned. Both are dropped with a message, and the good image still gets
// its page.
TEST_F(TextureAtlas, EmptyAndOversizedImagesAreDroppedAndTheBuildEnds)
{
    Write("assets/img/broken.png", "not a png");
    Png("img/wide.png", 2100, 2, 4);
    Png("img/ok.png", 10, 10, 5);
    BuildFileIndex();
    TLogCapture log;
    auto atlas = CreateTextureAtlas("");
    for (const char* name : {"img/broken.png", "img/wide.png", "img/ok.png"})
        atlas->AddImage(name);
    ASSERT_TRUE(BuildAndWait(atlas));
    EXPECT_EQ(atlas->GetData().GetPages().size(), 1u);
    EXPECT_EQ(atlas->GetData().GetRegionTextures().size(), 1u);
    EXPECT_TRUE(Region("img/ok.png"));
    EXPECT_TRUE(log.Contains("TTextureAtlasData: dropping the empty image img/broken.png"));
    EXPECT_TRUE(log.Contains("TTextureAtlasData: dropping img/wide.png"));

    // Nothing left but empty images: no page at all, and no division by 0.
    auto empty = CreateTextureAtlas("");
    // With its single image dropped, the total area is 0. The build must still count as
    // successful, just without pages.
    empty->AddImage("img/broken.png");
    ASSERT_TRUE(BuildAndWait(empty));
    EXPECT_TRUE(empty->GetData().GetPages().empty());
}

// The first frame spans columns 24 to 39 of a sheet 32 pixels wide, so its right half has no
// source pixels.
TEST_F(TextureAtlas, BadFrameRectangleIsLoggedClampedAndTheBuildGoesOn)
{
    Png("fx/sheet.png", 32, 16, 3);
    Write("assets/fx/bad.xml", R"(<seq><img name="sheet.png"/><framelist>
  <frame x="24" y="0" w="16" h="16"/><frame x="0" y="0" w="8" h="8"/>
</framelist></seq>)");
    BuildFileIndex();
    TLogCapture log;
    auto atlas = CreateTextureAtlas("");
    // An atlas created without a name gets a generated one starting with "atlas:" and is
    // registered under it. Searching with rfind from position 0 is a plain prefix test.
    EXPECT_EQ(std::string(atlas->GetName().c_str()).rfind("atlas:", 0), 0u);
    EXPECT_EQ(manager->FindAsset(atlas->GetName()), atlas);
    atlas->AddImage("fx/bad");
    ASSERT_TRUE(BuildAndWait(atlas));
    EXPECT_TRUE(log.Contains("Bad TTextureInfo [fx/bad[0]] sourceRect[24,0][40,16] sourceTexture 32,16"));
    // The region keeps the frame's size; what the sheet has is copied.
    const auto first = Region("fx/bad[0]");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 16);
    EXPECT_EQ(first->GetHeight(), 16);
    const PagePixels page(first->GetPage());
    // Region column 7 is sheet column 24 + 7 = 31, the last one that exists. Column 8 has nothing
    // to copy and must read as 0 rather than as a wrapped or neighbouring pixel.
    EXPECT_EQ(RegionPixel(page, *first, 7, 15), Pixel(3, 31, 15));
    EXPECT_EQ(RegionPixel(page, *first, 8, 0), 0u);
    EXPECT_TRUE(Region("fx/bad[1]"));
}

// Together the images cover about 2.27 million pixels, well below the 4.19 million of a 2048 x
// 2048 page, so area alone suggests a single page. Side by side or stacked they need at least 1030
// + 1030 = 2060 pixels, whichever way they are turned, and so cannot share one.
TEST_F(TextureAtlas, ImagesLargerThanOnePageFillSeveralPages)
{
    // Two of them never share a page, even the largest.
    for (int i = 0; i < 2; ++i)
        Png(Format("img/big%d.png", i).c_str(), 1100, 1030, 10 + i);
    BuildFileIndex();
    auto atlas = CreateTextureAtlas("");
    for (int i = 0; i < 2; ++i)
        atlas->AddImage(Format("img/big%d.png", i));
    ASSERT_TRUE(BuildAndWait(atlas));
    const auto pages = atlas->GetData().GetPages();
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        EXPECT_LE(page->GetWidth(), 2048);
        EXPECT_LE(page->GetHeight(), 2048);
    }
    for (int i = 0; i < 2; ++i) {
        const auto region = Region(Format("img/big%d", i));
        ASSERT_TRUE(region) << i;
        const PagePixels page(region->GetPage());
        // The last pixel of each image shows that it was copied to its far corner and that the
        // region points at the right one of the two pages.
        EXPECT_EQ(RegionPixel(page, *region, 1099, 1029), Pixel(10 + i, 1099, 1029)) << i;
    }
}

// A factory that returns null is asked again up to kPageAttempts times. After that the atlas must
// end as kFailed, so that waiting code is released instead of hanging.
TEST_F(TextureAtlas, PageThatCannotBeMadeFailsTheBuildCleanly)
{
    Png("img/ok.png", 10, 10, 5);
    BuildFileIndex();
    std::atomic<int> asked{0};
    TTextureAtlasData::SetPageFactory([&](int, int) -> std::shared_ptr<TTexture> {
        ++asked;
        return nullptr;
    });
    TLogCapture log;
    auto atlas = CreateTextureAtlas("");
    atlas->AddImage("img/ok.png");
    EXPECT_FALSE(BuildAndWait(atlas));
    EXPECT_EQ(atlas->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(asked.load(), TTextureAtlasData::kPageAttempts);
    EXPECT_TRUE(log.Contains("TTextureAtlasData::BuildPage: Failed to create a 32x32 page"));
}

// A loaded image in memory whose first size query runs a hook on the
// loader thread.
class HookedImage : public TTexture
{
public:
    HookedImage(int width, int height, std::function<void()> hook)
        : m_width(width), m_height(height), m_hook(std::move(hook)), m_pixels(size_t(width) * size_t(height))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                m_pixels[size_t(y) * size_t(width) + size_t(x)] = Pixel(9, x, y);
        // Marked as loaded at once, since the pixels are already here and there is no file to
        // read.
        SetLoadState(kLoaded);
    }
    int GetWidth() const override
    {
        // Queries from other threads leave the hook in place. The exchange empties m_hook before
        // the call, so a width query made from within the hook, or by a build that starts over,
        // does not run it again.
        if (m_hook && GetLoader() && GetLoader()->IsLoaderThread())
            std::exchange(m_hook, nullptr)();
        return m_width;
    }
    int GetHeight() const override { return m_height; }
    // The same name as the one it is registered under; the tests add it to an atlas as plain
    // "hooked.png".
    str GetName() const override { return "hooked.png?proxyload,slow"; }
    bool IsSlow() const override { return true; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float[4], bool*) const override { return false; }
    // Hands out the image's own buffer, valid as long as the image lives. The pitch counts pixels,
    // not bytes, and the mode is ignored.
    bool Lock(void** bits, int* pitch, int) override
    {
        *bits = m_pixels.data();
        *pitch = m_width;
        return true;
    }

private:
    int m_width;
    int m_height;
    // Mutable because the const GetWidth has to clear it.
    mutable std::function<void()> m_hook;
    std::vector<uint32_t> m_pixels;
};

TEST_F(TextureAtlas, StopRequestAbortsTheBuildWithItsMessages)
{
    struct Case
    {
        const char* what;
        bool whileGathering;
        bool gatheringMessage;
    };
    // A stop while gathering is reported by both BuildTextures and Process; a stop that comes once
    // a page is being made is reported by Process alone.
    const Case cases[] = {{"while gathering", true, true}, {"while paging", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop request goes to the loader, so each case starts with a new manager to keep the
        // first request from reaching the second case. The old manager is destroyed before the new
        // one is created, so that two never exist together.
        manager.reset();
        manager = std::make_unique<TAssetManager>();
        InstallTextureFactory(*manager);
        const auto requestStop = [] { GetLoader()->RequestStop(); };
        // In the paging case the hook is empty, and the image behaves like an ordinary loaded one.
        auto image =
            std::make_shared<HookedImage>(12, 12, c.whileGathering ? requestStop : std::function<void()>());
        manager->RegisterAsset("hooked.png?proxyload,slow", image, false);
        // Even after asking for the stop the factory returns a real page, so the failure comes
        // from the request and not from a missing page.
        TTextureAtlasData::SetPageFactory([&](int width, int height) {
            if (!c.whileGathering)
                requestStop();
            return CreateEmptySurfaceTexture(width, height, true, 0, true, false);
        });
        TLogCapture log;
        auto atlas = CreateTextureAtlas("");
        atlas->AddImage("hooked.png");
        EXPECT_FALSE(BuildAndWait(atlas));
        EXPECT_EQ(log.Contains("TTextureAtlasData::BuildTextures: Aborting the build!"), c.gatheringMessage);
        EXPECT_TRUE(log.Contains("TTextureAtlasData::Process: Error! Aborting the build!"));
        // The atlas is let go before its manager, and both before the log capture goes out of
        // scope.
        atlas.reset();
        manager.reset();
    }
}

// Two threads meet here in a fixed order: the build enters the hook, the test thread then asks for
// the pause, and the hook returns once it sees that request. The build thus finds the pause
// pending in the middle of its work.
TEST_F(TextureAtlas, LostDeviceMakesTheBuildStepAsideAndResumeAfterTheReset)
{
    Png("img/ok.png", 10, 10, 5);
    BuildFileIndex();
    std::atomic<bool> entered{false};
    std::atomic<bool> sawPause{false};
    auto image = std::make_shared<HookedImage>(12, 12, [&] {
        // Set before waiting, because the test thread calls PauseLoading only after seeing it; the
        // other way round each side would wait for the other.
        entered = true;
        // The main thread is taking the load mutex for a lost device.
        sawPause = WaitUntil([] { return GetLoader()->IsPaused(); });
    });
    manager->RegisterAsset("hooked.png?proxyload,slow", image, false);
    auto atlas = CreateTextureAtlas("");
    atlas->AddImage("hooked.png");
    atlas->AddImage("img/ok.png");
    atlas->Build(false);
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));

    // Returns once the build has let go of the load mutex.
    manager->GetLoader().PauseLoading();
    EXPECT_TRUE(sawPause);
    // Stepping aside is not a failure: the atlas stays kNotLoaded and shows no half-made pages, so
    // a later attempt can start over.
    EXPECT_EQ(atlas->GetLoadState(), TAsset::kNotLoaded);
    EXPECT_TRUE(atlas->GetData().GetPages().empty());
    manager->GetLoader().ResumeLoading();

    // The resumed build asks for the width again, but the hook has been used up and does not block
    // it a second time.
    ASSERT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != TAsset::kNotLoaded; }));
    ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(atlas->GetData().GetPages().size(), 1u);
    ASSERT_TRUE(Region("hooked.png"));
    ASSERT_TRUE(Region("img/ok.png"));
    // Pixels of both images are checked, the one being read when the pause came and the one after
    // it in the list.
    const PagePixels page(Region("hooked.png")->GetPage());
    EXPECT_EQ(RegionPixel(page, *Region("hooked.png"), 11, 3), Pixel(9, 11, 3));
    EXPECT_EQ(RegionPixel(page, *Region("img/ok.png"), 4, 9), Pixel(5, 4, 9));
    EXPECT_EQ(atlas->GetProgress(), 1.0f);
}

// Once a build has started its image list is closed: a late image is logged and ignored, and
// another Build call leaves the finished pages alone.
TEST_F(TextureAtlas, SecondBuildAndLateImagesChangeNothing)
{
    Png("img/ok.png", 10, 10, 5);
    BuildFileIndex();
    TLogCapture log;
    auto atlas = CreateTextureAtlas("");
    atlas->AddImage("img/ok.png");
    ASSERT_TRUE(BuildAndWait(atlas));
    atlas->Build(false);
    atlas->AddImage("img/ok.png");
    EXPECT_TRUE(log.Contains("comes after the build has started"));
    EXPECT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(atlas->GetData().GetPages().size(), 1u);

    // Built while waiting, on this thread's request.
    auto waited = CreateTextureAtlas("waited");
    Png("img/other.png", 6, 6, 6);
    // The index is built again because other.png was written after the first one.
    BuildFileIndex();
    waited->AddImage("img/other.png");
    waited->Build(true);
    // Checked without any waiting, since Build(true) must not return before the atlas is loaded.
    EXPECT_EQ(waited->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(Region("img/other"));
}

} // namespace
} // namespace QL50::atlas_test
