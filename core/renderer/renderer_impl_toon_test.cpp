/*
 * Checks the toon path by drawing tiny meshes into a recording device and comparing the calls and
 * shader constants it logged. DeviceToonTest prepares a renderer in shade mode 3, and each test
 * sets its state through impl, draws, and then reads gpu.calls or gpu.lastToon. Two parameterised
 * fixtures build on it: one feeds light and material values through the clamping, the other runs
 * the modes that draw wireframe. Because toon state is taken down only when a later draw needs the
 * fixed pipeline, some tests make a second, flat draw to see the clean-up.
 */
#include "core/renderer/renderer_impl_test_support.h"
#include "core/renderer/vertex_array.h"

namespace QL50::device_test {
namespace {

using namespace host::gpu;

class DeviceToonTest : public DeviceLayerTest
{
protected:
    void SetUp() override
    {
        DeviceLayerTest::SetUp();
        impl->SetTargetSize(1024, 768);
        SetTypicalState();
        // Mode 3 sends mesh draws through SetToonShading. Tests that need another mode override it
        // after SetUp.
        impl->SetShadeMode(3);
        // Drops the calls made while setting up, so that the log a test compares holds only what
        // it did itself.
        gpu.Clear();
    }

    void DrawMesh()
    {
        // The zeroed vertices are enough, as the tests look at calls and constants and not at
        // pixels. Three vertices in a triangle list make one primitive, the 1 in
        // DrawPrimitiveUP(4,1,32).
        TVertexArray array = TVertexArray::FromVertices(mesh, 3);
        impl->DrawPrimitive(kTriangleList, array);
    }

    // The calls that choose the program, the textures and the layout, and
    // the draws.
    std::vector<std::string> PipelineCalls() const
    {
        // Keeps the calls in the order they were made, so that a comparison checks sequence as
        // well as presence. The bracket in "SetTexture(" keeps out longer call names with the same
        // beginning, while "SetToonShading" has none and so also matches "SetToonShading(none)".
        std::vector<std::string> out;
        for (const std::string& call : gpu.calls) {
            for (const char* prefix :
                 {"SetToonShading", "SetTexture(", "SetVertexFormat", "DrawPrimitiveUP"}) {
                if (call.rfind(prefix, 0) == 0)
                    out.push_back(call);
            }
        }
        return out;
    }

    static std::vector<float> Register(const float r[4]) { return {r[0], r[1], r[2], r[3]}; }
    static std::vector<float> Row(const TVec4& v) { return {v.x, v.y, v.z, v.w}; }

