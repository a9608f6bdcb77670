// Surface textures over a recording device whose textures keep their pixels
// in memory, and without any device at all.

#include "core/renderer/surface_texture.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/platform/file_test_support.h"
#include "core/platform/log.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/renderer_impl_test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace QL50 {
namespace {

using device_test::MemoryTexture;
using device_test::RecordingGpu;
using device_test::TestDeviceHost;

// Most tests here can run with no device layer at all: m_impl stays null until a test calls
// UseDevice, and the textures then live in memory only. A test that covers both situations has to
// run its in-memory pass first, since nothing but TearDown takes the layer away again.
class SurfaceTextures : public testing::FileLayerTest
{
protected:
    void SetUp() override
    {
        testing::FileLayerTest::SetUp();
        InstallTextureHooks();
        m_manager = std::make_unique<TAssetManager>();
        InstallTextureFactory(*m_manager);
    }
    // Undoes SetUp backwards. The asset manager goes before the device layer, and the hooks are
    // replaced by empty ones only once both are gone.
    void TearDown() override
    {
        m_manager.reset();
        m_impl.reset();
        SetTextureHooks(TTextureHooks());
        testing::FileLayerTest::TearDown();
    }

    // A device layer over the recording device, with its capabilities.
    void UseDevice(bool pow2 = false, bool square = false)
    {
        // The old layer is destroyed before the capabilities change, so no layer sees them change
        // under it, and two layers never share the recording device.
        // StorageIsRoundedOnlyWhereTheDeviceNeedsIt relies on this by calling UseDevice once per
        // case.
        m_impl.reset();
        gpu.caps.pow2Textures = pow2;
        gpu.caps.squareTextures = square;
        m_impl = std::make_unique<TRendererImpl>(std::make_unique<TestDeviceHost>(&gpu));
    }

    // "user:<relative>", a w × h PNG with alpha whose pixels are colour(x, y).
    template <class F> str Png(const std::string& relative, int w, int h, F colour)
    {
        // Pixels are 0xAARRGGBB, row by row without padding, which is why the row length handed to
        // the writer is w * 4 bytes. Locks differ: they report their pitch in pixels.
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = colour(x, y);
        const str path = ("user:" + relative).c_str();
        EXPECT_TRUE(SavePngImage(path.c_str(), 0, w, h, w * 4, pixels.data()));
        return path;
    }
    // "user:<relative>", a PNG without an alpha channel.
    str RgbPng(const std::string& relative, int w, int h, uint32_t colour)
    {
        FILE* file = std::fopen(Game("user/" + relative).c_str(), "wb");
        EXPECT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<unsigned char> row;
        // One row of R, G, B bytes is built from 0xRRGGBB: 0x405060 becomes 0x40, 0x50, 0x60. The
        // image has a single colour, so the same row serves for each of the h lines.
        for (int x = 0; x < w; ++x)
            row.insert(row.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
        for (int y = 0; y < h; ++y)
            png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return ("user:" + relative).c_str();
    }

    // Looks at the texture's state without changing it. GetTextureData is the call that creates
    // and fills the device texture, so tests use this one to check what is there before and after.
    static TDxTextureData& Data(const std::shared_ptr<TTexture>& texture)
    {
        return GetSurfaceTextureOf(texture)->GetData();
    }
    // Returns the whole storage, padding included, so a 3 × 2 image in 4 × 4 storage gives 16
    // values. Without a device texture the result is empty.
    static std::vector<uint32_t> DevicePixels(const std::shared_ptr<TTexture>& texture)
    {
        auto* memory = dynamic_cast<MemoryTexture*>(Data(texture).deviceTexture.get());
        return memory ? memory->pixels : std::vector<uint32_t>();
    }
    // The image's pixels as a lock reads them.
    static std::vector<uint32_t> Read(const std::shared_ptr<TTexture>& texture)
    {
        void* bits = nullptr;
        int pitch = 0;
        if (!texture->Lock(&bits, &pitch, 1))
            return {};
        std::vector<uint32_t> out;
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                out.push_back(static_cast<uint32_t*>(bits)[y * pitch + x]);
        texture->Unlock();
        return out;
    }
    // Locks in mode 0, which render targets refuse, so it suits the other kinds only. A failed
    // ASSERT leaves just this function, and the calling test carries on. The colour is a plain
    // function pointer, so the lambdas passed in cannot capture.
    static void Fill(const std::shared_ptr<TTexture>& texture, uint32_t (*colour)(int x, int y))
    {
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(texture->Lock(&bits, &pitch, 0));
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                static_cast<uint32_t*>(bits)[y * pitch + x] = colour(x, y);
        texture->Unlock();
    }

    TLogCapture log;
    // Declared before m_impl, and so destroyed after it: the device host inside m_impl holds a
    // pointer to this object.
    RecordingGpu gpu;
    std::unique_ptr<TRendererImpl> m_impl;
    std::unique_ptr<TAssetManager> m_manager;
};

TEST_F(SurfaceTextures, ALoadOnTheLoaderThreadWaitsInMemoryForItsFirstUseOnTheMainThread)
{
    UseDevice();
    const str name = Png("pic.png", 2, 2, [](int x, int y) { return 0x80000000u | uint32_t(x + 2 * y); });
    std::shared_ptr<TTexture> texture = TTexture::Get(name);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->IsKindOf(TSurfaceTexture::GetClassId()));
    // Once the state is kLoaded, the decoded pixels are held in memory as a pending upload. No
    // CreateTexture call has reached the device, although a device layer is present.
    texture->LoadNow();
    ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(Data(texture).deviceTexture, nullptr);
    EXPECT_TRUE(Data(texture).HasPendingUpload());
    EXPECT_TRUE(gpu.Calls("CreateTexture").empty());

