#pragma once

// What the effects' tests share: the surface fixture (recording renderer,
// clock manager on a hand-moved timer, platform object), an asset manager
// holding a 16 x 16 star picture, pictures of any size on fake textures, and
// sets that delete their items when the test ends.
#include "game/effects/star_hint.h"

#include "game/surfaces/image.h"
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/effect_list.h"
#include "game/animation/zd_effect.h"

#include "core/assets/asset_manager.h"
#include "core/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zandor_interactive::test {

// A set that deletes its items when the test ends.
struct OwnedSet
{
    explicit OwnedSet(const char* name) : set(name) {}
    ~OwnedSet() { set.DeleteItems(); }
    VisualItemSet set;
};

class EffectsTest : public SurfaceTest
{
protected:
    static constexpr unsigned kFrameMs = 16;

    void SetUp() override
    {
        SurfaceTest::SetUp();
        m_assets = std::make_unique<QL50::TAssetManager>();
        m_frame->platform->GetData()->random.Seed(20261213u);
        StarHint::ReleaseSharedImages();
    }

    void TearDown() override
    {
        StarHint::ReleaseSharedImages();
        m_star.reset();
        m_assets.reset();
        SurfaceTest::TearDown();
    }

    // The star's picture, as the hint stars load it.
    void ProvideStarPicture(int size = 16)
    {
        // The cache holds what others keep; the test keeps the picture.
        m_star = std::make_shared<QL50::FakeTexture>("particles/star2.png", size, size);
        m_assets->RegisterAsset("particles/star2.png", m_star, false);
    }

    // A width x height picture made centred on the point, as pictures of
    // item tables are.
    static Image* Picture(int width, int height, float x, float y)
    {
        Image placed(std::make_shared<QL50::FakeTexture>("picture", width, height));
        placed.Move(QL50::TVec2(x, y));
        return new Image(placed);
    }

    // The set gets an item in slot 0 with such a picture.
    static VisualItem* AddPicture(VisualItemSet& set, int width, int height, float x, float y)
    {
        auto* item = new VisualItem(set.GetName());
        item->SetImage(Picture(width, height, x, y));
        item->SetIndex(0);
        set.AddItem(item);
        return item;
    }

    static void Frame(int frames = 1) { FakeNow() += kFrameMs * unsigned(frames); }

    // Frames of the effect on its own (started, then updated a frame at a
    // time) until its update reports the end; the time that took, in ms.
    static unsigned RunToEnd(ZdEffect& effect, unsigned limitMs = 20000)
    {
        unsigned elapsed = 0;
        do {
            Frame();
            elapsed += kFrameMs;
        } while (effect.Update() && elapsed < limitMs);
        return elapsed;
    }

    // The recorded 2D draws of one frame of the drawing.
    std::vector<QL50::FakeDevice::Draw> Drawn(const std::function<void()>& draw)
    {
        m_device->draws.clear();
        EXPECT_TRUE(m_renderer->BeginDraw());
        EXPECT_TRUE(m_renderer->Begin2d());
        draw();
        m_renderer->End2d();
        m_renderer->EndDraw(true);
        return m_device->draws;
    }

    std::unique_ptr<QL50::TAssetManager> m_assets;
    std::shared_ptr<QL50::TTexture> m_star;
};

// The colour of a recorded draw's first vertex, as floats.
inline QL50::TColor VertexColour(const QL50::FakeDevice::Draw& draw)
{
    const uint32_t argb = draw.Vertex2d(0).color;
    return QL50::TColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                        float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
}

} // namespace zandor_interactive::test
