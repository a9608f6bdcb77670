/*
 * Checks which device calls CommitState makes, against a fake device that records them and can be
 * told to refuse some. The setters fill a pending state, and CommitState sends what differs from
 * the applied state, while caches beneath it drop values the device already has. ResetAppliedState
 * forgets the first layer and ResetStateCaches the second, which lets a test look at one layer at
 * a time. The usual order is to set, commit, clear the recorded calls, change something, commit
 * again and compare the new calls.
 */
#include "core/platform/settings.h"
#include "core/renderer/null_texture.h"
#include "core/renderer/renderer_impl_test_support.h"

namespace QL50::device_test {
namespace {

using namespace host::gpu;

class DeviceStateTest : public DeviceLayerTest
{
};

TEST_F(DeviceStateTest, TheFirstCommitSendsEveryFieldThatEffectsSet)
{
    SetTypicalState();
    impl->CommitState();
    std::map<uint32_t, uint32_t> states = LastValues(gpu, "SetRenderState");
    EXPECT_EQ(states[kRsShadeMode], 2u);
    EXPECT_EQ(states[kRsAlphaBlendEnable], 1u);
    EXPECT_EQ(states[kRsSrcBlend], uint32_t(kBlendSrcAlpha));
    EXPECT_EQ(states[kRsAlphaTestEnable], 1u);
    EXPECT_EQ(states[kRsAlphaRef], 1u);
    EXPECT_EQ(states[kRsAlphaFunc], uint32_t(kCmpGreaterEqual));
    EXPECT_EQ(states[kRsCullMode], 1u);
    EXPECT_EQ(states[kRsZEnable], 0u);
    EXPECT_EQ(states[kRsZFunc], uint32_t(kCmpAlways));
    // The keys are sampler * 64 + state, so the plain state numbers below belong to sampler 0.
    std::map<uint32_t, uint32_t> samplers = LastValues(gpu, "SetSamplerState");
    EXPECT_EQ(samplers[kSampMinFilter], uint32_t(kFilterLinear));
    EXPECT_EQ(samplers[kSampMipFilter], uint32_t(kFilterLinear));
    EXPECT_EQ(samplers[kSampAddressU], uint32_t(kAddressClamp));
    // The lookup uses count because operator[] would add the missing key.
    EXPECT_EQ(samplers.count(7 * 64 + kSampAddressV), 0u) << "samplers left unset are not sent";
    EXPECT_FALSE(gpu.Calls("SetTextureStageState").empty());
}

// A real texture is remembered in the applied state, so a repeated commit finds no difference at
// all. An empty texture behaves differently and is unbound at every commit.
TEST_F(DeviceStateTest, ASecondCommitOfTheSameTexturedStateSendsNothing)
{
    auto texture = MakeDeviceTexture(gpu, 16, 16);
    SetTypicalState();
    impl->SetCurrentTexture(texture);
    impl->CommitState();
    ASSERT_EQ(gpu.Calls("SetTexture(0)").size(), 1u);
    EXPECT_EQ(gpu.boundTextures[0], texture->data.deviceTexture);
    gpu.Clear();
    impl->CommitState();
    EXPECT_TRUE(gpu.calls.empty());
}

// The write flags are part of the blend factors, so a changed flag must apply the mode again
// although the mode itself is still 0. Factors zero and one for alpha leave the target's alpha as
// it was.
TEST_F(DeviceStateTest, ChangingOnlyAWriteFlagAppliesTheBlendModeAgain)
{
    SetTypicalState();
    impl->CommitState();
    gpu.Clear();
    impl->SetAlphaWrite(false);
    impl->CommitState();
    std::map<uint32_t, uint32_t> states = LastValues(gpu, "SetRenderState");
    EXPECT_EQ(states[kRsSrcBlendAlpha], uint32_t(kBlendZero));
    EXPECT_EQ(states[kRsDestBlendAlpha], uint32_t(kBlendOne));
    EXPECT_EQ(impl->GetAppliedState().blendMode, 0);

    gpu.Clear();
    // The source factor has not changed since the first commit, so the cache would swallow it.
    // Emptying the caches makes it visible as a call.
    impl->ResetStateCaches();
    impl->SetColorWrite(false);
    impl->CommitState();
    EXPECT_EQ(LastValues(gpu, "SetRenderState")[kRsSrcBlend], uint32_t(kBlendSrcAlpha))
        << "mode 0 wins over the colour-write states";
}

// Two regions share one page, and it is the page that gets bound. The applied state keeps both,
// the region in texture and the page in boundTexture: the same page saves the bind, while the new
// region still sets the combiner.
TEST_F(DeviceStateTest, AnotherRegionOfTheBoundPageBindsNothingButSetsTheCombinerAgain)
{
    auto page = MakeDeviceTexture(gpu, 256, 256);
    auto first = std::make_shared<DataTexture>(16, 16);
    first->page = page;
    auto second = std::make_shared<DataTexture>(32, 16);
    second->page = page;
    SetTypicalState();
    impl->SetCurrentTexture(first);
    impl->CommitState();
    EXPECT_EQ(gpu.Calls("SetTexture(0)").size(), 1u);
    EXPECT_EQ(impl->GetAppliedState().boundTexture, page);

    gpu.Clear();
    impl->ResetStateCaches();
    impl->SetCurrentTexture(second);
    impl->CommitState();
    // The open bracket keeps the SetTextureStageState calls out of this match.
    EXPECT_TRUE(gpu.Calls("SetTexture(").empty());
    EXPECT_FALSE(gpu.Calls("SetTextureStageState").empty());
    EXPECT_EQ(impl->GetAppliedState().texture, second);
}

// The null texture stands in boundTexture, yet the unbind goes out at each commit, even when
// nothing has changed.
TEST_F(DeviceStateTest, AnEmptyTextureUnbindsStageZeroOnEveryCommit)
{
    SetTypicalState();
    impl->SetCurrentTexture(nullptr);
    impl->CommitState();
    gpu.Clear();
    impl->CommitState();
    EXPECT_EQ(gpu.StateCalls(), std::vector<std::string>{"SetTexture(none)(0)"});
    EXPECT_EQ(impl->GetAppliedState().boundTexture, TNullTexture::GetInstance());
}

// A refused enable ends the commit at that point, so light 1 and the material stay pending. The
// next commit carries on with them and does not try light 0 again.
TEST_F(DeviceStateTest, ARefusedLightEnableLeavesTheLaterLightsAndTheMaterialForTheNextCommit)
{
    TLight light;
    impl->SetLight(0, light);
    light.type = TLight::kPoint;
    light.attenuation[0] = 1.0f;
    impl->SetLight(1, light);
    TDeviceMaterial material;
    material.diffuse = TColor(1.0f, 0.0f, 0.0f, 1.0f);
    impl->SetMaterial(material);
    // A failure key may be a full call with its arguments, as here, or a bare name, as in the next
    // test, which then covers every call of that name.
    gpu.failures["LightEnable(0,1)"] = kInvalidCall;
    impl->CommitState();
    EXPECT_EQ(gpu.StateCalls(), std::vector<std::string>{"LightEnable(0,1)"});
    EXPECT_EQ(log.Count("DX Error: invalid call (0x8876086c), File rendererimpl"), 1);

    gpu.failures.clear();
    gpu.Clear();
    impl->CommitState();
    EXPECT_EQ(gpu.StateCalls(),
              (std::vector<std::string>{"LightEnable(1,1)", "SetLight(1,1)", "SetMaterial"}));
    EXPECT_EQ(gpu.lights[1].falloff, 1.0f);
}

// A light is enabled before its values are sent. If the values are refused, the light must be
// switched off again, or it would shine with whatever the device held before.
TEST_F(DeviceStateTest, ALightTheDeviceRefusesIsSwitchedOffAgain)
{
    TLight light;
    impl->SetLight(0, light);
    gpu.failures["SetLight"] = kInvalidCall;
    impl->CommitState();
    EXPECT_EQ(gpu.StateCalls(),
              (std::vector<std::string>{"LightEnable(0,1)", "SetLight(0,3)", "LightEnable(0,0)"}));
}

// Modes 3 and 4 have no counterpart in render state 9, the shade mode. They are still recorded as
// applied, so later commits do not take them for a change.
TEST_F(DeviceStateTest, ToonAndOutlineShadeModesPassWithoutADeviceCall)
{
    for (int mode : {3, 4}) {
        // Makes the applied state unknown, so that each mode is judged from the same start.
        impl->ResetAppliedState();
        gpu.Clear();
        impl->SetShadeMode(mode);
        impl->CommitState();
        EXPECT_TRUE(gpu.Calls("SetRenderState(9,").empty()) << mode;
        EXPECT_EQ(impl->GetAppliedState().shadeMode, mode);
    }
}

// States 9 and 22 are the shade and cull modes. A refusal leaves their applied values at -1,
// meaning unknown, so the next commit sees a difference and sends them again.
TEST_F(DeviceStateTest, ARefusedShadeOrCullModeIsTriedAgainAtTheNextCommit)
{
    impl->SetShadeMode(1);
    impl->SetCullMode(3);
    gpu.failures["SetRenderState"] = kInvalidCall;
    impl->CommitState();
    EXPECT_EQ(impl->GetAppliedState().shadeMode, -1);
    EXPECT_EQ(impl->GetAppliedState().cullMode, -1);
    gpu.failures.clear();
    gpu.Clear();
    impl->CommitState();
    EXPECT_EQ(gpu.Calls("SetRenderState(9,1)").size(), 1u);
    EXPECT_EQ(gpu.Calls("SetRenderState(22,3)").size(), 1u);
    EXPECT_EQ(impl->GetAppliedState().shadeMode, 1);
}

// Unlike the shade and cull modes, the alpha test goes through a cache that keeps the value even
// when the device refuses it. Forgetting the applied state makes the commit go over its fields
// again, and the cache still holds the call back.
TEST_F(DeviceStateTest, ACachedStateTheDeviceRefusedIsNotSentAgainUntilItChanges)
{
    impl->SetAlphaTest(0);
    gpu.failures["SetRenderState(15,0)"] = kInvalidCall;
    impl->CommitState();
    impl->ResetAppliedState();
    gpu.Clear();
    impl->CommitState();
    EXPECT_TRUE(gpu.calls.empty());
}

TEST_F(DeviceStateTest, AddressingOfSamplersFourToSevenIsCachedLikeTheFirstFour)
{
    // Address modes 1 and 2 are wrap and mirror. Different values for U and V would expose a
    // mix-up of the two directions.
    for (int sampler = 0; sampler < TDeviceState::kSamplers; ++sampler)
        impl->SetTextureAddress(1, 2, sampler);
    impl->CommitState();
    std::map<uint32_t, uint32_t> samplers = LastValues(gpu, "SetSamplerState");
    for (uint32_t sampler = 0; sampler < 8; ++sampler) {
        EXPECT_EQ(samplers[sampler * 64 + kSampAddressU], uint32_t(kAddressWrap)) << sampler;
        EXPECT_EQ(samplers[sampler * 64 + kSampAddressV], uint32_t(kAddressMirror)) << sampler;
    }
    // The device has these values: a commit of an unknown applied state
    // finds them all in the caches.
    impl->ResetAppliedState();
    gpu.Clear();
    impl->CommitState();
    EXPECT_TRUE(gpu.calls.empty());
}

TEST_F(DeviceStateTest, NothingIsCommittedOnceTheDeviceIsLost)
{
    // A scene that cannot start because the device is lost puts the renderer into a state where
    // CommitState returns without a call. The pending state is filled afterwards, so there would
    // be something to send.
    gpu.failures["BeginScene"] = kDeviceLost;
    EXPECT_FALSE(impl->BeginDraw());
    SetTypicalState();
    gpu.Clear();
    impl->CommitState();
    EXPECT_TRUE(gpu.calls.empty());
}

// States 29 and 136 are specular and clipping. Both modes send them at once, without waiting for a
// commit.
TEST_F(DeviceStateTest, TwoAndThreeDimensionalModesSwitchSpecularLightAndClipping)
{
    impl->Begin3d();
    impl->Begin2d();
    EXPECT_EQ(gpu.calls, (std::vector<std::string>{"SetRenderState(29,1)", "SetRenderState(136,1)",
                                                   "SetRenderState(29,0)", "SetRenderState(136,0)"}));
}

// Setting light 2 in an empty list makes three entries, with default lights in the gap at 0 and 1.
// An index as large as 100000 is ignored and does not grow the list.
TEST_F(DeviceStateTest, TheLightListGrowsWithDefaultLights)
{
    TLight light;
    light.diffuse = TColor(0.5f, 0.5f, 0.5f, 1.0f);
    impl->SetLight(2, light);
    ASSERT_EQ(impl->GetPendingState().lights.size(), 3u);
    EXPECT_EQ(impl->GetPendingState().lights[0], TLight());
    EXPECT_EQ(impl->GetPendingState().lights[2], light);
    impl->SetLight(100000, light);
    EXPECT_EQ(impl->GetPendingState().lights.size(), 3u);
}

TEST_F(DeviceStateTest, GfxNullAnswersWhetherLoadsCanFinish)
{
    SetSetting("shutdown", "0");
    EXPECT_EQ(impl->GetOption("gfxnull"), "0");
    SetSetting("shutdown", "1");
    EXPECT_EQ(impl->GetOption("gfxnull"), "1");
    // The setting goes back to "0" so that the destroyed device alone accounts for the next "1".
    SetSetting("shutdown", "0");
    impl->SetDeviceState(TRendererImpl::kDestroyed);
    EXPECT_EQ(impl->GetOption("gfxnull"), "1");
    EXPECT_EQ(impl->GetOption("other"), "");
}

TEST_F(DeviceStateTest, TheFailureOptionIsLogged)
{
    impl->SetOption("failure", "texture:create");
    impl->SetOption("other", "x");
    EXPECT_EQ(log.Count("DirectX Failure: texture:create"), 1);
    // The shorter text would also match a line logged for the other option, so a count of 1 shows
    // that there was none.
    EXPECT_EQ(log.Count("DirectX Failure"), 1);
}

// The capabilities are read when the device state becomes kCreated and kept from then on. Changing
// the device's values has no effect until that happens again, and a smaller primitive limit of the
// device then wins.
TEST_F(DeviceStateTest, CapabilitiesAreThoseOfTheLastDeviceMade)
{
    EXPECT_FALSE(impl->RequiresPow2Textures());
    EXPECT_GE(impl->GetMaxPrimitiveCount(), 74899u) << "the draw cache gets its 2 MiB";
    gpu.caps.pow2Textures = true;
    gpu.caps.squareTextures = true;
    gpu.caps.maxPrimitiveCount = 1000;
    EXPECT_FALSE(impl->RequiresPow2Textures());
    impl->SetDeviceState(TRendererImpl::kCreated);
    EXPECT_TRUE(impl->RequiresPow2Textures());
    EXPECT_TRUE(impl->RequiresSquareTextures());
    EXPECT_EQ(impl->GetMaxPrimitiveCount(), 1000u);
}

// Blend modes: the last value each blend state got, from a fresh device.
struct BlendCase
{
    int mode;
    bool colorWrite;
    bool alphaWrite;
    // The name the device reports. Two of the names make mode 6 add colours without a separate
    // alpha blend.
    const char* adapter;
    std::map<uint32_t, uint32_t> states;
};

class DeviceBlendModeTest : public DeviceLayerTest, public ::testing::WithParamInterface<BlendCase>
{
};

// The map holds just the blend states that were really sent, so a state absent from a table row
// must not be sent either. Mode 1 with both flags on, for example, switches blending off and sends
// no colour factors.
TEST_P(DeviceBlendModeTest, SetsTheBlendStatesOfItsTable)
{
    const BlendCase& c = GetParam();
    // The name is set before the first commit, because the renderer keeps its first answer about a
    // known adapter.
    gpu.adapter = c.adapter;
    impl->SetColorWrite(c.colorWrite);
    impl->SetAlphaWrite(c.alphaWrite);
    impl->SetBlendMode(c.mode);
    impl->CommitState();
    std::map<uint32_t, uint32_t> states = LastValues(gpu, "SetRenderState");
    std::map<uint32_t, uint32_t> blend;
    for (uint32_t state : {19u, 20u, 27u, 206u, 207u, 208u}) {
        if (states.count(state))
            blend[state] = states[state];
    }
    EXPECT_EQ(blend, c.states);
    EXPECT_EQ(impl->GetAppliedState().blendMode, c.mode);
}

// SRCBLEND 19, DESTBLEND 20, ALPHABLENDENABLE 27, SEPARATEALPHA 206, SRCBLENDALPHA 207, DESTBLENDALPHA 208;
// ZERO 1, ONE 2, SRCCOLOR 3, INVSRCCOLOR 4, SRCALPHA 5, INVSRCALPHA 6.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceBlendModeTest,
    ::testing::Values(
        BlendCase{0, true, true, "x", {{206, 0}, {19, 5}, {20, 6}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{0, true, false, "x", {{206, 0}, {19, 5}, {20, 6}, {27, 1}, {207, 1}, {208, 2}}},
        BlendCase{0, false, true, "x", {{206, 0}, {19, 5}, {20, 6}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{1, true, true, "x", {{206, 0}, {27, 0}, {207, 2}, {208, 1}}},
        BlendCase{1, false, true, "x", {{206, 0}, {19, 1}, {20, 2}, {27, 0}, {207, 2}, {208, 1}}},
        BlendCase{2, true, true, "x", {{206, 0}, {19, 5}, {20, 2}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{3, true, true, "x", {{206, 0}, {19, 1}, {20, 4}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{4, true, true, "x", {{206, 0}, {19, 1}, {20, 3}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{5, true, true, "x", {{206, 1}, {19, 2}, {20, 1}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{5, false, false, "x", {{206, 1}, {19, 2}, {20, 1}, {27, 1}, {207, 1}, {208, 2}}},
        BlendCase{6, true, true, "x", {{206, 1}, {19, 5}, {20, 6}, {27, 1}, {207, 2}, {208, 2}}},
        BlendCase{6, false, false, "x", {{206, 1}, {19, 1}, {20, 2}, {27, 1}, {207, 1}, {208, 2}}},
        BlendCase{
            6, false, false, "ATI Radeon 9600 XT", {{206, 0}, {19, 2}, {20, 2}, {27, 1}, {207, 1}, {208, 2}}},
        BlendCase{
            6, true, true, "Mirage 3 Graphics", {{206, 0}, {19, 2}, {20, 2}, {27, 1}, {207, 2}, {208, 1}}},
        BlendCase{7, true, true, "x", {{207, 2}, {208, 1}}},
        BlendCase{7, false, true, "x", {{206, 1}, {19, 1}, {20, 2}, {27, 1}, {207, 2}, {208, 1}}}));

// The unknown mode is recorded as applied like any other, so the second commit sees no change and
// logs nothing.
TEST_F(DeviceStateTest, AnUnknownBlendModeIsLoggedOncePerChange)
{
    impl->SetBlendMode(7);
    impl->CommitState();
    impl->CommitState();
    EXPECT_EQ(log.Count("Unknown blendMode 7"), 1);
}

// An empty name gives false without being remembered, so the question is asked again once a name
// is there. The two adapter questions keep separate answers: the second is first asked under the
// name "Test" and stays false.
TEST_F(DeviceStateTest, AdapterAnswersAreKeptOnlyWhenTheAdapterIsKnown)
{
    gpu.adapter = "";
    EXPECT_FALSE(impl->IsMirage3Adapter());
    gpu.adapter = "Mirage 3";
    EXPECT_TRUE(impl->IsMirage3Adapter());
    gpu.adapter = "Test";
    EXPECT_TRUE(impl->IsMirage3Adapter()) << "the first answer is kept";
    EXPECT_FALSE(impl->IsRadeon9600XTAdapter());
    gpu.adapter = "Radeon 9600 XT";
    EXPECT_FALSE(impl->IsRadeon9600XTAdapter());
}

struct CombinerCase
{
    int mode;
    uint32_t alphaArg;
    uint32_t alphaOp;
};

class DeviceCombinerTest : public DeviceLayerTest, public ::testing::WithParamInterface<CombinerCase>
{
};

// Colour is the texture times the incoming colour in each mode; the alpha source is what varies.
// Modes 1 and 3 take alpha from the texture factor, whose 0xFFFFFFFF makes it 1.0 whatever the
// texture and vertices say. Mode 5 takes the texture's alpha alone, and the remaining modes
// multiply it with the incoming alpha.
TEST_P(DeviceCombinerTest, ModulatesColourAndChoosesAlphaByBlendMode)
{
    impl->SetBlendMode(GetParam().mode);
    impl->CommitState();
    std::map<uint32_t, uint32_t> stage = LastValues(gpu, "SetTextureStageState");
    EXPECT_EQ(stage[kTssColorArg1], uint32_t(kArgTexture));
    EXPECT_EQ(stage[kTssColorArg2], uint32_t(kArgCurrent));
    EXPECT_EQ(stage[kTssColorOp], uint32_t(kOpModulate));
    EXPECT_EQ(stage[kTssAlphaArg1], GetParam().alphaArg);
    EXPECT_EQ(stage[kTssAlphaOp], GetParam().alphaOp);
    EXPECT_EQ(LastValues(gpu, "SetRenderState")[kRsTextureFactor], 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceCombinerTest,
    ::testing::Values(CombinerCase{0, kArgTexture, kOpModulate}, CombinerCase{1, kArgTFactor, kOpSelectArg1},
                      CombinerCase{2, kArgTexture, kOpModulate}, CombinerCase{3, kArgTFactor, kOpSelectArg1},
                      CombinerCase{4, kArgTexture, kOpModulate}, CombinerCase{5, kArgTexture, kOpSelectArg1},
                      CombinerCase{6, kArgTexture, kOpModulate}));

TEST_F(DeviceStateTest, ANewTextureSetsTheCombinerAgain)
{
    SetTypicalState();
    impl->CommitState();
    // The new texture leaves the combiner values as they were, so they show up as calls only with
    // empty caches.
    impl->ResetStateCaches();
    gpu.Clear();
    impl->SetCurrentTexture(MakeDeviceTexture(gpu, 4, 4));
    impl->CommitState();
    EXPECT_EQ(gpu.Calls("SetTextureStageState").size(), 5u);
}

} // namespace
} // namespace QL50::device_test
