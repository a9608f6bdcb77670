#pragma once

// A game folder with an asset manager, image and animation fixtures, and
// helpers that read atlas pages back, for the atlas and animation tests.

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/platform/file_test_support.h"
#include "core/renderer/animated_texture.h"
#include "core/renderer/animation_test_support.h"
#include "core/renderer/image_decoder.h"
#include "core/renderer/proxy_texture.h"
#include "core/renderer/surface_texture.h"
#include "core/renderer/texture_atlas.h"
#include "core/renderer/texture_atlas_data.h"

#include "host/os/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QL50::atlas_test {

// A colour that tells where in which image a pixel came from.
inline uint32_t Pixel(int image, int x, int y)
{
    return 0xFF000000u | uint32_t(image & 0xFF) << 16 | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF);
}

inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        host::os::SleepMs(1);
    }
    return true;
}

class AtlasFolder : public testing::FileLayerTest
{
protected:
    void SetUp() override
    {
        testing::FileLayerTest::SetUp();
        ForgetOldAnimationScriptSetting();
        for (const char* folder : {"assets", "assets/img", "assets/fx"})
            ASSERT_TRUE(host::os::CreateFolder(Game(folder)));
        manager = std::make_unique<TAssetManager>();
        InstallTextureFactory(*manager);
        InstallAnimatedTextureFactory(*manager);
    }
    void TearDown() override
    {
        TTextureAtlasData::SetPageFactory(nullptr);
        manager.reset();
        ForgetOldAnimationScriptSetting();
        testing::FileLayerTest::TearDown();
    }

    // A w × h PNG under assets/ whose pixel (x, y) is Pixel(image, x, y).
    void Png(const std::string& relative, int w, int h, int image)
    {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = Pixel(image, x, y);
        const std::string path = Game("assets/" + relative);
        Write("assets/" + relative, "");
        ASSERT_TRUE(SavePngImage(("::" + path).c_str(), 0, w, h, w * 4, pixels.data()));
    }

    // Builds and waits for the end of the build; true when it succeeded.
    bool BuildAndWait(const std::shared_ptr<TTextureAtlas>& atlas)
    {
        atlas->Build(false);
        EXPECT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != TAsset::kNotLoaded; }));
        manager->ReleaseFinishedLoads();
        return atlas->GetLoadState() == TAsset::kLoaded;
    }

    std::unique_ptr<TAssetManager> manager;
};

// The pixels of a page, read through its lock.
struct PagePixels
{
    explicit PagePixels(const std::shared_ptr<TTexture>& page)
    {
        width = page->GetWidth();
        height = page->GetHeight();
        void* bits = nullptr;
        int pitch = 0;
        if (!page->Lock(&bits, &pitch, 1))
            return;
        pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] =
                    static_cast<const uint32_t*>(bits)[size_t(y) * size_t(pitch) + size_t(x)];
        page->Unlock();
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The pixel (x, y) of a region as its image stands upright: a turned
// region's top row is its page rectangle's left column, read upwards.
inline uint32_t RegionPixel(const PagePixels& page, const TProxyTexture& region, int x, int y)
{
    const TRect& source = region.GetSource();
    if (!region.IsRotated())
        return page.At(source.left + x, source.top + y);
    return page.At(source.left + y, source.top + region.GetWidth() - 1 - x);
}

inline std::shared_ptr<TProxyTexture> Region(const str& name)
{
    std::shared_ptr<TTexture> texture = TTexture::FindLoaded(name);
    if (!texture || !texture->IsKindOf(TProxyTexture::GetClassId()))
        return nullptr;
    return std::static_pointer_cast<TProxyTexture>(texture);
}

} // namespace QL50::atlas_test
