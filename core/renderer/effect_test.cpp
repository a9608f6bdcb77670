/*
 * Exercises the effect classes directly: defaults, change tracking, type queries and cloning on
 * bare objects, then Apply against a fake device whose pending state records what was sent. The
 * last test draws through the renderer to see the inking pass. Many checks depend on the changed
 * flag, which setters raise and TakeChanged clears, so tests drain it before the step they
 * measure.
 */
#include "core/renderer/effect.h"

#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/inking_effect.h"
#include "core/renderer/renderer_test_support.h"
#include "core/renderer/toon_shading_effect.h"

namespace QL50 {
namespace {

TEST(EffectTest, NewEffectsHaveTheirDefaults)
{
    T2dEffect e2d;
    EXPECT_EQ(e2d.GetBlendMode(), TEffect::kBlendNormal);
    EXPECT_EQ(e2d.GetCullMode(), TEffect::kCullNone);
    EXPECT_FALSE(e2d.GetDepthTest());
    EXPECT_FALSE(e2d.GetDepthWrite());
    EXPECT_TRUE(e2d.GetColorWrite());
    EXPECT_TRUE(e2d.GetAlphaWrite());
    EXPECT_EQ(e2d.GetAlphaTest(), 1);
    EXPECT_EQ(e2d.GetTextureFilter(), TBasicEffect::kFilterLinear);
    EXPECT_EQ(e2d.GetTextureAddressU(), TBasicEffect::kAddressClamp);
    EXPECT_EQ(e2d.GetTextureAddressV(), TBasicEffect::kAddressClamp);

    // Unlike the 2D effect above, a 3D one starts with depth test and depth write on, culls
    // counter-clockwise faces and wraps its texture.
    T3dEffect e3d;
    EXPECT_EQ(e3d.GetCullMode(), TEffect::kCullCounterClockwise);
    EXPECT_TRUE(e3d.GetDepthTest());
    EXPECT_TRUE(e3d.GetDepthWrite());
    EXPECT_EQ(e3d.GetTextureAddressU(), TBasicEffect::kAddressWrap);
    EXPECT_EQ(e3d.GetTextureAddressV(), TBasicEffect::kAddressWrap);
    EXPECT_EQ(e3d.GetShadeMode(), T3dEffect::kShadeSmooth);
    EXPECT_FALSE(e3d.GetLight(0).enabled);

    TToonShadingEffect toon;
    EXPECT_EQ(toon.GetCullMode(), TEffect::kCullCounterClockwise);
    EXPECT_TRUE(toon.GetDepthWrite());

    TInkingEffect ink;
    EXPECT_EQ(ink.GetInkColor(), TColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ink.GetInkWidth(), 3.0f);
    EXPECT_EQ(ink.GetTextureAddressU(), TBasicEffect::kAddressWrap);
}

TEST(EffectTest, The2dBlendModeSetsTheAlphaTest)
{
    // Indexed by blend mode: modes 1 and 5 switch the alpha test value to 0, the others set it to
    // 1.
    const uint8_t alphaTest[7] = {1, 0, 1, 1, 1, 0, 1};
    for (int mode = 0; mode <= 6; ++mode) {
        T2dEffect effect;
        // Starts from some other mode so that the call under test is a real change: mode 1 starts
        // from 0, all others from 1.
        effect.SetBlendMode(mode == 1 ? 0 : 1);
        // Drains the flag raised by construction and the first setter, so the next answer speaks
        // for one call only.
        effect.TakeChanged();
        effect.SetBlendMode(mode);
        EXPECT_EQ(effect.GetAlphaTest(), alphaTest[mode]) << mode;
        EXPECT_TRUE(effect.TakeChanged()) << mode;
        // Setting the same mode again must not raise the flag.
        effect.SetBlendMode(mode);
        EXPECT_FALSE(effect.TakeChanged()) << mode;
    }
}

TEST(EffectTest, TakeChangedClearsTheFlagAndAsksTheChain)
{
    auto first = std::make_shared<TEffect>();
    auto second = std::make_shared<TEffect>();
    first->SetNext(second);
    // Loops until the chain reports nothing, without assuming that a single call clears the flags
    // of both links.
    while (first->TakeChanged()) {
    }
    EXPECT_FALSE(second->HasChangedFlag());

    second->SetDepthTest(true);
    // The change was made on the second link, yet asking the head finds it, and the same call
    // clears it.
    EXPECT_TRUE(first->TakeChanged());
    EXPECT_FALSE(first->TakeChanged());
    // A texture is the renderer's business: binding it flushes.
    TBasicEffect basic;
    // Without this, a flag left from construction could be mistaken for one raised by SetTexture.
    basic.TakeChanged();
    basic.SetTexture(std::make_shared<FakeTexture>("a", 1, 1));
    EXPECT_FALSE(basic.TakeChanged());
}

TEST(EffectTest, TypeQueriesFollowTheClassTree)
{
    // This array, effects, names and both sides of the kindOf table share one index order; a new
    // class has to be added at the same place in each.
    const TClassId ids[6] = {
        TEffect::GetClassId(),   TBasicEffect::GetClassId(),       T2dEffect::GetClassId(),
        T3dEffect::GetClassId(), TToonShadingEffect::GetClassId(), TInkingEffect::GetClassId()};
    std::shared_ptr<TEffect> effects[6] = {std::make_shared<TEffect>(),
                                           std::make_shared<TBasicEffect>(),
                                           std::make_shared<T2dEffect>(),
                                           std::make_shared<T3dEffect>(),
                                           std::make_shared<TToonShadingEffect>(),
                                           std::make_shared<TInkingEffect>()};
    const char* names[6] = {"TEffect",   "TBasicEffect",       "T2dEffect",
                            "T3dEffect", "TToonShadingEffect", "TInkingEffect"};
    // kindOf[i][j]: effect i is a kind of class j.
    const bool kindOf[6][6] = {
        {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0},
        {1, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1},
    };
    // Two rows are easy to get wrong: the toon effect (row 4) is a TEffect but neither a
    // TBasicEffect nor a T3dEffect, while the inking effect (row 5) is both.
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(effects[i]->GetClassName(), names[i]);
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(effects[i]->IsKindOf(ids[j]), kindOf[i][j]) << names[i] << " " << names[j];
    }
    // TEffect alone answers the class check for its own class only.
    EXPECT_FALSE(effects[0]->IsClass(ids[1]));
    // So IsClass is no exact-type test on derived effects: the inking effect accepts TEffect's id
    // as well.
    EXPECT_TRUE(effects[5]->IsClass(ids[0]));
}

TEST(EffectTest, AClonesFieldsAreCopiedAndItsTexturesAndNextShared)
{
    auto texture = std::make_shared<FakeTexture>("a", 1, 1);
    auto next = std::make_shared<TEffect>();
    auto original = std::make_shared<T3dEffect>();
    original->SetTexture(texture);
    original->SetNext(next);
    original->SetShadeMode(T3dEffect::kShadeFlat);
    // These fractions would not survive the 8-bit packing of a message; a clone copies the floats
    // themselves, so exact equality holds.
    original->SetAmbient(TColor(0.1f, 0.2f, 0.3f, 0.4f));
    original->SetBlendMode(TEffect::kBlendMultiplicative);

    std::shared_ptr<TEffect> copy = original->Clone();
    ASSERT_TRUE(copy->IsKindOf(T3dEffect::GetClassId()));
    // The IsKindOf check above is what makes this unchecked cast valid.
    auto clone = std::static_pointer_cast<T3dEffect>(copy);
    EXPECT_NE(clone, original);
    EXPECT_EQ(clone->GetTexture(), texture);
    // The same pointer, not an equal copy: the rest of the chain is shared between original and
    // clone.
    EXPECT_EQ(clone->GetNext(), next);
    EXPECT_EQ(clone->GetShadeMode(), T3dEffect::kShadeFlat);
    EXPECT_EQ(clone->GetAmbient(), TColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(clone->GetBlendMode(), TEffect::kBlendMultiplicative);
    EXPECT_TRUE(clone->HasChangedFlag());
    // shared_from_this needs an object owned by a shared_ptr. It must lead to the clone's own
    // owner, not to that of the original.
    EXPECT_EQ(clone->shared_from_this(), copy);

    // The temporary dies at the end of this statement, so the clone must stand on its own, and it
    // must keep its full class and not become a T3dEffect.
    std::shared_ptr<TEffect> ink = TInkingEffect().Clone();
    EXPECT_STREQ(ink->GetClassName(), "TInkingEffect");
}

// Effects applied into the device's pending state.
using EffectApplyTest = RendererTest;

TEST_F(EffectApplyTest, ABasicEffectSendsItsTextureAndBaseState)
{
    TBasicEffect effect;
    effect.SetTextureFilter(TBasicEffect::kFilterPoint);
    effect.SetTextureAddress(TBasicEffect::kAddressMirror, TBasicEffect::kAddressWrap);
    effect.SetBlendMode(TEffect::kBlendSubtractive);
    effect.SetAlphaTest(128);
    effect.SetColorWrite(false);
    EXPECT_TRUE(effect.Apply(*m_device, *m_renderer));

    // The device state holds plain integers: point filter is 0, mirror 2, wrap 1 and subtractive
    // blending 3.
    const FakeDevice::State& s = m_device->pending;
    EXPECT_EQ(s.textureFilter, 0);
    EXPECT_EQ(s.addressU, 2);
    EXPECT_EQ(s.addressV, 1);
    EXPECT_EQ(s.blendMode, 3);
    EXPECT_EQ(s.alphaTest, 128);
    // Colour and alpha writes are separate switches, so turning off the first leaves the second at
    // 1.
    EXPECT_EQ(s.colorWrite, 0);
    EXPECT_EQ(s.alphaWrite, 1);
    EXPECT_EQ(s.cullMode, 1);
    EXPECT_EQ(s.depthTest, 0);
    EXPECT_EQ(s.depthWrite, 0);
}

TEST_F(EffectApplyTest, TheEmissiveLightingModeKeepsOnlyTheEmissiveColour)
{
    T3dEffect effect;
    EXPECT_EQ(effect.GetLightingMode(), T3dEffect::kLightingLit);
    TDeviceMaterial material;
    material.diffuse = TColor(1.0f, 0.5f, 0.25f, 0.75f);
    material.ambient = TColor(0.5f, 0.5f, 0.5f, 1.0f);
    material.specular = TColor(1.0f, 1.0f, 1.0f, 1.0f);
    material.emissive = TColor(0.0f, 0.0f, 1.0f, 1.0f);
    effect.SetMaterial(material);
    effect.Apply(*m_device, *m_renderer);
    EXPECT_EQ(m_device->pending.material, material) << "lit by default";

    // Clears the flag so that the next check proves the lighting mode itself counts as a change.
    effect.TakeChanged();
    effect.SetLightingMode(T3dEffect::kLightingEmissive);
    EXPECT_TRUE(effect.TakeChanged());
    effect.Apply(*m_device, *m_renderer);
    // The expected material starts from the defaults and takes over two things: the emissive
    // colour and the diffuse alpha of 0.75. The diffuse colour is dropped, but its alpha is kept.
    TDeviceMaterial emissive;
    emissive.emissive = material.emissive;
    emissive.diffuse.a = 0.75f;
    EXPECT_EQ(m_device->pending.material, emissive);
    // The ambient is sent as opaque black, so no ambient light can add to the emissive colour.
    EXPECT_EQ(m_device->pending.ambient, TColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(effect.Clone()->GetClassName(), std::string("T3dEffect"));
    // A clone keeps the mode, unlike the message written below.
    EXPECT_EQ(std::static_pointer_cast<T3dEffect>(effect.Clone())->GetLightingMode(),
              T3dEffect::kLightingEmissive);

    // The mode belongs to the code that draws, not to files.
    QlProtoBuf::Effect message;
    ASSERT_TRUE(effect.WriteMessage(message));
    T3dEffect read;
    read.ReadMessage(str(""), message);
    EXPECT_EQ(read.GetLightingMode(), T3dEffect::kLightingLit);
}

TEST_F(EffectApplyTest, AToonEffectSendsItsTexturesLightsAndShading)
{
    auto base = MakeTexture("base.png");
    auto ramp = MakeTexture("ramp.png");
    TToonShadingEffect toon;
    toon.SetTexture(base);
    toon.SetRampTexture(ramp);
    TLight light;
    toon.SetLight(1, light);
    // With the effect's own light in slot 1, four lights have been handed over, but the device
    // ends up with three.
    m_renderer->SetSceneLights({light, light, light});
    EXPECT_TRUE(toon.Apply(*m_device, *m_renderer));

    const FakeDevice::State& s = m_device->pending;
    EXPECT_EQ(s.texture, base);
    EXPECT_EQ(s.secondTexture, ramp);
    EXPECT_EQ(s.lights.size(), 3u);
    EXPECT_EQ(s.shadeMode, TToonShadingEffect::kToonShadeMode);
    // Without an ambient colour of its own the device keeps its own.
    EXPECT_EQ(s.ambient, TColor(0.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_EQ(s.cullMode, TEffect::kCullCounterClockwise);
}

TEST_F(EffectApplyTest, TheInkingEffectForcesItsStateToTheInkOnce)
{
    TInkingEffect ink;
    ink.SetInkColor(TColor(0.0f, 0.0f, 1.0f, 1.0f));
    // Drains the flag so that the one seen after Apply must come from Apply itself.
    ink.TakeChanged();
    EXPECT_FALSE(ink.Apply(*m_device, *m_renderer));
    // The first Apply changes the effect's own fields to fit the ink, which raises the flag. The
    // second finds them already in place and leaves it down, so an inking effect does not report a
    // change on every draw.
    EXPECT_TRUE(ink.TakeChanged());
    EXPECT_FALSE(ink.Apply(*m_device, *m_renderer));
    EXPECT_FALSE(ink.TakeChanged());

    const FakeDevice::State& s = m_device->pending;
    EXPECT_EQ(s.material.diffuse, TColor(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.material.emissive, TColor(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.material.power, 0.0f);
    EXPECT_EQ(s.ambient, TColor(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.shadeMode, T3dEffect::kShadeFlat);
    // A new T3dEffect is smooth shaded and culls counter-clockwise faces; flat shading and no
    // culling here are what Apply forced.
    EXPECT_EQ(s.cullMode, TEffect::kCullNone);
}

class InkingPassTest : public RendererTest
{
protected:
    // GoogleTest runs TearDown even after a failed ASSERT, so the static builder is reset however
    // the test body ends.
    void TearDown() override
    {
        TInkingEffect::SetOutlineBuilder(nullptr);
        RendererTest::TearDown();
    }
};

TEST_F(InkingPassTest, TheOutlineIsDrawnUnbatchedOverTheViewportAndTheTransformsComeBack)
{
    TInkingEffect::SetOutlineBuilder([](float width, const TColor&, TRenderer&, TVertexArray& vertices,
                                        const uint16_t*, unsigned, std::vector<T2dVertex>& out) {
        // The result shows that the input arrived: three mesh vertices give six outline vertices,
        // and the first one carries the width, 3 by default, in x.
        out.resize(size_t(vertices.GetCount()) * 2);
        out[0].x = width;
    });
    auto mesh = std::make_shared<T3dEffect>();
    auto ink = std::make_shared<TInkingEffect>();
    mesh->SetNext(ink);
    TMat4 world;
    // World and projection both differ from the identity, so it shows whether the outline pass
    // replaced them and whether they came back.
    world.row[3] = TVec4(5.0f, 6.0f, 7.0f, 1.0f);
    TMat4 projection;
    projection.row[0].x = 2.0f;

    m_renderer->SetViewport(TRect(0, 0, 640, 480));
    ASSERT_TRUE(m_renderer->BeginDraw());
    m_renderer->SetEffect(mesh);
    ASSERT_TRUE(m_renderer->Begin3d());
    m_renderer->SetWorldMatrix(world);
    m_renderer->SetProjectionMatrix(projection);
    TVertex vertices[3];
    TVertexArray array = TVertexArray::FromVertices(vertices, 3);
    m_renderer->DrawVertices(kTriangleList, array);
    m_renderer->End3d();
    m_renderer->EndDraw();

    ASSERT_EQ(m_device->draws.size(), 2u);
    EXPECT_EQ(m_device->draws[0].kind, kMeshVertex);
    // The mesh pass still uses the caller's world matrix; the replacement applies to the outline
    // alone.
    EXPECT_EQ(m_device->draws[0].world, world);
    const FakeDevice::Draw& outline = m_device->draws[1];
    EXPECT_EQ(outline.kind, k2dVertex);
    EXPECT_EQ(outline.primitive, kTriangleList);
    EXPECT_EQ(outline.count, 6);
    EXPECT_EQ(outline.Vertex2d(0).x, 3.0f);
    TMat4 overViewport;
    // The bounds repeat the 640 by 480 viewport set above, so outline vertices are given in
    // viewport units. World and view are identity for the same reason.
    overViewport.SetOrtho(0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(outline.world, TMat4());
    EXPECT_EQ(outline.view, TMat4());
    EXPECT_EQ(outline.projection, overViewport);
    // After the outline pass the device holds the caller's projection again, so later 3D draws are
    // not affected.
    EXPECT_EQ(m_device->projection, projection);
}

} // namespace
} // namespace QL50
