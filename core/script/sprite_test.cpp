/*
 * Exercises sprite trees and draw parameters through a recording TTextureDrawing, so that no
 * renderer is needed. The fixture installs the recorder, a test builds a small tree of named
 * textures, and DrawTree then leaves one entry per drawn texture in the order of drawing. Order,
 * depth, visibility and combined parameters are read from those entries. Bounds and hit tests draw
 * nothing: they use the quads computed from the textures' sizes. The last two tests need no
 * fixture, since they work on TDrawParams and ComputeDrawQuad alone.
 */
#include "core/script/sprite.h"

#include "core/platform/format.h"
#include "core/platform/settings.h"
#include "core/renderer/texture.h"
#include "core/script/texture_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;

namespace {

// Has no pixels, just a size for the quads and a name by which the recorder tells one draw from
// another.
class FakeTexture : public TTexture
{
public:
    FakeTexture(const char* name, int width, int height) : m_name(name), m_width(width), m_height(height) {}
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    str GetName() const override { return m_name; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }

private:
    str m_name;
    int m_width;
    int m_height;
};

// Records every draw with the parameters that reach the texture.
class RecordingDrawing : public TTextureDrawing
{
public:
    // The type shares its name with the method below, which hides it, so later uses have to say
    // "struct Draw".
    struct Draw
    {
        std::string texture;
        float alpha;
        uint32_t flags;
        int blendMode;
        TVec2 translation;
    };

    bool Draw(TTexture& texture, const TDrawParams& params) override
    {
        // Values are copied because DrawTree's combined parameters live on its stack and are gone
        // once the draw returns. The initialisers follow the order of the fields.
        draws.push_back({texture.GetName().c_str(), params.alpha, params.flags, params.blendMode,
                         params.GetTranslation()});
        return true;
    }
    // Without a render target, a hit test with a threshold of 0 or more fails before drawing. The
    // tests here pass -1, which settles the answer on bounds alone.
    std::shared_ptr<TTexture> CreateRenderTarget(int, int) override { return nullptr; }
    bool ReadAlpha(TTexture&, int, int, uint8_t*) override { return false; }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const struct Draw& d : draws) {
            names.push_back(d.texture);
        }
        return names;
    }

    std::vector<struct Draw> draws;
};

std::shared_ptr<TTexture> Texture(const char* name, int width = 10, int height = 10)
{
    return std::make_shared<FakeTexture>(name, width, height);
}

// The installed pointer is not owned, so TearDown removes it before the recorder is destroyed with
// the fixture.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override { SetTextureDrawing(&drawing); }
    void TearDown() override { SetTextureDrawing(nullptr); }

    // The parent's list shares ownership, so a test may ignore the result and the child still
    // lives. Nothing is sorted here; a test that depends on order calls SortChildren itself.
    std::shared_ptr<TSprite> Child(const std::shared_ptr<TSprite>& parent, int order, const char* name)
    {
        std::shared_ptr<TSprite> child = TSprite::Create(order, Texture(name));
        parent->AddChild(child);
        return child;
    }

    RecordingDrawing drawing;
    // Neutral parent parameters: no offset, alpha 1, scale 1 and no flags, so a root sprite's own
    // parameters come through unchanged.
    const TDrawParams origin{TVec2(0, 0), 1.0f, 1.0f, 0};
};

// Children go in as 3, -1, 0, -2 and are sorted to -2, -1, 0, 3. The walk draws up to the first
// order that is not negative, then the parent, then the rest, so order 0 counts as in front.
TEST_F(SpriteTest, ChildrenDrawBehindOrInFrontOfTheirParentByOrder)
{
    auto parent = TSprite::Create(0, Texture("parent"));
    Child(parent, 3, "c3");
    Child(parent, -1, "c-1");
    Child(parent, 0, "c0");
    Child(parent, -2, "c-2");
    parent->SortChildren();
    parent->DrawTree(origin, TSprite::kAllLevels);
    EXPECT_EQ(drawing.Names(), (std::vector<std::string>{"c-2", "c-1", "parent", "c0", "c3"}));
}

// At depth 1 the child is reached with depth 0 and draws itself alone, which leaves the grandchild
// out.
TEST_F(SpriteTest, DepthLimitsTheLevelsDrawn)
{
    auto parent = TSprite::Create(0, Texture("parent"));
    auto child = Child(parent, 1, "child");
    Child(child, 1, "grandchild");
    parent->DrawTree(origin, 0);
    EXPECT_EQ(drawing.Names(), (std::vector<std::string>{"parent"}));
    drawing.draws.clear();
    parent->DrawTree(origin, 1);
    EXPECT_EQ(drawing.Names(), (std::vector<std::string>{"parent", "child"}));
}

