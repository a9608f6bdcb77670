/*
 * Checks the null texture and the proxy texture without a drawing device. A small page class with
 * chosen sizes stands under the proxies, so expected UVs and source rectangles can be worked out
 * by hand. The proxy tests share a fixture that holds an asset manager and one page, and cover
 * measuring, lookup by name, the norotate option, draw mapping and the refusals.
 */
#include "core/renderer/proxy_texture.h"

#include "core/assets/asset_manager.h"
#include "core/renderer/null_texture.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

// A page of fixed image and storage sizes.
class PageTexture final : public TTexture
{
public:
    // Image and storage sizes are given apart, so a test can tell which of the two a proxy divided
    // by.
    PageTexture(int width, int height, TPoint storage) : m_width(width), m_height(height), m_storage(storage)
    {
    }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return "page"; }
    bool IsSlow() const override { return true; }
    bool IsRenderTarget() const override { return false; }
    bool HasAlpha() override { return true; }
    bool GetUVTransform(float[4], bool*) const override { return false; }
    TPoint GetTextureSize() const override { return m_storage; }

private:
    int m_width;
    int m_height;
    TPoint m_storage;
};

// The calls without an expectation are part of the test: they have to return without crashing on a
// texture that has no storage.
TEST(NullTexture, IsOneInertInstance)
{
    const std::shared_ptr<TTexture> texture = TNullTexture::GetInstance();
    EXPECT_EQ(texture, TNullTexture::GetInstance());
    EXPECT_STREQ(texture->GetClassName(), "TNullTexture");
    EXPECT_TRUE(texture->IsKindOf(TNullTexture::GetClassId()));
    EXPECT_TRUE(texture->IsKindOf(TTexture::GetClassId()));
    EXPECT_TRUE(texture->IsKindOf(TAsset::GetClassId()));
    EXPECT_FALSE(texture->IsKindOf(TProxyTexture::GetClassId()));

    void* bits = &bits;
    int pitch = 7;
    EXPECT_FALSE(texture->Lock(&bits, &pitch, 0));
    texture->Unlock();
    texture->Clear();
    // The texture is its own copy partner here, with a null third argument as well.
    texture->CopyTo(0, 0, nullptr, texture);
    EXPECT_FALSE(texture->Save("user:null.png", 1.0f));
    EXPECT_EQ(texture->GetWidth(), 0);
    EXPECT_EQ(texture->GetHeight(), 0);
    EXPECT_TRUE(texture->GetName().IsEmpty());
    EXPECT_FALSE(texture->HasAlpha());
    EXPECT_TRUE(texture->IsNoRotate());
    float uv[4] = {};
    EXPECT_FALSE(texture->GetUVTransform(uv, nullptr));
    // GetInstance never sets a load state, so the placeholder does not count as loaded.
    EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded);
}

class ProxyTexture : public ::testing::Test
{
protected:
    TAssetManager m_assets;
    // The storage is larger than the image, so dividing by the image size would give 64 / 500 =
    // 0.128 where the tests expect 64 / 512 = 0.125.
    std::shared_ptr<TTexture> m_page = std::make_shared<PageTexture>(500, 400, TPoint(512, 512));
};