    // The device layer's first look at the texture makes and fills it.
    TTextureData* data = GetTextureData(texture);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->deviceTexture, nullptr);
    EXPECT_EQ(DevicePixels(texture),
              (std::vector<uint32_t>{0x80000000u, 0x80000001u, 0x80000002u, 0x80000003u}));
    EXPECT_FALSE(Data(texture).HasPendingUpload());
    EXPECT_TRUE(texture->HasAlpha());
    // A second Get finds the same object in the cache and does not make another texture.
    EXPECT_EQ(TTexture::Get(name), texture);
}

TEST_F(SurfaceTextures, StorageIsRoundedOnlyWhereTheDeviceNeedsIt)
{
    // The storage column is the expected allocation. With pow2 each side grows to the next power
    // of two, so 100 × 60 becomes 128 × 64; with square the shorter side then grows to the longer,
    // giving 128 × 128. A side that is already a power stays, as 256 does beside 257, which
    // becomes 512. A side of 1 becomes 2.
    struct Case
    {
        bool pow2, square;
        int width, height, kind;
        TPoint storage;
    };
    const Case cases[] = {
        {true, false, 100, 60, 0, TPoint(128, 64)},  {true, true, 100, 60, 0, TPoint(128, 128)},
        {false, true, 100, 60, 0, TPoint(100, 100)}, {false, false, 100, 60, 0, TPoint(100, 60)},
        {true, true, 100, 60, 3, TPoint(100, 60)}, // slow: exact, in memory only
        {true, false, 1, 1, 0, TPoint(2, 2)},        {true, false, 256, 257, 1, TPoint(256, 512)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " kind " << c.kind << " pow2 "
                                          << c.pow2 << " square " << c.square);
        UseDevice(c.pow2, c.square);
        std::shared_ptr<TTexture> texture = TTexture::Create(c.width, c.height, true, c.kind);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->GetTextureSize(), c.storage);
        EXPECT_EQ(texture->GetWidth(), c.width);
        float uv[4] = {};
        // Starts as true so that the later EXPECT_FALSE proves the call wrote it.
        bool rotated = true;
        // Coordinates need remapping only if the storage exceeds the image. For 100 × 60 in 128 ×
        // 64 the scales are 100 / 128 = 0.78125 and 60 / 64 = 0.9375.
        const bool smaller = c.storage != TPoint(c.width, c.height);
        EXPECT_EQ(texture->GetUVTransform(uv, &rotated), smaller);
        if (smaller) {
            EXPECT_FLOAT_EQ(uv[2], float(c.width) / float(c.storage.x));
            EXPECT_FLOAT_EQ(uv[3], float(c.height) / float(c.storage.y));
            EXPECT_FALSE(rotated);
        }
        if (c.kind == 3) {
            EXPECT_TRUE(texture->IsSlow());
            EXPECT_EQ(Data(texture).deviceTexture, nullptr);
        } else {
            ASSERT_NE(Data(texture).deviceTexture, nullptr);
            EXPECT_EQ(Data(texture).deviceTexture->Width(), c.storage.x);
        }
    }
}