// The walk for children behind the parent stops at the first order that is not negative. Here that
// is the first child, so the -1 after it is drawn with the front group, in list order.
TEST_F(SpriteTest, AnUnsortedNegativeChildAfterAPositiveOneDrawsInFront)
{
    auto parent = TSprite::Create(0, Texture("parent"));
    Child(parent, 1, "one");
    Child(parent, -1, "minus");
    parent->DrawTree(origin, TSprite::kAllLevels);
    EXPECT_EQ(drawing.Names(), (std::vector<std::string>{"parent", "one", "minus"}));
}

TEST_F(SpriteTest, HiddenSpritesDrawNothingOfTheirTree)
{
    auto parent = TSprite::Create(0, Texture("parent"));
    auto hidden = Child(parent, 0, "hidden");
    Child(hidden, 0, "under");
    hidden->SetVisible(false);
    parent->DrawTree(origin, TSprite::kAllLevels);
    EXPECT_EQ(drawing.Names(), (std::vector<std::string>{"parent"}));
}

// Alphas multiply (0.5 * 0.5 = 0.25), offsets add (100 + 10, 50 + 20), and two mirrors cancel out.
// A child without a blend mode takes its parent's 2, while one with its own keeps 4. Entry 0 is
// the parent, so the children are entries 1 and 2.
TEST_F(SpriteTest, ParametersCombineDownTheTree)
{
    auto parent = TSprite::Create(0, Texture("parent"));
    parent->GetParams().alpha = 0.5f;
    parent->GetParams().flags = TDrawParams::kMirrorX;
    parent->GetParams().blendMode = 2;
    parent->GetParams().SetTranslation(TVec2(100, 50));
    auto inherits = Child(parent, 0, "inherits");
    inherits->GetParams().alpha = 0.5f;
    inherits->GetParams().flags = TDrawParams::kMirrorX | TDrawParams::kUseOrigin;
    inherits->GetParams().SetTranslation(TVec2(10, 20));
    auto own = Child(parent, 0, "own");
    own->GetParams().blendMode = 4;

    parent->DrawTree(origin, TSprite::kAllLevels);
    ASSERT_EQ(drawing.draws.size(), 3u);
    const auto& a = drawing.draws[1];
    EXPECT_FLOAT_EQ(a.alpha, 0.25f);
    EXPECT_EQ(a.flags, TDrawParams::kUseOrigin); // mirrored under a mirrored parent: unmirrored
    EXPECT_EQ(a.blendMode, 2);
    EXPECT_FLOAT_EQ(a.translation.x, 110.0f);
    EXPECT_FLOAT_EQ(a.translation.y, 70.0f);
    EXPECT_EQ(drawing.draws[2].blendMode, 4);
    EXPECT_EQ(drawing.draws[2].flags, TDrawParams::kMirrorX);
}

// The parent spans 90..110 by 95..105. The child, placed by its corner at (130, 100), spans
// 130..140 by 100..110, which stretches the union to 140 and 110. Depth 0 leaves the child out
// again.
TEST_F(SpriteTest, BoundsCoverTheDrawnQuadsOfTheTree)
{
    auto parent = TSprite::Create(0, Texture("parent", 20, 10)); // centred: -10..10, -5..5
    parent->GetParams().SetTranslation(TVec2(100, 100));
    auto child = Child(parent, 0, "child");
    child->GetParams().flags = TDrawParams::kUseOrigin;
    child->GetParams().SetTranslation(TVec2(30, 0)); // 30..40, 0..10 under the parent
    child->SetVisible(false);                        // bounds ignore visibility
    TRect bounds;
    parent->GetBounds(bounds, origin, TSprite::kAllLevels);
    EXPECT_EQ(bounds, TRect(90, 95, 140, 110));
    parent->GetBounds(bounds, origin, 0);
    EXPECT_EQ(bounds, TRect(90, 95, 110, 105));
}

// The rectangle is inside out, its left beyond its right, so no point can lie in it. The threshold
// of -1 shows that the miss comes from the bounds and not from a pixel.
TEST_F(SpriteTest, ASpriteWithNothingToDrawHasEmptyBoundsAndIsNeverHit)
{
    auto empty = TSprite::Create(0);
    TRect bounds;
    EXPECT_EQ(empty->GetBounds(bounds, origin, TSprite::kAllLevels),
              TRect(10000000, 10000000, -10000000, -10000000));
    EXPECT_FALSE(empty->HitTest(TPoint(0, 0), origin, -1, TSprite::kAllLevels));
}

