/*
 * Checks animated textures from file to draw call. The fixture writes a small sheet and an XML
 * sequence, the tests load them by name, and the checks cover frames, timelines, options, masks,
 * drawing and the binary form. Tests that write files of their own call BuildFileIndex again
 * before they ask for them. For drawing, DrawnTexture objects are registered under the names of
 * the frames, so the parameters that reach a frame can be compared with the ones the caller
 * passed.
 */
#include "core/renderer/animated_texture.h"

#include "core/platform/format.h"
#include "core/platform/settings.h"
#include "core/renderer/atlas_test_support.h"

#include <gtest/gtest.h>

namespace QL50::atlas_test {
namespace {

// A frame texture that remembers how it was drawn.
class DrawnTexture : public TTexture
{
public:
    // There is no file behind this texture, so it counts as loaded from the start.
    explicit DrawnTexture(int size) : m_size(size) { SetLoadState(kLoaded); }
    int GetWidth() const override { return m_size; }
    int GetHeight() const override { return m_size; }
    str GetName() const override { return "drawn"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float[4], bool*) const override { return false; }
    bool Draw(const TDrawParams& params) override
    {
        // A copy is kept, so the test can look at the parameters after Draw has returned.
        last = params;
        ++draws;
        return true;
    }

    TDrawParams last;
    int draws = 0;

private:
    int m_size;
};

class AnimatedTexture : public AtlasFolder
{
protected:
    void SetUp() override
    {
        AtlasFolder::SetUp();
        Png("fx/sheet.png", 32, 16, 3);
        // The three frames cover the inheritance rules. The first gives its registration, the
        // second leaves it out and takes (4, 2) from the first, and the third has an empty
        // "xform", which stops it from taking the transform of the second.
        Write("assets/fx/walk.xml", R"(<seq name="walk"><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="8" h="8" regx="4" regy="2"/>
  <frame x="8" y="0" w="10" h="6" xform="2 0 0 3 5 7" alpha="0.5"/>
  <frame x="16" y="4" w="16" h="12" regx="-1" regy="-2" xform="" alpha="0.25"/>
</framelist>
<timeline name="idle" frametime="30"><keyframe frame="1" name="top"/><keyframe jumpto="top"/></timeline>
</seq>)");
        BuildFileIndex();
    }
};

TEST_F(AnimatedTexture, LoadsFramesAsProxiesOfTheSheet)
{
    auto walk = GetAnimatedTexture("fx/walk", true);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->GetLoadState(), TAsset::kLoaded);
    // Asking again under the same name must give the same object, not a second copy.
    EXPECT_EQ(GetAnimatedTexture("fx/walk", false), walk);
    EXPECT_EQ(TTexture::FindLoaded("fx/walk"), walk);
    EXPECT_TRUE(walk->IsKindOf(TAnimatedTexture::GetClassId()));
    EXPECT_TRUE(walk->IsKindOf(TTexture::GetClassId()));
    EXPECT_TRUE(walk->IsKindOf(TAsset::GetClassId()));
    EXPECT_STREQ(walk->GetClassName(), "TAnimatedTexture");
    EXPECT_EQ(AsAnimatedTexture(walk), walk);
    // The sheet is an ordinary texture, so the cast finds nothing.
    EXPECT_FALSE(AsAnimatedTexture(walk->GetSourceTexture()));

    ASSERT_EQ(walk->GetFrameCount(), 3);
    EXPECT_EQ(walk->GetRecord().directory, str("fx/"));
    EXPECT_EQ(walk->GetRecord().sequenceName, str("walk"));
    ASSERT_TRUE(walk->GetSourceTexture());
    EXPECT_EQ(walk->GetSourceTexture()->GetWidth(), 32);
    // A frame texture is a named asset such as "fx/walk[0]" and a proxy: it holds no image, only
    // its rectangle and the sheet as its page. The size of the animation follows the current
    // frame.
    for (int i = 0; i < 3; ++i) {
        walk->SetFrame(i);
        const auto frame = std::static_pointer_cast<TProxyTexture>(walk->GetCurrentFrameTexture());
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame, Region(Format("fx/walk[%d]", i))) << i;
        EXPECT_EQ(frame->GetSource(), walk->GetFrameRect(i)) << i;
        EXPECT_EQ(frame->GetPage(), walk->GetSourceTexture()) << i;
        EXPECT_FALSE(frame->IsRotated());
        EXPECT_EQ(walk->GetWidth(), frame->GetWidth());
        EXPECT_EQ(walk->GetHeight(), frame->GetHeight());
    }
    // The file gives x, y, width and height, the rectangle holds edges: 16 + 16 = 32 and 4 + 12 =
    // 16.
    EXPECT_EQ(walk->GetFrameRect(2), TRect(16, 4, 32, 16));
    // "regx" missing: the frame before's registration point.
    EXPECT_EQ(walk->GetFrameRegistration(1), TPoint(4, 2));
    EXPECT_EQ(walk->GetFrameOffset(2), TPoint(-1, -2));