TEST_F(SurfaceTextures, ASmallerImageRepeatsItsLastColumnAndRowOnceInItsStorage)
{
    // Both limits together turn 3 × 2 into 4 × 4 storage: one spare column and two spare rows.
    // Filtering at the image's right or bottom edge then meets a copy of the edge pixel and not a
    // transparent one. One copy is enough for that, so the last row stays zero.
    UseDevice(true, true);
    const str name = Png("small.png", 3, 2, [](int x, int y) { return 0xFF000000u | uint32_t(10 * y + x); });
    std::shared_ptr<TTexture> texture = TTexture::Get(name);
    ASSERT_TRUE(texture);
    texture->LoadNow();
    ASSERT_NE(GetTextureData(texture), nullptr);
    const uint32_t o = 0xFF000000u;
    EXPECT_EQ(DevicePixels(texture), (std::vector<uint32_t>{o | 0, o | 1, o | 2, o | 2,     // row 0
                                                            o | 10, o | 11, o | 12, o | 12, // row 1
                                                            o | 10, o | 11, o | 12, o | 12, // row 1 again
                                                            0, 0, 0, 0}));
}

TEST_F(SurfaceTextures, AlphaComesFromTheOptionsOrTheImage)
{
    const str rgba = Png("rgba.png", 2, 2, [](int, int) { return 0x40102030u; });
    const str rgb = RgbPng("rgb.png", 2, 2, 0x102030u);
    // The mask is an opaque grey whose level becomes the alpha: 0x7F over the colour 0x102030
    // reads back as 0x7F102030. The mask's own alpha of 0xFF plays no part in the result.
    const str mask = Png("mask.png", 2, 2, [](int, int) { return 0xFF7F7F7Fu; });
    struct Case
    {
        str name;
        bool alpha;
        uint32_t pixel;
    };
    const Case cases[] = {
        {rgba, true, 0x40102030u},
        {rgb, false, 0xFF102030u},
        {rgb + "?alpha", true, 0xFF102030u},
        // Without alpha the pixels read back opaque, whatever they hold.
        {rgba + "?noalpha", false, 0xFF102030u},
        {rgb + "?mask=" + mask, true, 0x7F102030u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.c_str());
        std::shared_ptr<TTexture> texture = LoadSurfaceTexture(c.name, true);
        // No device layer exists in this test, so Read sees the pixels as the loader left them in
        // memory.
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->HasAlpha(), c.alpha);
        EXPECT_EQ(Read(texture), std::vector<uint32_t>(4, c.pixel));
    }
}