// A box 10 wide at 0 is hit at 0 to 9 and missed at 10, so adjoining boxes do not both claim the
// shared edge. Hiding it makes HitTest fail at once, although GetBounds ignores visibility.
TEST_F(SpriteTest, TheBoundsTestExcludesTheRightAndBottomEdges)
{
    auto sprite = TSprite::Create(0, Texture("box", 10, 10));
    sprite->GetParams().flags = TDrawParams::kUseOrigin;
    EXPECT_TRUE(sprite->HitTest(TPoint(0, 0), origin, -1, 0));
    EXPECT_TRUE(sprite->HitTest(TPoint(9, 9), origin, -1, 0));
    EXPECT_FALSE(sprite->HitTest(TPoint(10, 5), origin, -1, 0));
    EXPECT_FALSE(sprite->HitTest(TPoint(5, 10), origin, -1, 0));
    sprite->SetVisible(false);
    EXPECT_FALSE(sprite->HitTest(TPoint(5, 5), origin, -1, 0));
}

TEST_F(SpriteTest, RemovingChildren)
{
    auto parent = TSprite::Create(0);
    auto child = Child(parent, 0, "child");
    auto stranger = TSprite::Create(0);
    EXPECT_FALSE(parent->RemoveChild(stranger));
    EXPECT_TRUE(parent->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(parent->GetChildren().IsEmpty());
    auto other = Child(parent, 0, "other");
    // The parent link is a plain pointer, so it would dangle here if the destructor did not clear
    // it.
    parent.reset(); // a destroyed parent orphans the children held elsewhere
    EXPECT_EQ(other->GetParent(), nullptr);
}

// Compared with the count at the start, so sprites alive elsewhere do not matter. The inner scope
// destroys both sprites, which checks that the destructor publishes too.
TEST_F(SpriteTest, TheSpriteCountIsPublished)
{
    const int before = TSprite::GetCount();
    {
        auto a = TSprite::Create(0);
        auto b = TSprite::Create(0);
        EXPECT_EQ(GetSetting("current_sprite_count"), Format("%d", before + 2));
    }
    EXPECT_EQ(GetSetting("current_sprite_count"), Format("%d", before));
}

// The scale of 2 lands on the diagonal, and the offset stays at (5, 7) rather than becoming (10,
// 14).
TEST(DrawParamsTest, TheConstructorScalesThenPlaces)
{
    const TDrawParams params(TVec2(5, 7), 0.5f, 2.0f, TDrawParams::kUseOrigin);
    EXPECT_FLOAT_EQ(params.transform.row[0].x, 2.0f);
    EXPECT_FLOAT_EQ(params.transform.row[1].y, 2.0f);
    EXPECT_FLOAT_EQ(params.transform.row[2].x, 5.0f);
    EXPECT_FLOAT_EQ(params.transform.row[2].y, 7.0f);
    EXPECT_FLOAT_EQ(params.alpha, 0.5f);
    EXPECT_EQ(params.blendMode, TDrawParams::kInheritBlend);
    EXPECT_EQ(params.colour, TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(DrawParamsTest, QuadsMirrorAboutTheOriginOrInPlace)
{
    TDrawParams centred(TVec2(0, 0), 1.0f, 1.0f, TDrawParams::kMirrorX);
    TDrawParams inPlace = centred;
    inPlace.flags |= TDrawParams::kMirrorInPlace;
    TVec2 a[4];
    TVec2 b[4];
    ComputeDrawQuad(centred, 10, 4, false, a);
    ComputeDrawQuad(inPlace, 10, 4, false, b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(a[i].x == b[i].x || a[i].x == -b[i].x); // a centred image covers the same area
    }
    TDrawParams origin(TVec2(0, 0), 1.0f, 1.0f, TDrawParams::kMirrorX | TDrawParams::kUseOrigin);
    // The unmirrored image would span 0..10 from its placement point. Mirrored about that point it
    // spans -10..0; mirrored in place it stays on 0..10. Taking the smaller of the two corners
    // gives the left edge whichever way round they come.
    ComputeDrawQuad(origin, 10, 4, false, a);
    EXPECT_FLOAT_EQ(std::min(a[0].x, a[1].x), -10.0f); // about the placement point
    origin.flags |= TDrawParams::kMirrorInPlace;
    ComputeDrawQuad(origin, 10, 4, false, a);
    EXPECT_FLOAT_EQ(std::min(a[0].x, a[1].x), 0.0f); // within its own rectangle
}

} // namespace