    // Out of range.
    EXPECT_EQ(walk->GetFrameRect(3), TRect());
    EXPECT_EQ(walk->GetFrameRect(-1), TRect());
    EXPECT_EQ(walk->GetFrameRegistration(3), TPoint());
    // An index past the end or below -1 leaves the current frame alone, so 3 and -2 both keep
    // frame 1. Only -1 is taken as "show nothing", with zero size and a failed draw.
    walk->SetFrame(1);
    walk->SetFrame(3);
    EXPECT_EQ(walk->GetCurrentFrame(), 1);
    walk->SetFrame(-2);
    EXPECT_EQ(walk->GetCurrentFrame(), 1);
    walk->SetFrame(-1);
    EXPECT_EQ(walk->GetCurrentFrame(), -1);
    EXPECT_EQ(walk->GetWidth(), 0);
    EXPECT_FALSE(walk->GetCurrentFrameTexture());
    EXPECT_FALSE(walk->Draw(TDrawParams()));

    // The timelines belong to the texture.
    const auto idle = walk->GetTimeline("idle");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->GetOwner(), walk);
    // The second key jumps to "top", the name of the key at index 0, and loading has put that
    // index in front of the name.
    EXPECT_EQ(idle->GetKeyFrameList().Item(1).value, str("0;top"));
    // The default "main" timeline is made only for files without a timeline, and this one has
    // "idle".
    EXPECT_FALSE(walk->GetTimeline("main"));
}

TEST_F(AnimatedTexture, NamesThatFindNoAnimationGiveNothing)
{
    EXPECT_FALSE(GetAnimatedTexture("fx/none", false));
    // The animation itself exists here, so it is the mask naming no file that makes the request
    // fail.
    EXPECT_FALSE(GetAnimatedTexture("fx/walk?mask=fx/nomask.png", false));
    EXPECT_FALSE(FindAnimatedTexture("fx/sheet.png"));
    // The file part is lowered in case and gets its extension, while the options stay behind it.
    EXPECT_EQ(ResolveAnimationFileName("FX/Walk?norotate"), str("fx/walk.xml?norotate"));
    EXPECT_EQ(ResolveAnimationFileName("fx/walk.xml"), str("fx/walk.xml"));
    EXPECT_EQ(ResolveAnimationFileName("fx/none"), str());

    // Through the asset manager, by extension.
    const auto asset = manager->LoadAsset("fx/walk", true, true);
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->IsKindOf(TAnimatedTexture::GetClassId()));
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
}

TEST_F(AnimatedTexture, DrawPivotsOnRegistrationUnderTheFrameTransformAndAlpha)
{
    auto walk = GetAnimatedTexture("fx/walk?proxyload", false);
    ASSERT_TRUE(walk);
    walk->EnsureLoaded();
    ASSERT_EQ(walk->GetLoadState(), TAsset::kLoaded);
    // Without an atlas, a "proxyload" animation has no frames to draw.
    EXPECT_FALSE(walk->GetCurrentFrameTexture());
    EXPECT_FALSE(walk->Draw(TDrawParams()));

    std::vector<std::shared_ptr<DrawnTexture>> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(std::make_shared<DrawnTexture>(8));
        manager->RegisterAsset(Format("fx/walk[%d]", i), frames.back(), false);
    }
    walk->BindFrameTexturesByName();

    struct Case
    {
        const char* what;
        int frame;
        TDrawParams params;
        TVec2 origin;
        TMat3 transform;
        float alpha;
    };
    // Placed at (100, 50) with alpha 0.8; the expected values below build on these numbers.
    const TDrawParams placed(TVec2(100, 50), 0.8f, 1.0f, 0);
    TDrawParams ownOrigin = placed;
    // With this flag set the origin (3, 3) of the caller wins over the registration point (4, 2).
    ownOrigin.flags |= TDrawParams::kUseOrigin;
    ownOrigin.origin = TVec2(3, 3);
    // Alphas multiply: 0.8 * 0.5 = 0.4 and 0.8 * 0.25 = 0.2. In the second frame the offset (5, 7)
    // is added to the position, which gives (105, 57), and the scale 2 by 3 stays.
    const Case cases[] = {
        {"pivots on its registration", 0, placed, TVec2(4, 2), placed.transform, 0.8f},
        {"keeps the caller's origin", 0, ownOrigin, TVec2(3, 3), placed.transform, 0.8f},
        // The frame's transform acts first, then the caller's.
        {"frame transform and alpha", 1, placed, TVec2(4, 2), TMat3(2, 0, 0, 0, 3, 0, 105, 57, 1), 0.4f},
        // An empty "xform" reads no numbers: no transform.
        {"empty transform", 2, placed, TVec2(-1, -2), placed.transform, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        walk->SetFrame(c.frame);
        EXPECT_TRUE(walk->Draw(c.params));
        const TDrawParams& drawn = frames[size_t(c.frame)]->last;
        // The flag must reach the frame in both cases, or the origin passed with it would not
        // count.
        EXPECT_TRUE(drawn.flags & TDrawParams::kUseOrigin);
        EXPECT_EQ(drawn.origin, c.origin);
        EXPECT_EQ(drawn.transform, c.transform);
        EXPECT_FLOAT_EQ(drawn.alpha, c.alpha);
    }
    walk->SetFrame(-1);
    EXPECT_FALSE(walk->Draw(placed));
    walk->SetFrame(0);
    // Binding the animation means binding the texture of its current frame.
    EXPECT_EQ(walk->GetBindable(), frames[0].get());
}