TEST_F(SurfaceTextures, AColourImageWithAMaskLoadsOnFirstUseUnderItsMaskKey)
{
    const str image = RgbPng("door.png", 2, 1, 0x405060u);
    const str mask = Png("door_alpha.png", 2, 1, [](int x, int) { return x ? 0xFF202020u : 0xFFE0E0E0u; });
    std::shared_ptr<TTexture> texture = TTexture::GetWithMask(image, mask);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded);
    // The cache knows the texture under the combined name before anything has been decoded, so a
    // hit in FindLoaded does not mean that the pixels are loaded. Asking for the width is what
    // triggers the load.
    EXPECT_EQ(TTexture::FindLoaded(image + "?mask=" + mask), texture);
    EXPECT_EQ(texture->GetWidth(), 2);
    EXPECT_EQ(Read(texture), (std::vector<uint32_t>{0xE0405060u, 0x20405060u}));
    // A missing mask file yields no texture at all, not the colour image without its mask.
    EXPECT_FALSE(TTexture::GetWithMask(image, "user:none.png"));
}

TEST_F(SurfaceTextures, LocksFollowTheirModesAndAreHeldOnce)
{
    UseDevice();
    std::shared_ptr<TTexture> plain = TTexture::Create(4, 4, true, 0);
    std::shared_ptr<TTexture> target = TTexture::Create(4, 4, true, 1);
    std::shared_ptr<TTexture> dynamic = TTexture::Create(4, 4, true, 2);
    ASSERT_TRUE(plain && target && dynamic);
    void* bits = nullptr;
    int pitch = 0;
    struct Case
    {
        std::shared_ptr<TTexture> texture;
        int mode;
        bool locks;
    };
    // Modes outside 0 to 2 are refused. A render target can only be read, so modes 0 and 2 fail
    // for it, while plain and dynamic textures accept write-only locks.
    const Case cases[] = {
        {plain, 0, true},   {plain, 1, true},  {plain, 2, true},   {plain, 3, false},  {plain, -1, false},
        {target, 0, false}, {target, 1, true}, {target, 2, false}, {dynamic, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.texture == plain    ? "plain"
                                              : c.texture == target ? "target"
                                                                    : "dynamic")
                                          << " mode " << c.mode);
        EXPECT_EQ(c.texture->Lock(&bits, &pitch, c.mode), c.locks);
        if (c.locks) {
            EXPECT_EQ(pitch, 4);
            EXPECT_TRUE(c.texture->IsLocked());
            // A second lock is answered with false at once, even on the thread that holds the
            // first. It adds nothing to undo, so the single Unlock below releases the texture.
            EXPECT_FALSE(c.texture->Lock(&bits, &pitch, c.mode)) << "a second lock";
            c.texture->Unlock();
        }
        EXPECT_FALSE(c.texture->IsLocked());
    }

    // Writes reach the device; a write-only lock of a dynamic texture starts
    // from nothing.
    Fill(plain, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y); });
    // Index 5 in a texture four pixels wide is x = 1, y = 1, which Fill set to 1 * 16 + 1 = 0x11.
    EXPECT_EQ(DevicePixels(plain)[5], 0xFF000011u);
    Fill(dynamic, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(dynamic->Lock(&bits, &pitch, 2));
    EXPECT_EQ(static_cast<uint32_t*>(bits)[0], 0u);
    dynamic->Unlock();

    // The device is the main thread's: another thread cannot read a target.
    bool lockedElsewhere = true;
    std::thread([&] { lockedElsewhere = target->Lock(&bits, &pitch, 1); }).join();
    EXPECT_FALSE(lockedElsewhere);
}

TEST_F(SurfaceTextures, TexturesWithoutAlphaReadBackOpaque)
{
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "on the device" : "in memory");
        if (device)
            UseDevice();
        std::shared_ptr<TTexture> texture = TTexture::Create(2, 1, false, 0);
        ASSERT_TRUE(texture);
        // The stored alpha is 0, but a texture made without alpha reports 0xFF for each pixel it
        // hands out, wherever the pixels are kept.
        Fill(texture, [](int, int) { return 0x00123456u; });
        EXPECT_EQ(Read(texture), (std::vector<uint32_t>{0xFF123456u, 0xFF123456u}));
    }
}