    TVertex mesh[3] = {};
};

TEST_F(DeviceToonTest, AToonDrawGoesThroughTheToonProgramAndTheFixedPipelineComesBackAfter)
{
    impl->SetCurrentTexture(MakeDeviceTexture(gpu, 4, 4));
    impl->SetSecondTexture(MakeDeviceTexture(gpu, 8, 1));
    // Filter 1 is the value that makes SetupToonShading choose linear sampling for stage 0;
    // another value would give point sampling there.
    impl->SetTextureFilter(1);
    gpu.Clear();
    DrawMesh();
    T2dVertex flat[3] = {};
    TVertexArray array = TVertexArray::From2dVertices(flat, 3);
    impl->DrawPrimitive(kTriangleList, array);

    // The first texture is bound to stage 0 as usual and again to stage 3, the second to stage 2.
    // The flat draw then has to switch the program off and empty stages 3 and 2 before it sets its
    // own vertex format. The toon draw sets no vertex format.
    EXPECT_EQ(
        PipelineCalls(),
        (std::vector<std::string>{"SetTexture(0)", "SetToonShading", "SetTexture(3)", "SetTexture(2)",
                                  "DrawPrimitiveUP(4,1,32)", "SetToonShading(none)", "SetTexture(none)(3)",
                                  "SetTexture(none)(2)", "SetVertexFormat(322)", "DrawPrimitiveUP(4,1,24)"}));
    std::map<uint32_t, uint32_t> samplers = LastValues(gpu, "SetSamplerState");
    for (uint32_t type : {kSampMagFilter, kSampMinFilter, kSampMipFilter}) {
        EXPECT_EQ(samplers[type], uint32_t(kFilterLinear)) << "the normal cube follows the texture filter";
        // The map's keys are stage times 64 plus sampler type, so stage 3 starts at 192 and a
        // stage 0 key is the bare type.
        EXPECT_EQ(samplers[3 * 64 + type], uint32_t(kFilterLinear)) << "the texture's stage";
    }
    EXPECT_EQ(samplers[3 * 64 + kSampAddressU], uint32_t(kAddressWrap));
    EXPECT_EQ(samplers[3 * 64 + kSampAddressV], uint32_t(kAddressWrap));
}

TEST_F(DeviceToonTest, TheConstantsComeFromTheDeviceTransformsTheMaterialAndTheFirstLight)
{
    // The unequal scales 2, 1 and 4 become 0.5, 1 and 0.25 in the inverse, so passing the world
    // matrix itself for the normals would fail. The turn in the view keeps the product from coming
    // out the same in another order.
    TMat4 world(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
    TMat4 view(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1);
    TMat4 projection(1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.1f, 1, 0, 0, -0.1f, 0);
    impl->SetWorld(world);
    impl->SetView(view);
    impl->SetProjection(projection);
    TDeviceMaterial material;
    // The alpha of 0.1 must not reach the shader: register 2 of the pixel stage carries a fixed
    // 0.4 in its place.
    material.diffuse = TColor(0.2f, 0.4f, 0.6f, 0.1f);
    impl->SetMaterial(material);
    TLight light;
    light.direction = TVec3(0.0f, 0.6f, 0.8f);
    light.diffuse = TColor(0.9f, 0.8f, 0.7f, 1.0f);
    impl->SetLight(0, light);
    // A second light pointing along x would show up in registers 7 or 8 if anything but light 0
    // were read.
    TLight second;
    second.direction = TVec3(1.0f, 0.0f, 0.0f);
    impl->SetLight(1, second);
    DrawMesh();

    const ToonShading& toon = gpu.lastToon;
    TMat4 all = (world * view * projection).Transpose();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Register(toon.vertex[i]), Row(all.row[i])) << i;
    TMat4 inverse = world.Inverse();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Register(toon.vertex[4 + i]), Row(inverse.row[i])) << i;
    // Both directions are the first light's, towards it.
    EXPECT_EQ(Register(toon.vertex[7]), (std::vector<float>{0.0f, -0.6f, -0.8f, 1.0f}));
    // Negating the zero x gives -0.0f, which compares equal to 0.0f, so the expected value can be
    // written plainly.
    EXPECT_EQ(Register(toon.vertex[8]), (std::vector<float>{0.0f, -0.6f, -0.8f, 1.0f}));
    EXPECT_EQ(Register(toon.pixel[2]), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.4f}));
    EXPECT_EQ(Register(toon.pixel[3]), (std::vector<float>{0.9f, 0.8f, 0.7f, 1.0f}));
    EXPECT_EQ(toon.normalizationCube, nullptr) << "no device reset has made the cube yet";
}

// One row of the table: the light and material handed to the renderer, then the registers they
// must produce. towardsLight is compared with both vertex registers 7 and 8, and its w is 1 with a
// light and 0 without.
struct LightCase
{
    const char* name;
    bool enabled;
    TVec3 direction;
    TColor diffuse;
    TColor material;
    std::vector<float> towardsLight;
    std::vector<float> lightColour;
    std::vector<float> materialColour;
};

class DeviceToonLightTest : public DeviceToonTest, public ::testing::WithParamInterface<LightCase>
{
};

TEST_P(DeviceToonLightTest, LightAndMaterialConstantsAreClampedAsThePixelStageReadsThem)
{
    const LightCase& c = GetParam();
    TLight light;
    light.enabled = c.enabled ? 1 : 0;
    light.direction = c.direction;
    light.diffuse = c.diffuse;
    impl->SetLight(0, light);
    TDeviceMaterial material;
    material.diffuse = c.material;
    impl->SetMaterial(material);
    DrawMesh();

    const ToonShading& toon = gpu.lastToon;
    EXPECT_EQ(Register(toon.vertex[7]), c.towardsLight);
    EXPECT_EQ(Register(toon.vertex[8]), c.towardsLight);
    EXPECT_EQ(Register(toon.pixel[3]), c.lightColour);
    EXPECT_EQ(Register(toon.pixel[2]), c.materialColour);
}

