/*
 * Checks that effects survive the trip into messages and back. The first tests call the mapping
 * and colour functions directly, the wire tests feed raw bytes to the protobuf parser, and the
 * fixture tests push whole effects through WriteMessage, serialized bytes and CreateEffect. The
 * later ones also apply or draw what was read, against the fake device, and look textures up among
 * registered assets.
 */
#include "core/renderer/effect_messages.h"

#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/effect_factory.h"
#include "core/renderer/inking_effect.h"
#include "core/renderer/material.pb.h"
#include "core/renderer/renderer_test_support.h"
#include "core/renderer/toon_shading_effect.h"

#include <string>

namespace QL50 {
namespace {

// One row of the table below: a pair of conversion functions with the values they must translate,
// so that the mode types share one set of checks.
struct Mapping
{
    const char* name;
    int (*toMessage)(int);
    int (*fromMessage)(int);
    std::vector<std::pair<int, int>> pairs; // engine value, message value
    std::vector<int> unmapped;              // engine values written as 1
};

TEST(EffectMessageMappingTest, EveryMappingRoundTripsAndMarksWhatItCannotHold)
{
    const Mapping mappings[] = {
        {"blend",
         BlendModeToMessage,
         BlendModeFromMessage,
         {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}},
         {5, 6, -1}},
        {"cull", CullModeToMessage, CullModeFromMessage, {{1, 2}, {2, 3}, {3, 4}}, {0, 4, -1}},
        {"filter", FilterToMessage, FilterFromMessage, {{0, 2}, {1, 3}}, {2, -1}},
        {"address", AddressToMessage, AddressFromMessage, {{0, 2}, {1, 3}, {2, 4}}, {3, -1}},
        {"shade", ShadeModeToMessage, ShadeModeFromMessage, {{1, 2}, {2, 3}}, {0, 3, -1}},
    };
    for (const Mapping& m : mappings) {
        SCOPED_TRACE(m.name);
        // Each pair is checked in both directions, so a shift made in one function alone is
        // caught.
        for (auto [engine, message] : m.pairs) {
            EXPECT_EQ(m.toMessage(engine), message);
            EXPECT_EQ(m.fromMessage(message), engine);
        }
        for (int engine : m.unmapped)
            EXPECT_EQ(m.toMessage(engine), 1) << engine;
        EXPECT_EQ(m.fromMessage(1), -1);
        EXPECT_EQ(m.fromMessage(0), -1);
        // The first message value past the pairs: five blend pairs end at 6, so 7 must read as -1.
        EXPECT_EQ(m.fromMessage(int(m.pairs.size()) + 2), -1);
    }
}

TEST(ColorMessageTest, ColoursTravelPackedAndMaterialsFieldByField)
{
    QlProtoBuf::Color colour;
    colour.set_argb(0xFF102030u);
    // The packed value holds alpha in the top byte, then red, green and blue: 0x10, 0x20 and 0x30
    // are 16, 32 and 48.
    EXPECT_EQ(ReadColorMessage(colour), TColor(16, 32, 48, 255));
    WriteColorMessage(TColor(1.0f, 0.5f, 0.0f, 1.0f), colour);
    // The green channel shows the truncation: 0.5 * 255 = 127.5 becomes 127, which is 0x7F, where
    // rounding would give 0x80.
    EXPECT_EQ(colour.argb(), 0xFFFF7F00u);

    TDeviceMaterial material;
    material.diffuse = TColor(255, 0, 0, 255);
    material.ambient = TColor(0, 255, 0, 255);
    material.specular = TColor(0, 0, 255, 255);
    // Four different channel values, so that two swapped channels cannot go unnoticed; the other
    // three colours each light a different channel to expose swapped fields.
    material.emissive = TColor(1, 2, 3, 4);
    material.power = 12.5f;
    QlProtoBuf::Material message;
    WriteMaterialMessage(material, message);
    EXPECT_EQ(message.ambient().argb(), 0xFF00FF00u);
    EXPECT_EQ(message.emissive().argb(), 0x04010203u);
    EXPECT_EQ(message.diffuse().argb(), 0xFFFF0000u);
    EXPECT_EQ(message.specular().argb(), 0xFF0000FFu);
    QlProtoBuf::Material parsed;
    // Passing through bytes makes sure the values come from serialized fields and not from the
    // message object that was filled.
    ASSERT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
    EXPECT_EQ(ReadMaterialMessage(parsed), material);

    // The protobuf getter of a cleared submessage returns a default instance, so reading needs no
    // presence check and yields zero in all four channels.
    parsed.clear_diffuse();
    EXPECT_EQ(ReadMaterialMessage(parsed).diffuse, TColor(0.0f, 0.0f, 0.0f, 0.0f));
}

// Wire form: tag bytes written by hand.
TEST(EffectWireTest, EnumValuesOutsideTheRangeAreDroppedAndUnknownFieldsSkipped)
{
    // The blend values run from 1 to 6, so these are the nearest ones outside. Parsing still
    // succeeds, but the field stays unset and its getter returns the default, 1.
    for (char value : {char(0), char(7)}) {
        // abstract { blend_mode = value }
        const std::string wire = {0x0A, 0x02, 0x20, value};
        QlProtoBuf::Effect message;
        ASSERT_TRUE(message.ParseFromString(wire));
        EXPECT_FALSE(message.abstract().has_blend_mode());
        EXPECT_EQ(message.abstract().blend_mode(), 1);
    }
    // effect3d { 1: 5, shade_mode: 2 }
    const std::string wire = {0x22, 0x04, 0x08, 0x05, 0x10, 0x02};
    QlProtoBuf::Effect message;
    ASSERT_TRUE(message.ParseFromString(wire));
    EXPECT_EQ(message.effect3d().shade_mode(), QlProtoBuf::Effect3d::SHADE_FLAT);

    // No bytes at all is a valid message without parts. CreateEffect then reaches its last branch
    // and returns null before any ReadMessage call.
    QlProtoBuf::Effect empty;
    ASSERT_TRUE(empty.ParseFromString(std::string()));
    EXPECT_FALSE(empty.has_abstract());
    EXPECT_EQ(CreateEffect("m.k3d", empty), nullptr);

    // The length byte announces 5 bytes and only one follows, so the parser must report failure.
    const std::string truncated = {0x0A, 0x05, 0x08};
    EXPECT_FALSE(message.ParseFromString(truncated));
}

TEST(EffectWireTest, ChainsDeeperThanTheNestingLimitDoNotParse)
{
    // Builds a chain in which each link is nested inside the previous one's next field, so the
    // nesting depth grows with the number of links. Protobuf's default limit is 100 levels and
    // applies to parsing: 50 links stay below it, while 150 serialize but cannot be read back.
    auto chainOf = [](int links) {
        QlProtoBuf::Effect root;
        QlProtoBuf::Effect* link = &root;
        for (int i = 1; i < links; ++i) {
            link->mutable_abstract();
            link = link->mutable_next();
        }
        link->mutable_abstract();
        return root.SerializeAsString();
    };
    QlProtoBuf::Effect message;
    EXPECT_TRUE(message.ParseFromString(chainOf(50)));
    EXPECT_FALSE(message.ParseFromString(chainOf(150)));
}

// Effects written into messages and built back from them.
class EffectMessageTest : public RendererTest
{
protected:
    // Takes an effect through a message and real bytes, then rebuilds it under a model path with a
    // folder. The checks are EXPECT because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    static std::shared_ptr<TEffect> RoundTrip(const TEffect& effect)
    {
        QlProtoBuf::Effect message;
        EXPECT_TRUE(effect.WriteMessage(message));
        QlProtoBuf::Effect parsed;
        EXPECT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
        return CreateEffect("models/house.k3d", parsed);
    }
};

TEST_F(EffectMessageTest, AChainKeepsItsLinksAndClasses)
{
    auto first = std::make_shared<T2dEffect>();
    auto second = std::make_shared<T3dEffect>();
    auto third = std::make_shared<TEffect>();
    first->SetNext(second);
    second->SetNext(third);

    // Writing the head is enough: its message carries the links behind it.
    std::shared_ptr<TEffect> read = RoundTrip(*first);
    const char* classes[3] = {"T2dEffect", "T3dEffect", "TEffect"};
    int links = 0;
    for (TEffect* link = read.get(); link; link = link->GetNext().get()) {
        // Ends the test before classes[3] would be read, should the chain come back too long.
        ASSERT_LT(links, 3);
        EXPECT_STREQ(link->GetClassName(), classes[links]);
        ++links;
    }
    EXPECT_EQ(links, 3);
}

TEST_F(EffectMessageTest, EachClassKeepsItsFields)
{
    // Cull mode, depth write, the address modes and the shade mode are all moved off their
    // constructor defaults, so a field that is not carried over cannot pass by luck. The depth
    // test is left on to show that its neighbours do not disturb it.
    T3dEffect e3d;
    e3d.SetBlendMode(TEffect::kBlendMultiplicative);
    e3d.SetCullMode(TEffect::kCullClockwise);
    e3d.SetDepthWrite(false);
    e3d.SetColorWrite(false);
    e3d.SetTextureFilter(TBasicEffect::kFilterPoint);
    e3d.SetTextureAddress(TBasicEffect::kAddressMirror, TBasicEffect::kAddressClamp);
    e3d.SetShadeMode(T3dEffect::kShadeFlat);
    e3d.SetUseOwnAmbient(true);
    // Colours given in whole bytes fit the packed form and can be compared exactly. A channel such
    // as 0.1f would not: 0.1 * 255 = 25.5 is cut to 25.
    e3d.SetAmbient(TColor(10, 20, 30, 255));
    TDeviceMaterial material;
    material.specular = TColor(1, 2, 3, 4);
    material.power = 8.0f;
    e3d.SetMaterial(material);

    QlProtoBuf::Effect message;
    ASSERT_TRUE(e3d.WriteMessage(message));
    // The multiplicative mode is engine value 4, stored as 4 - 0 + 2 = 6, the last value the
    // message has.
    EXPECT_EQ(message.abstract().blend_mode(), 6);
    auto read = std::static_pointer_cast<T3dEffect>(RoundTrip(e3d));
    // The cast above is unchecked, so the class name must be confirmed before any T3dEffect getter
    // is used.
    ASSERT_STREQ(read->GetClassName(), "T3dEffect");
    EXPECT_EQ(read->GetBlendMode(), TEffect::kBlendMultiplicative);
    EXPECT_EQ(read->GetCullMode(), TEffect::kCullClockwise);
    EXPECT_FALSE(read->GetDepthWrite());
    EXPECT_TRUE(read->GetDepthTest());
    EXPECT_FALSE(read->GetColorWrite());
    EXPECT_EQ(read->GetTextureFilter(), TBasicEffect::kFilterPoint);
    EXPECT_EQ(read->GetTextureAddressU(), TBasicEffect::kAddressMirror);
    EXPECT_EQ(read->GetTextureAddressV(), TBasicEffect::kAddressClamp);
    EXPECT_EQ(read->GetShadeMode(), T3dEffect::kShadeFlat);
    EXPECT_TRUE(read->GetUseOwnAmbient());
    EXPECT_EQ(read->GetAmbient(), TColor(10, 20, 30, 255));
    EXPECT_EQ(read->GetMaterial(), material);

    TInkingEffect ink;
    // 2.5 has an exact binary form, so the width can be compared for equality after the trip.
    ink.SetInkWidth(2.5f);
    ink.SetInkColor(TColor(255, 0, 0, 255));
    auto inkRead = std::static_pointer_cast<TInkingEffect>(RoundTrip(ink));
    ASSERT_STREQ(inkRead->GetClassName(), "TInkingEffect");
    EXPECT_EQ(inkRead->GetInkWidth(), 2.5f);
    EXPECT_EQ(inkRead->GetInkColor(), TColor(255, 0, 0, 255));

    TToonShadingEffect toon;
    toon.SetUseOwnAmbient(true);
    toon.SetAmbient(TColor(0, 0, 255, 255));
    toon.SetMaterial(material);
    // The toon effect does not derive from TBasicEffect, so its base fields, such as this mode,
    // need a check of their own.
    toon.SetBlendMode(TEffect::kBlendAdditiveAlpha);
    auto toonRead = std::static_pointer_cast<TToonShadingEffect>(RoundTrip(toon));
    ASSERT_STREQ(toonRead->GetClassName(), "TToonShadingEffect");
    EXPECT_TRUE(toonRead->GetUseOwnAmbient());
    EXPECT_EQ(toonRead->GetAmbient(), TColor(0, 0, 255, 255));
    EXPECT_EQ(toonRead->GetMaterial(), material);
    EXPECT_EQ(toonRead->GetBlendMode(), TEffect::kBlendAdditiveAlpha);
}

TEST_F(EffectMessageTest, TheFirstPartPresentDecidesTheClass)
{
    struct Case
    {
        const char* expected;
        void (*fill)(QlProtoBuf::Effect&);
    };
    // The first three cases add a part that must lose. In the first the losing part is even set
    // first, which shows that the order of the checks in CreateEffect counts and not the order of
    // filling. The last two hold a single part.
    const Case cases[] = {
        {"TInkingEffect",
         [](QlProtoBuf::Effect& m) {
             m.mutable_toon();
             m.mutable_inking();
         }},
        {"TToonShadingEffect",
         [](QlProtoBuf::Effect& m) {
             m.mutable_toon();
             m.mutable_effect2d();
         }},
        {"T3dEffect",
         [](QlProtoBuf::Effect& m) {
             m.mutable_effect3d();
             m.mutable_effect2d();
         }},
        {"T2dEffect", [](QlProtoBuf::Effect& m) { m.mutable_effect2d(); }},
        {"TEffect", [](QlProtoBuf::Effect& m) { m.mutable_abstract(); }},
    };
    for (const Case& c : cases) {
        QlProtoBuf::Effect message;
        c.fill(message);
        std::shared_ptr<TEffect> effect = CreateEffect("m.k3d", message);
        ASSERT_NE(effect, nullptr) << c.expected;
        EXPECT_STREQ(effect->GetClassName(), c.expected);
    }
}

TEST_F(EffectMessageTest, AnUnsubclassedBasicEffectGivesNone)
{
    QlProtoBuf::Effect message;
    message.mutable_basic()->set_texture("wall.png");
    // The abstract part alone would give a plain TEffect, but the basic part is tested earlier and
    // ends in the log line and null.
    message.mutable_abstract();
    EXPECT_EQ(CreateEffect("m.k3d", message), nullptr);
    EXPECT_TRUE(m_log.Contains(
        "An un-subclassed TBasicEffect was found in the k3d file.  TBasicEffects cannot be instantiated."));
}

TEST_F(EffectMessageTest, ModesTheMessageCannotHoldAreRefused)
{
    // These are blend modes 5 and 6, beyond the five the message can express.
    for (int mode : {TEffect::kBlendCopy, TEffect::kBlendAccumulate}) {
        auto first = std::make_shared<T2dEffect>();
        auto second = std::make_shared<TEffect>();
        // The mode sits on the second link, so the refusal has to travel up the chain to the call
        // on the head.
        second->SetBlendMode(mode);
        first->SetNext(second);
        QlProtoBuf::Effect message;
        EXPECT_FALSE(first->WriteMessage(message)) << mode;
        // A refused write leaves nothing behind, not even the first link, which could have been
        // stored by itself.
        EXPECT_EQ(message.ByteSizeLong(), 0u);
    }
    EXPECT_TRUE(m_log.Contains("TEffect with blend mode 5 cannot be stored in an effect message"));
    EXPECT_TRUE(m_log.Contains("TEffect with blend mode 6 cannot be stored in an effect message"));
}

TEST_F(EffectMessageTest, AbsentModesReadAsNoneGivenAndDrawBlendedWithoutCulling)
{
    // With neither an abstract nor a basic part, all the modes are absent. The effect must not
    // fall back to the constructor's values: a new T2dEffect has kBlendNormal, this one
    // kBlendNone.
    QlProtoBuf::Effect message;
    message.mutable_effect2d();
    std::shared_ptr<TEffect> effect = CreateEffect("m.k3d", message);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetBlendMode(), TEffect::kBlendNone);
    EXPECT_EQ(effect->GetCullMode(), TEffect::kCullNoneGiven);
    auto basic = std::static_pointer_cast<TBasicEffect>(effect);
    EXPECT_EQ(basic->GetTextureFilter(), -1);