TEST_F(AnimatedTexture, OptionsChooseImageAndRotation)
{
    // The width of 40 against 32 tells which sheet was chosen.
    Png("fx/other.png", 40, 20, 8);
    BuildFileIndex();
    auto plain = GetAnimatedTexture("fx/walk", true);
    auto turned = GetAnimatedTexture("fx/walk?norotate,image=other.png", true);
    ASSERT_TRUE(plain && turned);
    // Options are part of the identity, so the two names give two separate objects from one file.
    EXPECT_NE(plain, turned);
    EXPECT_FALSE(plain->IsNoRotate());
    EXPECT_TRUE(turned->IsNoRotate());
    ASSERT_TRUE(turned->GetSourceTexture());
    EXPECT_EQ(turned->GetSourceTexture()->GetWidth(), 40);
    EXPECT_EQ(plain->GetSourceTexture()->GetWidth(), 32);
}

TEST_F(AnimatedTexture, MaskedSheetIsLookedForBesideTheFileThenByItsOwnName)
{
    Png("fx/masked.png", 16, 16, 1);
    Png("fx/masked_a.png", 16, 16, 2);
    Png("loose.png", 16, 16, 3);
    Png("loose_a.png", 16, 16, 4);
    Write(
        "assets/fx/near.xml",
        R"(<s><img name="masked.png" mask="masked_a.png"/><framelist><frame w="16" h="16"/></framelist></s>)");
    Write(
        "assets/fx/far.xml",
        R"(<s><img name="loose.png" mask="loose_a.png"/><framelist><frame w="16" h="16"/></framelist></s>)");
    BuildFileIndex();

    // Both images lie in the folder of the animation file, so the sheet is found under "fx/".
    auto near = GetAnimatedTexture("fx/near", true);
    ASSERT_EQ(near->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(manager->FindAsset("fx/masked.png?alpha,noqueue?mask=fx/masked_a.png"),
              near->GetSourceTexture());
    EXPECT_TRUE(near->HasAlpha());

    // There is no "fx/loose.png", so the names are used as the file writes them.
    auto far = GetAnimatedTexture("fx/far", true);
    ASSERT_EQ(far->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(manager->FindAsset("loose.png?alpha,noqueue?mask=loose_a.png"), far->GetSourceTexture());

    Write("assets/fx/lost.xml",
          R"(<s><img name="gone.png"/><framelist><frame w="16" h="16"/></framelist></s>)");
    BuildFileIndex();
    // The XML itself reads well, so the object and its one frame exist; only the missing sheet
    // makes the load fail.
    auto lost = GetAnimatedTexture("fx/lost", true);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(lost->GetFrameCount(), 1);
    EXPECT_FALSE(lost->Draw(TDrawParams()));
}

TEST_F(AnimatedTexture, BinaryFilesAreReadOnlyWhereOldFormsAreRead)
{
    TAnmWriter anm(2);
    anm.Sheet(0, 0, 32, 16, "sheet.png", "");
    anm.Frames(2);
    anm.Frame(1, 1, 0, 0, 8, 8, 1.0f, {TAnimationFrame::kNoTransform}, "a", {});
    anm.Frame(2, 2, 8, 0, 8, 8, 0.5f, {TAnimationFrame::kNoTransform}, "b", {});
    Write("assets/fx/old.anm", anm.bytes);
    BuildFileIndex();

    // While the setting is off, the binary file is refused both by the direct call and by the
    // asset manager.
    EXPECT_FALSE(GetAnimatedTexture("fx/old", true));
    EXPECT_FALSE(manager->LoadAsset("fx/old", true, true));

    SetSetting("animreadoldscript", "1");
    // The calls above have already stored the answer "no", so the new setting would go unseen
    // without this.
    ForgetOldAnimationScriptSetting();
    auto old = GetAnimatedTexture("fx/old", true);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(old->GetFrameCount(), 2);
    EXPECT_EQ(old->GetFrameRegistration(1), TPoint(2, 2));
    // The reader makes this timeline itself when no script section follows the frames.
    EXPECT_TRUE(old->GetTimeline("main"));
    const auto viaManager = manager->LoadAsset("fx/old.anm", true, true);
    ASSERT_TRUE(viaManager);
    EXPECT_EQ(viaManager->GetLoadState(), TAsset::kLoaded);
}

} // namespace
} // namespace QL50::atlas_test