// In OutOfRange the direction (0, -2, 5) is negated to (0, 2, -5) and then clamped to (0, 1, -1).
// Negative colours stay negative down to -1, as the range is not 0 to 1. NoLight still sends the
// material, so the black comes from the zero light registers alone.
INSTANTIATE_TEST_SUITE_P(Table, DeviceToonLightTest,
                         ::testing::Values(LightCase{"InRange",
                                                     true,
                                                     TVec3(0.5f, -0.5f, 0.25f),
                                                     TColor(0.5f, 0.25f, 1.0f, 0.0f),
                                                     TColor(1.0f, 0.0f, 0.5f, 1.0f),
                                                     {-0.5f, 0.5f, -0.25f, 1.0f},
                                                     {0.5f, 0.25f, 1.0f, 0.0f},
                                                     {1.0f, 0.0f, 0.5f, 0.4f}},
                                           LightCase{"OutOfRange",
                                                     true,
                                                     TVec3(0.0f, -2.0f, 5.0f),
                                                     TColor(2.0f, -3.0f, 0.5f, 4.0f),
                                                     TColor(1.5f, -2.0f, 0.3f, 9.0f),
                                                     {0.0f, 1.0f, -1.0f, 1.0f},
                                                     {1.0f, -1.0f, 0.5f, 1.0f},
                                                     {1.0f, -1.0f, 0.3f, 0.4f}},
                                           // Without a light the mesh comes out black.
                                           LightCase{"NoLight",
                                                     false,
                                                     TVec3(0.0f, 0.0f, 1.0f),
                                                     TColor(1.0f, 1.0f, 1.0f, 1.0f),
                                                     TColor(1.0f, 1.0f, 1.0f, 1.0f),
                                                     {0.0f, 0.0f, 0.0f, 0.0f},
                                                     {0.0f, 0.0f, 0.0f, 0.0f},
                                                     {1.0f, 1.0f, 1.0f, 0.4f}}),
                         [](const ::testing::TestParamInfo<LightCase>& info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(DeviceToonTest, ADeviceWithoutAToonProgramDrawsTheMeshLitAsUsual)
{
    // The refused call is still logged, but SetupToonShading returns before it marks the draw as
    // toon or binds stages 2 and 3. The ordinary path then sets its vertex format and draws, with
    // nothing to undo.
    gpu.failures["SetToonShading"] = kNotAvailable;
    DrawMesh();
    EXPECT_EQ(PipelineCalls(), (std::vector<std::string>{"SetToonShading", "SetVertexFormat(274)",
                                                         "DrawPrimitiveUP(4,1,32)"}));
    EXPECT_EQ(log.Count("DX Error: not available"), 1);
}

TEST_F(DeviceToonTest, OnlyMeshesAreToonShaded)
{
    // The kind passed to the array is what varies here; the same zeroed storage serves all three
    // draws.
    for (int kind : {kLitVertex, k2dVertex, kScreenVertex}) {
        TScreenVertex vertices[3] = {};
        TVertexArray array(kind, vertices, 3);
        impl->DrawPrimitive(kTriangleList, array);
    }
    EXPECT_TRUE(gpu.Calls("SetToonShading").empty());
}

class DeviceOutlineTest : public DeviceToonTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(DeviceOutlineTest, EveryModeThatDrawsWireframeGivesSolidFillingBackAfterItsDraw)
{
    impl->SetShadeMode(GetParam());
    DrawMesh();
    T2dVertex flat[3] = {};
    TVertexArray array = TVertexArray::From2dVertices(flat, 3);
    impl->DrawPrimitive(kTriangleList, array);
    std::vector<std::string> fill;
    for (const std::string& call : gpu.calls) {
        // The comma after the 8 keeps out states such as 80, whose text would otherwise begin the
        // same way.
        if (call.rfind("SetRenderState(8,", 0) == 0 || call.rfind("DrawPrimitiveUP", 0) == 0)
            fill.push_back(call);
    }
    // State 8 goes to 2 before the mesh and back to 3 before the flat draw. Left at 2, it would
    // turn everything drawn later into wireframe.
    EXPECT_EQ(fill, (std::vector<std::string>{"SetRenderState(8,2)", "DrawPrimitiveUP(4,1,32)",
                                              "SetRenderState(8,3)", "DrawPrimitiveUP(4,1,24)"}));
}

// 4 is the outline mode; the others are modes nothing else knows.
INSTANTIATE_TEST_SUITE_P(Modes, DeviceOutlineTest, ::testing::Values(4, 0, 5, 9));

} // namespace
} // namespace QL50::device_test
