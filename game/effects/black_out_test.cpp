// Fades to a colour and flashes over the clipping area.
#include "game/effects/black_out.h"

#include "game/effects/effects_test_support.h"

#include "game/core/sequencer.h"

#include "core/renderer/effect.h"
#include "core/renderer/effect_2d.h"

#include <gtest/gtest.h>

#include <memory>

namespace zandor_interactive {
namespace {

using QL50::TColor;
using QL50::TEffect;
using test::VertexColour;

class BlackOutTest : public test::EffectsTest
{
};

TEST_F(BlackOutTest, ABlackOutFadesInAlongItsTimelineAndIsNeverDrawnFullyOpaque)
{
    EffectList list;
    auto blackOut = CreateBlackOut(1000, "", TEffect::kBlendNormal, TColor(0.0f, 0.0f, 0.0f, 1.0f));
    list.AddEffect(blackOut);
    EXPECT_EQ(blackOut->GetOpacity(), 0.0f) << "transparent as it is added";
    // An opacity of 0 does not skip the drawing: there is still one draw, with a transparent
    // colour.
    auto drawn = Drawn([&] { list.Draw(); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(VertexColour(drawn[0]).a, 0.0f);

    // A frame counts as 16 ms, so 31 of them make 496 of the 1000 ms and an opacity near 0.5.
    for (int i = 0; i < 31; ++i) {
        Frame();
        list.Update();
    }
    EXPECT_NEAR(blackOut->GetOpacity(), 0.5f, 0.02f) << "half-way after 496 ms";

    float mostOpaque = 0.0f;
    int frames = 31;
    // Updating before drawing matters: the update that reaches the end empties the list, so the
    // full opacity is not drawn. With 16 ms frames the last draw comes at 992 ms, at about 0.99,
    // and the 63rd frame ends the effect at 1008 ms. The limit of 200 frames stops the loop if the
    // effect fails to end.
    while (!list.IsEmpty() && frames < 200) {
        Frame();
        ++frames;
        list.Update();
        for (const auto& draw : Drawn([&] { list.Draw(); }))
            mostOpaque = std::max(mostOpaque, VertexColour(draw).a);
    }
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_NEAR(frames * 16, 1000, 16) << "it ends with its timeline";
    EXPECT_LT(mostOpaque, 1.0f);
    EXPECT_GT(mostOpaque, 0.95f);
}

TEST_F(BlackOutTest, TheBlendModeChoosesTheColourDrawnAndIsPutBackAfterwards)
{
    // Normal and multiplicative blending must keep the given colour and take only the alpha from
    // the opacity, even where the given alpha is 0. Subtractive blending must drop the given
    // colour and carry 0.5 in every channel.
    struct Case
    {
        int mode;
        TColor given;
        TColor expected; // at opacity 0.5
    } const cases[] = {
        {TEffect::kBlendNormal, TColor(0.2f, 0.4f, 0.6f, 1.0f), TColor(0.2f, 0.4f, 0.6f, 0.5f)},
        {TEffect::kBlendSubtractive, TColor(0.2f, 0.4f, 0.6f, 1.0f), TColor(0.5f, 0.5f, 0.5f, 0.5f)},
        {TEffect::kBlendMultiplicative, TColor(1.0f, 0.0f, 0.0f, 0.0f), TColor(1.0f, 0.0f, 0.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto blackOut = CreateBlackOut(1000, "", c.mode, c.given);
        // The drawn opacity is the one stored by Update, so the timeline is moved to its middle
        // first and the effect updated after that.
        blackOut->Start();
        blackOut->GetSequencer()->Seek(0.5f);
        blackOut->Update();
        const auto drawn = Drawn([&] { blackOut->Draw(); });
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].blendMode, c.mode);
        EXPECT_EQ(drawn[0].texture, nullptr);
        const TColor colour = VertexColour(drawn[0]);
        EXPECT_NEAR(colour.r, c.expected.r, 0.01f);
        EXPECT_NEAR(colour.g, c.expected.g, 0.01f);
        EXPECT_NEAR(colour.b, c.expected.b, 0.01f);
        EXPECT_NEAR(colour.a, c.expected.a, 0.01f);
        EXPECT_EQ(m_renderer->GetDefault2dEffect()->GetBlendMode(), TEffect::kBlendNormal)
            << "pictures drawn next keep their own blending";
    }
}

TEST_F(BlackOutTest, AFlashAddsWhiteThatFadesOverItsDuration)
{
    EffectList list;
    auto flash = std::make_shared<FlashEffect>(200, "");
    list.AddEffect(flash);
    Frame();
    list.Update();
    auto drawn = Drawn([&] { list.Draw(); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].blendMode, TEffect::kBlendAdditiveAlpha);
    const TColor first = VertexColour(drawn[0]);
    // The flash fades through its alpha alone; the colour itself stays full white.
    EXPECT_EQ(first.r, 1.0f);
    EXPECT_EQ(first.g, 1.0f);
    EXPECT_EQ(first.b, 1.0f);
    // One frame is 16 of 200 ms, a progress of 0.08, which leaves an alpha of 0.92.
    EXPECT_GT(first.a, 0.9f) << "nearly opaque right after it starts";

    // Starts at 1 for the frame already taken above.
    int frames = 1;
    while (!list.IsEmpty() && frames < 100) {
        Frame();
        ++frames;
        list.Update();
    }
    // Twelve frames make 192 ms, still short of 200; the thirteenth reaches 208.
    EXPECT_EQ(frames, 13) << "gone once 200 ms of its timeline have passed";
    EXPECT_TRUE(Drawn([&] { list.Draw(); }).empty());
}

TEST_F(BlackOutTest, ADurationOfZeroEndsAtTheFirstUpdate)
{
    // Both constructors raise the 0 to 1 ms, so there is a timeline to draw from at first, and a
    // single 16 ms frame already passes its end.
    const std::shared_ptr<ZdEffect> effects[] = {
        CreateBlackOut(0, "", TEffect::kBlendNormal, TColor(0.0f, 0.0f, 0.0f, 1.0f)),
        std::make_shared<FlashEffect>(0, ""),
    };
    for (const auto& effect : effects) {
        // A list for each effect, so that being empty tells of that effect alone.
        EffectList list;
        list.AddEffect(effect);
        EXPECT_FALSE(Drawn([&] { list.Draw(); }).empty()) << "drawable before its first update";
        Frame();
        list.Update();
        EXPECT_TRUE(list.IsEmpty()) << effect->GetKind();
    }
}

} // namespace
} // namespace zandor_interactive