TEST_F(SurfaceTextures, CopyToClampsToBothImagesAndSkipsEmptyRectangles)
{
    std::shared_ptr<TTexture> source = TTexture::Create(8, 4, true, 0);
    std::shared_ptr<TTexture> target = TTexture::Create(8, 8, true, 0);
    ASSERT_TRUE(source && target);
    // Each pixel encodes its source position, row in the high hex digit and column in the low one,
    // so a copied value tells where it came from.
    Fill(source, [](int x, int y) { return 0xFF000000u | uint32_t(y * 16 + x); });

    // x = -5: the source from its column 5 lands at the target's column 0.
    source->CopyTo(-5, 0, nullptr, target);
    std::vector<uint32_t> pixels = Read(target);
    EXPECT_EQ(pixels[0], 0xFF000005u);
    EXPECT_EQ(pixels[2 + 3 * 8], 0xFF000037u);
    EXPECT_EQ(pixels[3], 0u);
    EXPECT_EQ(pixels[4 * 8], 0u);

    target->Clear();
    // Three rectangles that leave nothing to copy: left beyond right, zero width, and one wholly
    // outside the source. The call at x = 100 misses the target instead. The cleared target has to
    // stay zero through all four.
    const TRect inverted(5, 1, 2, 3);
    const TRect empty(2, 2, 2, 4);
    const TRect beyond(-20, -20, -10, -10);
    for (const TRect* rect : {&inverted, &empty, &beyond})
        source->CopyTo(1, 1, rect, target);
    source->CopyTo(100, 0, nullptr, target);
    EXPECT_EQ(Read(target), std::vector<uint32_t>(64, 0u));

    // A region of an atlas page copies into its page.
    auto region = TProxyTexture::Create("region", TRect(4, 4, 8, 8), target, false);
    const TRect corner(0, 0, 2, 2);
    // The position counts from the page's origin, not the region's: source (0, 0) lands at page
    // (6, 6) and source (1, 1), which is 0x11, at page (7, 7). The region itself starts at (4, 4).
    source->CopyTo(6, 6, &corner, region);
    pixels = Read(target);
    EXPECT_EQ(pixels[6 * 8 + 6], 0xFF000000u);
    EXPECT_EQ(pixels[7 * 8 + 7], 0xFF000011u);
}

TEST_F(SurfaceTextures, ClearMakesEveryPixelTransparentBlack)
{
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "on the device" : "in memory");
        if (device)
            UseDevice();
        std::shared_ptr<TTexture> texture = TTexture::Create(3, 2, true, 0);
        Fill(texture, [](int, int) { return 0xFFFFFFFFu; });
        texture->Clear();
        EXPECT_EQ(Read(texture), std::vector<uint32_t>(6, 0u));
    }
}

TEST_F(SurfaceTextures, SaveWritesPngOrJpegAndRefusesOtherFiles)
{
    std::shared_ptr<TTexture> texture = TTexture::Create(2, 2, true, 0);
    Fill(texture, [](int x, int y) { return 0x80000000u | uint32_t(x * 0x40 + y * 0x4000); });
    EXPECT_FALSE(texture->Save("user:out.bmp", 1.0f));
    EXPECT_EQ(log.Count("TSurfaceTexture::Save only supports .jpg and .png files"), 1);

    ASSERT_TRUE(texture->Save("user:out.png", 0.0f));
    std::shared_ptr<TTexture> back = LoadSurfaceTexture("user:out.png", true);
    ASSERT_TRUE(back);
    // PNG is lossless, so the round trip must return each pixel exactly, alpha of 0x80 included,
    // even with a quality of 0. For the JPEG only success is checked, because its pixels may
    // differ.
    EXPECT_EQ(Read(back), Read(texture));
    EXPECT_TRUE(texture->Save("user:out.jpg", 0.9f));
    // Saving must not leave the texture locked, or later locks would be refused.
    EXPECT_FALSE(texture->IsLocked());
}