TEST_F(ProxyTexture, MeasuresItsRectangleUprightAndMapsIntoThePage)
{
    auto upright = TProxyTexture::Create("images/a.png", TRect(64, 128, 192, 384), m_page, false);
    auto turned = TProxyTexture::Create("images/b.png", TRect(10, 20, 60, 120), m_page, true);
    ASSERT_TRUE(upright && turned);
    EXPECT_EQ(upright->GetWidth(), 128);
    EXPECT_EQ(upright->GetHeight(), 256);
    // The stored rectangle is 50 wide and 100 high; the turned proxy reports the sides exchanged.
    EXPECT_EQ(turned->GetWidth(), 100);
    EXPECT_EQ(turned->GetHeight(), 50);

    float uv[4] = {};
    // Starts as true, so the false expected below proves that the call wrote it.
    bool rotated = true;
    ASSERT_TRUE(upright->GetUVTransform(uv, &rotated));
    EXPECT_FALSE(rotated);
    EXPECT_FLOAT_EQ(uv[0], 0.125f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    // Extents, not corners: 128 / 512 and 256 / 512.
    EXPECT_FLOAT_EQ(uv[2], 0.25f);
    EXPECT_FLOAT_EQ(uv[3], 0.5f);
    ASSERT_TRUE(turned->GetUVTransform(uv, &rotated));
    EXPECT_TRUE(rotated);

    EXPECT_EQ(upright->GetAtlasPage(), m_page);
    // The page's 512 by 512 storage must not show through as the proxy's own.
    EXPECT_EQ(upright->GetTextureSize(), TPoint());
    EXPECT_TRUE(upright->IsSlow());
    EXPECT_TRUE(upright->HasAlpha());
    EXPECT_EQ(upright->GetLoadState(), TAsset::kLoaded);
}

TEST_F(ProxyTexture, IsFoundByItsNameAndAliases)
{
    auto proxy = TProxyTexture::Create("images/a.png?alpha", TRect(0, 0, 8, 8), m_page, false);
    EXPECT_EQ(TTexture::FindLoaded("images/a.png?alpha"), proxy);
    // The alias drops both the extension and the options, while GetName keeps the full text.
    EXPECT_EQ(TTexture::FindLoaded("images/a"), proxy);
    EXPECT_EQ(proxy->GetName(), str("images/a.png?alpha"));
}

TEST_F(ProxyTexture, WithoutAPageNothingIsMadeOrRegistered)
{
    // The lookup afterwards shows that Create gave up before registering the name.
    EXPECT_EQ(TProxyTexture::Create("images/none.png", TRect(0, 0, 8, 8), nullptr, false), nullptr);
    EXPECT_EQ(TTexture::FindLoaded("images/none.png"), nullptr);
}

TEST_F(ProxyTexture, NoRotateCountsOnlyAsAnOption)
{
    // The last case has a '?', but the word stands before it, so a plain search of the whole name
    // would fail here.
    const std::pair<const char*, bool> cases[] = {{"a.png?alpha,norotate", true},
                                                  {"a.png", false},
                                                  {"norotate/a.png", false},
                                                  {"norotate/a.png?x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TProxyTexture::Create(c.first, TRect(0, 0, 4, 4), m_page, false)->IsNoRotate(), c.second)
            << c.first;
}

TEST_F(ProxyTexture, DrawsItsOwnRectangleOfThePage)
{
    auto proxy = TProxyTexture::Create("a.png", TRect(100, 200, 150, 260), m_page, false);
    // The extra bit stands for flags MapDraw does not know; it has to come through unchanged.
    uint32_t flags = TProxyTexture::kDrawSourceRect | 1u;
    TRect source(0, 0, 5, 5);
    proxy->MapDraw(&flags, &source);
    EXPECT_EQ(source, TRect(100, 200, 105, 205));
    EXPECT_EQ(flags, TProxyTexture::kDrawSourceRect | 1u);

    // Without kDrawSourceRect the old contents of source are ignored and replaced by the proxy's
    // whole rectangle.
    flags = 0;
    proxy->MapDraw(&flags, &source);
    EXPECT_EQ(source, TRect(100, 200, 150, 260));
    EXPECT_EQ(flags, TProxyTexture::kDrawSourceRect);

    auto turned = TProxyTexture::Create("b.png", TRect(100, 200, 150, 260), m_page, true);
    flags = TProxyTexture::kDrawSourceRect;
    source = TRect(1, 2, 3, 4);
    turned->MapDraw(&flags, &source);
    // The axes are exchanged first, giving (2, 1, 4, 3), and the page corner (100, 200) is added
    // after.
    EXPECT_EQ(source, TRect(102, 201, 104, 203));
    EXPECT_EQ(flags, TProxyTexture::kDrawSourceRect | TProxyTexture::kDrawRotated);
}

TEST_F(ProxyTexture, HasNoPixelsOfItsOwn)
{
    auto proxy = TProxyTexture::Create("a.png", TRect(0, 0, 4, 4), m_page, false);
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(proxy->Lock(&bits, &pitch, 1));
    EXPECT_FALSE(proxy->Save("user:proxy.png", 1.0f));
}

TEST_F(ProxyTexture, APageWithoutStorageIsMeasuredByItsImage)
{
    // With an empty storage size the divisor is the 200 by 100 image: 50 / 200 = 0.25 and 50 / 100
    // = 0.5.
    auto page = std::make_shared<PageTexture>(200, 100, TPoint());
    auto proxy = TProxyTexture::Create("a.png", TRect(50, 50, 100, 100), page, false);
    float uv[4] = {};
    ASSERT_TRUE(proxy->GetUVTransform(uv, nullptr));
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    EXPECT_FLOAT_EQ(uv[2], 0.25f);
    EXPECT_FLOAT_EQ(uv[3], 0.5f);
}

} // namespace
} // namespace QL50