    effect->Apply(*m_device, *m_renderer);
    // Apply sends usable modes to the device but leaves the effect's own fields alone, which is
    // why writing it back below still gives the unset values.
    EXPECT_EQ(m_device->pending.blendMode, TEffect::kBlendNormal);
    EXPECT_EQ(m_device->pending.cullMode, TEffect::kCullNone);

    // Written back, the modes stay "none given".
    QlProtoBuf::Effect written;
    ASSERT_TRUE(effect->WriteMessage(written));
    EXPECT_EQ(written.abstract().blend_mode(), QlProtoBuf::AbstractEffect::BLEND_NONE_GIVEN);
    EXPECT_EQ(written.abstract().cull_mode(), QlProtoBuf::AbstractEffect::CULL_NONE_GIVEN);
}

TEST_F(EffectMessageTest, AChainFromAMessageIsClonedAndDrawnPassByPass)
{
    // Stands in for the real outline code. It returns six vertices, two triangles, so that the ink
    // pass has something to draw.
    TInkingEffect::SetOutlineBuilder([](float, const TColor&, TRenderer&, TVertexArray&, const uint16_t*,
                                        unsigned, std::vector<T2dVertex>& out) { out.resize(6); });
    QlProtoBuf::Effect message;
    {
        // These effects are gone after the block, leaving the message as the sole source for what
        // follows.
        T3dEffect mesh;
        mesh.SetBlendMode(TEffect::kBlendAdditiveAlpha);
        auto ink = std::make_shared<TInkingEffect>();
        ink->SetInkColor(TColor(255, 0, 0, 255));
        mesh.SetNext(ink);
        ASSERT_TRUE(mesh.WriteMessage(message));
    }
    std::shared_ptr<TEffect> read = CreateEffect("models/house.k3d", message);
    ASSERT_NE(read, nullptr);
    std::shared_ptr<TEffect> clone = read->Clone();
    // Clone copies the head alone; both heads lead to the same ink object, so a change to that
    // link shows in both chains.
    EXPECT_EQ(clone->GetNext(), read->GetNext());

    ASSERT_TRUE(m_renderer->BeginDraw());
    m_renderer->SetEffect(clone);
    ASSERT_TRUE(m_renderer->Begin3d());
    TVertex mesh[3];
    TVertexArray array = TVertexArray::FromVertices(mesh, 3);
    m_renderer->DrawVertices(kTriangleList, array);
    // The state block holds what the last pass, the ink, applied.
    FakeDevice::State snapshot = m_device->pending;
    m_renderer->End3d();
    m_renderer->EndDraw();
    // The builder is static and shared by all inking effects, so it is cleared to keep it out of
    // later tests.
    TInkingEffect::SetOutlineBuilder(nullptr);

    // One draw per link, in chain order: the mesh with its additive blending, then the outline as
    // 2D vertices.
    ASSERT_EQ(m_device->draws.size(), 2u);
    EXPECT_EQ(m_device->draws[0].kind, kMeshVertex);
    EXPECT_EQ(m_device->draws[0].blendMode, TEffect::kBlendAdditiveAlpha);
    EXPECT_EQ(m_device->draws[1].kind, k2dVertex);
    EXPECT_EQ(snapshot.shadeMode, T3dEffect::kShadeFlat);
    EXPECT_EQ(snapshot.cullMode, TEffect::kCullNone);
    EXPECT_EQ(snapshot.blendMode, TEffect::kBlendNormal);
    EXPECT_EQ(snapshot.material.diffuse, TColor(255, 0, 0, 255));
    EXPECT_EQ(snapshot.ambient, TColor(255, 0, 0, 255));
    EXPECT_EQ(snapshot.depthTest, 1);
    EXPECT_EQ(snapshot.addressU, TBasicEffect::kAddressWrap);
}