TEST_F(SurfaceTextures, BadFilesFailTheLoadAndStayFailed)
{
    Png("good.png", 4, 4, [](int, int) { return 0xFF000000u; });
    // Forty bytes keep the PNG signature and header chunk, 8 + 25 = 33 bytes, and cut the file off
    // inside the next chunk.
    Write("user/truncated.png", ReadAll("user:good.png").substr(0, 40));
    Write("user/corrupt.jpg", "\xFF\xD8\xFF\xE0 not really a JPEG");
    static const char kJp2Start[] = "\x00\x00\x00\x0CjP  \r\n\x87\n and nothing after";
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end. The subtraction drops the terminator.
    Write("user/corrupt.jp2", std::string(kJp2Start, sizeof kJp2Start - 1));
    Write("user/image.pvr", "PVR!");
    for (const char* name :
         {"user:truncated.png", "user:corrupt.jp2", "user:corrupt.jpg", "user:image.pvr"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<TTexture> texture = TTexture::Get(name);
        ASSERT_TRUE(texture);
        // The load Get queued has run, failed, and is run again now.
        ASSERT_TRUE(GetLoader()->WaitUntilIdle(60000));
        EXPECT_EQ(texture->GetLoadState(), TAsset::kFailed);
        texture->LoadNow();
        EXPECT_EQ(texture->GetLoadState(), TAsset::kFailed);
        EXPECT_EQ(TTexture::Get(name), texture) << "nothing stands in for it";
        EXPECT_FALSE(LoadSurfaceTexture(str(name) + "?mipmap", true));
        // The PNG and JPEG-2000 readers have nothing of their own to say.
        const std::string file = name;
        if (file.find(".png") != std::string::npos || file.find(".jp2") != std::string::npos) {
            EXPECT_EQ(log.Text(), "");
        }
    }
    EXPECT_FALSE(TTexture::Get("user:missing.png"));
    // Twice for the file itself, once for its mipmapped name.
    EXPECT_EQ(log.Count("PVR textures can not be loaded on devices other than iPhone."), 3);
}

TEST_F(SurfaceTextures, AfterADeviceLossFileTexturesLoadAgainAndTheOthersComeBack)
{
    UseDevice();
    const str name = Png("scene.png", 2, 1, [](int x, int) { return 0xFF00FF00u + uint32_t(x); });
    std::shared_ptr<TTexture> loaded = LoadSurfaceTexture(name, true);
    // Usage 4 keeps its contents through a device loss, whereas usage 0 comes back with its
    // storage made anew and zeroed. Filling both with non-zero colours makes the two outcomes
    // distinguishable.
    std::shared_ptr<TTexture> kept = TTexture::Create(2, 1, true, 4);
    std::shared_ptr<TTexture> plain = TTexture::Create(2, 1, true, 0);
    std::shared_ptr<TTexture> target = TTexture::Create(2, 1, true, 1);
    ASSERT_TRUE(loaded && kept && plain && target);
    // Makes the device texture for the file's pixels, so that there is one for ReleaseAll to drop.
    ASSERT_NE(GetTextureData(loaded), nullptr);
    Fill(kept, [](int, int) { return 0x11223344u; });
    Fill(plain, [](int, int) { return 0x55667788u; });

    m_manager->ReleaseAll();
    for (const auto& texture : {loaded, kept, plain, target})
        EXPECT_EQ(Data(texture).deviceTexture, nullptr);
    m_manager->RestoreAll();

    EXPECT_EQ(DevicePixels(kept), (std::vector<uint32_t>{0x11223344u, 0x11223344u}));
    EXPECT_EQ(DevicePixels(plain), (std::vector<uint32_t>{0u, 0u}));
    EXPECT_NE(Data(target).deviceTexture, nullptr);
    // Queued again from its file.
    loaded->LoadNow();
    // LoadNow brings back only the decoded pixels; this call makes the device texture again and
    // uploads them.
    ASSERT_NE(GetTextureData(loaded), nullptr);
    EXPECT_EQ(DevicePixels(loaded), (std::vector<uint32_t>{0xFF00FF00u, 0xFF00FF01u}));
}

TEST_F(SurfaceTextures, TheAssetManagerMakesSurfaceTexturesForImageNames)
{
    const str name = Png("button.png", 1, 1, [](int, int) { return 0xFFFFFFFFu; });
    // The name carries no extension, yet button.png is found. Afterwards the short name and the
    // full file name both lead to the one asset.
    std::shared_ptr<TAsset> asset = m_manager->LoadAsset("user:button", true, false);
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->IsKindOf(TSurfaceTexture::GetClassId()));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(TTexture::Get("user:button"), asset);
    EXPECT_EQ(TTexture::Get(name), asset);
}