TEST_F(EffectMessageTest, TexturesAreLookedForBesideTheModelFirst)
{
    auto beside = std::make_shared<FakeTexture>("models/wall.png", 4, 4);
    auto plain = std::make_shared<FakeTexture>("wall.png", 4, 4);
    auto root = std::make_shared<FakeTexture>("/wall.png", 4, 4);
    // Only the bare name is registered at first, so the lookup beside the model finds nothing and
    // falls back to it.
    m_assets.RegisterAsset("wall.png", plain, false);

    QlProtoBuf::Effect message;
    message.mutable_effect2d();
    message.mutable_basic()->set_texture("wall.png");
    EXPECT_EQ(CreateEffect("models/house.k3d", message)->GetTexture(), plain);

    // Now both names exist, and the one in the model's folder has to win. The message is
    // unchanged; only the assets decide.
    m_assets.RegisterAsset("models/wall.png", beside, false);
    EXPECT_EQ(CreateEffect("models/house.k3d", message)->GetTexture(), beside);

    // A model path without a folder asks for "/wall.png" first.
    m_assets.RegisterAsset("/wall.png", root, false);
    EXPECT_EQ(CreateEffect("house.k3d", message)->GetTexture(), root);

    // Written back, the texture is named by its asset name.
    QlProtoBuf::Effect written;
    ASSERT_TRUE(CreateEffect("models/house.k3d", message)->WriteMessage(written));
    EXPECT_EQ(written.basic().texture(), "models/wall.png");
    EXPECT_TRUE(written.has_effect2d());
}

} // namespace
} // namespace QL50