TEST_F(SurfaceTextures, MipmappedTexturesAskTheDeviceForTheWholeChain)
{
    UseDevice();
    const str name = Png("tiles.png", 8, 8, [](int, int) { return 0xFF808080u; });
    for (bool mipmap : {false, true}) {
        std::shared_ptr<TTexture> texture = LoadSurfaceTexture(mipmap ? name + "?mipmap" : name, true);
        ASSERT_TRUE(texture);
        ASSERT_NE(GetTextureData(texture), nullptr);
        // A level count of 0 requests every level down to 1 × 1, here 8, 4, 2 and 1. Without the
        // option just the full-size level is requested.
        EXPECT_EQ(Data(texture).deviceTexture->Desc().levels, mipmap ? 0 : 1);
    }
}

TEST_F(SurfaceTextures, NoQueueTexturesAreNeitherCachedNorQueuedAndLoadOnFirstNeed)
{
    const str name = Png("sheet.png", 3, 1, [](int, int) { return 0xFF000000u; });
    std::shared_ptr<TTexture> texture = LoadSurfaceTexture(name + "?noqueue", false);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded);
    // Unlike a masked texture, this one cannot be found by name even while it is alive, so the
    // caller's pointer is the only way to reach it. GetWidth then has to load it to know the
    // answer.
    EXPECT_FALSE(TTexture::FindLoaded(name + "?noqueue"));
    EXPECT_EQ(texture->GetWidth(), 3);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded);
}

TEST_F(SurfaceTextures, CreatedTexturesLeaveTheCacheWithThem)
{
    std::shared_ptr<TTexture> texture = TTexture::Create(2, 2, false, 0);
    ASSERT_TRUE(texture);
    // The name is taken while the texture is alive, for use after the reset. The cache does not
    // keep the texture alive: dropping the last pointer is enough to make the name unknown.
    const str name = MakeTextureAssetName(texture.get());
    EXPECT_TRUE(std::string(name.c_str()).find(":tex:r") != std::string::npos);
    EXPECT_EQ(TTexture::FindLoaded(name), texture);
    texture.reset();
    EXPECT_FALSE(TTexture::FindLoaded(name));
    // A side of 0 or one above kMaxImageSide gives an empty pointer, not a clamped texture.
    EXPECT_FALSE(TTexture::Create(0, 4, true, 0));
    EXPECT_FALSE(TTexture::Create(4, kMaxImageSide + 1, true, 0));
}

TEST_F(SurfaceTextures, CompressedTexturesAreRefusedWithALineNamingBothFiles)
{
    // This test reads the real log file and not the fixture's capture, whose name the local string
    // below hides.
    SetLogPath(Game("log").c_str());
    EXPECT_FALSE(TDxTextureData::LoadCompressed("art/sky.pvr", "art/sky_alpha.pvr"));
    SetLogPath(nullptr);
    std::ifstream file(Game("log/logfile.txt"));
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        log.find("PVR textures can not be loaded on devices other than iPhone. Color = art/sky.pvr\tAlpha = "
                 "art/sky_alpha.pvr"),
        std::string::npos)
        << log;
}

} // namespace
} // namespace QL50
