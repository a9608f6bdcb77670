/*
 * Drives the renderer implementation against a recording device and a recording front end, and
 * compares the calls they received, as text and in order. Most tests change some state, clear the
 * record, act, and then check either the whole list or the calls with a given prefix. Failures are
 * provoked by naming a device call and the result it should return. The tables cover primitive
 * counts, vertex kinds and viewport placement; the remaining tests deal with clipping, delayed
 * depth clears and rectangle fills.
 */
#include "core/renderer/renderer_impl_test_support.h"
#include "core/renderer/vertex_array.h"

namespace QL50::device_test {
namespace {

using namespace host::gpu;

class DeviceDrawTest : public DeviceLayerTest
{
protected:
    // The target size is set after the base set-up has run, and the record is then emptied so that
    // a test sees only its own calls. The expected rectangles below rely on this 1024 by 768
    // target.
    void SetUp() override
    {
        DeviceLayerTest::SetUp();
        impl->SetTargetSize(1024, 768);
        gpu.Clear();
    }

    T2dVertex vertices[8] = {};
};

// One draw: the primitive type, the number of vertices handed in and the number of primitives the
// device should be asked for.
struct CountCase
{
    int primitive;
    int vertices;
    int primitives;
};

class DevicePrimitiveCountTest : public DeviceDrawTest, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(DevicePrimitiveCountTest, DrawsWholePrimitivesOfTheVerticesGiven)
{
    TVertexArray array = TVertexArray::From2dVertices(vertices, GetParam().vertices);
    impl->DrawPrimitive(GetParam().primitive, array);
    EXPECT_EQ(gpu.Calls("DrawPrimitiveUP"),
              std::vector<std::string>{
                  Format("DrawPrimitiveUP(%d,%d,24)", GetParam().primitive, GetParam().primitives).c_str()});
}

// Leftover vertices are dropped, so 7 in a list give 2 triangles, and a strip or fan of 2 gives 0.
// Type 9 is unknown and passes its count through; a count of -3 is clamped to 0.
INSTANTIATE_TEST_SUITE_P(Table, DevicePrimitiveCountTest,
                         ::testing::Values(CountCase{kTriangleList, 7, 2}, CountCase{kTriangleStrip, 2, 0},
                                           CountCase{kTriangleFan, 2, 0}, CountCase{kTriangleFan, 5, 3},
                                           CountCase{kPointList, 5, 5}, CountCase{kLineList, 5, 2},
                                           CountCase{kLineStrip, 5, 4}, CountCase{9, 5, 5},
                                           CountCase{kTriangleList, -3, 0}));

struct KindCase
{
    int kind;
    uint32_t lighting;
    uint32_t format;
    uint32_t stride;
};

class DeviceVertexKindTest : public DeviceDrawTest, public ::testing::WithParamInterface<KindCase>
{
};

// Compares the complete list of calls, so it also shows that the commit sends nothing for
// untouched state and that lighting is set before the layout. Render state 137 is the lighting
// switch.
TEST_P(DeviceVertexKindTest, ChoosesLightingAndTheVertexLayout)
{
    // The same 2D vertices stand in for every kind, as only the calls matter here. Three vertices
    // at the largest stride take 96 bytes, well within the eight in the fixture.
    TVertexArray array(GetParam().kind, vertices, 3);
    impl->DrawPrimitive(kTriangleList, array);
    EXPECT_EQ(gpu.calls,
              (std::vector<std::string>{Format("SetRenderState(137,%d)", GetParam().lighting).c_str(),
                                        Format("SetVertexFormat(%d)", GetParam().format).c_str(),
                                        Format("DrawPrimitiveUP(4,1,%d)", GetParam().stride).c_str()}));
}

// Kind 7 is unknown and must behave like the mesh kind 0: lit, with a stride of 32.
INSTANTIATE_TEST_SUITE_P(Table, DeviceVertexKindTest,
                         ::testing::Values(KindCase{0, 1, kFormatMesh, 32},
                                           KindCase{1, 0, kFormatColoured, 24},
                                           KindCase{2, 0, kFormatColoured, 24},
                                           KindCase{3, 0, kFormatScreen, 28},
                                           KindCase{7, 1, kFormatMesh, 32}));

// Seven indices make 2 whole triangles, with the last index left over, while the vertex count of 4
// is passed on separately.
TEST_F(DeviceDrawTest, IndexedDrawsCountPrimitivesOfTheIndices)
{
    uint16_t indices[7] = {0, 1, 2, 2, 3, 0, 1};
    TVertexArray array = TVertexArray::From2dVertices(vertices, 4);
    impl->DrawIndexedPrimitive(kTriangleList, array, indices, 7);
    EXPECT_EQ(gpu.Calls("Draw"), std::vector<std::string>{"DrawIndexedPrimitiveUP(4,0,4,2,24)"});
}

TEST_F(DeviceDrawTest, OutlineMeshesAreDrawnAsWireframeAndFillingIsRestoredAfter)
{
    // The shade mode counts only for mesh kinds, which is why this test builds its array from
    // TVertex and not from the fixture's 2D vertices.
    impl->SetShadeMode(4);
    TVertex mesh[3] = {};
    TVertexArray array = TVertexArray::FromVertices(mesh, 3);
    impl->DrawPrimitive(kTriangleList, array);
    // Other state changes are filtered out. What remains must show wireframe set before the draw,
    // and solid filling restored and line smoothing switched off after it.
    std::vector<std::string> fill;
    for (const std::string& call : gpu.calls) {
        for (const char* prefix : {"SetRenderState(8,", "SetRenderState(176,", "DrawPrimitiveUP"}) {
            if (call.rfind(prefix, 0) == 0)
                fill.push_back(call);
        }
    }
    EXPECT_EQ(fill, (std::vector<std::string>{"SetRenderState(8,2)", "DrawPrimitiveUP(4,1,32)",
                                              "SetRenderState(8,3)", "SetRenderState(176,0)"}));
}

TEST_F(DeviceDrawTest, RunningOutOfVideoMemoryIsLoggedInAWordOfItsOwn)
{
    gpu.failures["DrawPrimitiveUP"] = kOutOfVideoMemory;
    TVertexArray array = TVertexArray::From2dVertices(vertices, 3);
    impl->DrawPrimitive(kTriangleList, array);
    EXPECT_EQ(log.Count("DrawVertices out of video memory"), 1);
    EXPECT_EQ(log.Count("DX Error"), 0);
    // The same draw with another failure takes the general path, which shows that the special
    // wording belongs to the memory error alone.
    gpu.failures["DrawPrimitiveUP"] = kInvalidCall;
    impl->DrawPrimitive(kTriangleList, array);
    EXPECT_EQ(log.Count("DX Error: invalid call (0x8876086c), File rendererimpl"), 1);
}

TEST_F(DeviceDrawTest, NothingIsDrawnWhileTheDeviceIsLost)
{
    // A BeginScene that reports a lost device marks the renderer unusable. The record is cleared
    // afterwards, so an empty list means that neither draw reached the device, not even to set
    // state.
    gpu.failures["BeginScene"] = kDeviceLost;
    impl->BeginDraw();
    gpu.Clear();
    TVertexArray array = TVertexArray::From2dVertices(vertices, 3);
    impl->DrawPrimitive(kTriangleList, array);
    uint16_t indices[3] = {0, 1, 2};
    impl->DrawIndexedPrimitive(kTriangleList, array, indices, 3);
    EXPECT_TRUE(gpu.calls.empty());
}

TEST_F(DeviceDrawTest, TransformsReachTheDeviceUnchanged)
{
    // Every element is different, so a transposed or shuffled matrix would show. Element m[3][0]
    // must be 13, the first of the last row.
    TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    impl->SetWorld(m);
    TMat4 out;
    impl->GetWorld(out);
    EXPECT_EQ(out, m);
    EXPECT_EQ(gpu.transforms[kTransformWorld].m[3][0], 13.0f);
    impl->SetView(m);
    impl->SetProjection(m);
    EXPECT_EQ(gpu.calls, (std::vector<std::string>{"SetTransform(256)", "GetTransform(256)",
                                                   "SetTransform(2)", "SetTransform(3)"}));
}

// A requested viewport, the conditions it meets and the rectangle the device should receive. The
// scale has an effect only when scaled is true, and the name becomes part of the test's name.
struct ViewportCase
{
    const char* name;
    TRect viewport;
    TPoint offset;
    bool scaled;
    float scale;
    int clientWidth;
    Viewport expected;
};

class DeviceViewportTest : public DeviceDrawTest, public ::testing::WithParamInterface<ViewportCase>
{
};

TEST_P(DeviceViewportTest, PlacesTheViewportInTheBackBuffer)
{
    const ViewportCase& c = GetParam();
    deviceHostView->offset = c.offset;
    deviceHostView->scaled = c.scaled;
    deviceHostView->scale = c.scale;
    gpu.clientWidth = c.clientWidth;
    impl->SetViewport(c.viewport.left, c.viewport.top, c.viewport.right, c.viewport.bottom);
    EXPECT_EQ(gpu.viewport.x, c.expected.x);
    EXPECT_EQ(gpu.viewport.y, c.expected.y);
    EXPECT_EQ(gpu.viewport.width, c.expected.width);
    EXPECT_EQ(gpu.viewport.height, c.expected.height);
    // The renderer still reports the rectangle as requested, although the device was given a
    // clamped and shifted one.
    EXPECT_EQ(impl->GetViewport(), c.viewport);
}

// For the second case, x of -10 is clamped to 0 and then moved by 170, the width is 100, and y is
// 5 + 3 = 8. For the last, 1024 scaled by 0.5 is 512, but the client width of 400 allows only 200;
// the height stays at 384.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceViewportTest,
    ::testing::Values(
        ViewportCase{"whole", TRect(0, 0, 1024, 768), TPoint(170, 0), false, 1, 1024, {170, 0, 1024, 768}},
        ViewportCase{
            "left of the target", TRect(-10, 5, 100, 50), TPoint(170, 3), false, 1, 1024, {170, 8, 100, 45}},
        ViewportCase{"beyond the right edge",
                     TRect(1024, 0, 1100, 10),
                     TPoint(170, 0),
                     false,
                     1,
                     1024,
                     {170 + 1023, 0, 1, 10}},
        ViewportCase{"scaled", TRect(10, 20, 110, 220), TPoint(), true, 0.5f, 1024, {5, 10, 50, 100}},
        ViewportCase{
            "cut to the client area", TRect(0, 0, 1024, 768), TPoint(), true, 0.5f, 400, {0, 0, 200, 384}}),
    [](const ::testing::TestParamInfo<ViewportCase>& info) {
        std::string name = info.param.name;
        // Parameter names in GoogleTest may not contain spaces.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(DeviceDrawTest, ARefusedViewportLeavesThePreviousOne)
{
    impl->SetViewport(10, 10, 20, 20);
    gpu.failures["SetViewport"] = kInvalidCall;
    impl->SetViewport(30, 30, 40, 40);
    EXPECT_EQ(impl->GetViewport(), TRect(10, 10, 20, 20));
    EXPECT_EQ(log.Count("DX Error"), 0) << "a refused viewport is not reported";
}

TEST_F(DeviceDrawTest, TheTwoDimensionalProjectionStartsAtTheHiddenPartOfTheViewport)
{
    impl->SetViewport(-10, 0, 100, 50);
    impl->SetOrthoProjection(0.0f, 1.0f);
    TMat4 expected;
    expected.SetOrtho(10.5f, 110.5f, 50.5f, 0.5f, 0.0f, 1.0f);
    TMat4 sent;
    impl->GetProjection(sent);
    EXPECT_EQ(sent, expected);

    // This viewport hangs over the right and bottom edges: 1100 is 76 past 1024 and 800 is 32 past
    // 768, so 24 by 68 of its 100 by 100 pixels remain visible.
    impl->SetViewport(1000, 700, 1100, 800);
    impl->SetOrthoProjection(0.0f, 1.0f);
    expected.SetOrtho(0.5f, 24.5f, 68.5f, 0.5f, 0.0f, 1.0f);
    impl->GetProjection(sent);
    EXPECT_EQ(sent, expected);
}

// The rectangle sent is moved by the draw offset, but the decision to switch on the test is made
// without it. Only the second rectangle, which ends at 700, cuts the target. In the third, the top
// is -5 + 4 = -1, which the record prints as an unsigned number.
TEST_F(DeviceDrawTest, TheScissorTestIsOnOnlyWhenTheClipRectangleCutsTheTarget)
{
    deviceHostView->offset = TPoint(170, 4);
    impl->SetClipRect(TRect(0, 0, 1024, 768));
    impl->SetClipRect(TRect(0, 0, 1024, 700));
    impl->SetClipRect(TRect(-5, -5, 2000, 2000));
    EXPECT_EQ(gpu.calls, (std::vector<std::string>{"SetScissorRect(170,4,1194,772)", "SetRenderState(174,0)",
                                                   "SetScissorRect(170,4,1194,704)", "SetRenderState(174,1)",
                                                   "SetScissorRect(165,4294967295,2170,2004)",
                                                   "SetRenderState(174,0)"}));
}

// The calls of a depth clear and of the draws around it.
std::vector<std::string> ClearAndDrawCalls(const std::vector<std::string>& calls)
{
    // Keeps the original order, which the tests compare. No prefix here begins another, so a call
    // is taken at most once.
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        for (const char* prefix : {"GetViewport", "SetViewport", "Clear", "DrawPrimitiveUP"}) {
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        }
    }
    return out;
}

// The clear covers the whole target between reading the device's viewport and restoring it. What
// comes back is the shifted rectangle, 10 + 170 = 180 across and 100 by 200 in size.
TEST_F(DeviceDrawTest, ClearingDepthLeavesTheCallersViewportAsItWas)
{
    deviceHostView->offset = TPoint(170, 0);
    impl->SetViewport(10, 20, 110, 220);
    gpu.Clear();
    impl->ClearZBuffer(1.0f);
    // Cleared on the first draw that tests depth.
    impl->SetDepthTest(true);
    TVertexArray array = TVertexArray::From2dVertices(vertices, 3);
    impl->DrawPrimitive(kTriangleList, array);
    EXPECT_EQ(ClearAndDrawCalls(gpu.calls),
              (std::vector<std::string>{"GetViewport", "SetViewport(0,0,1024,768)", "Clear(2,100)",
                                        "SetViewport(180,20,100,200)", "DrawPrimitiveUP(4,1,24)"}));
}

// Each round draws once with depth unused to settle the state, then asks for a clear and draws
// twice. A single clear is expected for the two draws, because the first one uses the request up;
// without depth the request stays pending.
TEST_F(DeviceDrawTest, ADepthClearWaitsForADrawThatUsesDepth)
{
    struct Case
    {
        const char* what;
        bool depthTest;
        bool depthWrite;
        bool cleared;
    };
    const Case cases[] = {
        {"neither", false, false, false},
        {"testing", true, false, true},
        {"writing", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        impl->SetDepthTest(false);
        impl->SetDepthWrite(false);
        TVertexArray array = TVertexArray::From2dVertices(vertices, 3);
        impl->DrawPrimitive(kTriangleList, array);
        gpu.Clear();
        impl->ClearZBuffer(1.0f);
        EXPECT_TRUE(gpu.Calls("Clear").empty());
        impl->SetDepthTest(c.depthTest);
        impl->SetDepthWrite(c.depthWrite);
        impl->DrawPrimitive(kTriangleList, array);
        impl->DrawPrimitive(kTriangleList, array);
        EXPECT_EQ(gpu.Calls("Clear").size(), c.cleared ? 1u : 0u);
        EXPECT_EQ(impl->IsDepthClearPending(), !c.cleared);
    }
    // A render target has a depth buffer of its own: the screen's clear is
    // done before the target is changed.
    impl->ClearZBuffer(1.0f);
    EXPECT_TRUE(impl->IsDepthClearPending());
    gpu.Clear();
    // No draw takes place here: leaving the render target must itself carry out the pending clear.
    impl->EndRenderTarget();
    EXPECT_FALSE(impl->IsDepthClearPending());
    EXPECT_EQ(gpu.Calls("Clear").size(), 1u);
}

class DeviceFillRectTest : public DeviceDrawTest
{
};

// The first rectangle has no width and the second has its top below its bottom. Neither may even
// open a frame.
TEST_F(DeviceFillRectTest, AnEmptyRectangleDoesNothing)
{
    impl->FillRect(10, 10, 10, 20, TColor(1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    impl->FillRect(10, 30, 20, 20, TColor(1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    EXPECT_TRUE(gpu.calls.empty());
    EXPECT_TRUE(frontEnd.calls.empty());
}

TEST_F(DeviceFillRectTest, IntoATextureItWritesPixelsWithoutTheDevice)
{
    // The pitch of 10 is wider than the width of 8, so columns 8 and 9 are padding. The right edge
    // of 20 is cut to 8 and the padding must stay zero. A lock count of 0 at the end shows that
    // the texture was unlocked again.
    auto texture = std::make_shared<DataTexture>(8, 4);
    texture->pitch = 10;
    texture->pixels.assign(40, 0u);
    impl->FillRect(2, 1, 20, 3, TColor(1.0f, 0.0f, 0.0f, 1.0f), texture);
    EXPECT_TRUE(gpu.calls.empty());
    EXPECT_EQ(texture->locks, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x) {
            bool inside = y >= 1 && y < 3 && x >= 2 && x < 8;
            EXPECT_EQ(texture->pixels[size_t(y) * 10 + x], inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    }
}

// The caller's state is deliberately unlike what the fill needs, so that both the change and its
// reversal can be seen. The rectangle is smaller than the viewport, which rules out the clear and
// forces a quad.
TEST_F(DeviceFillRectTest, OnTheTargetItCopiesAQuadAndGivesBackTheCallersState)
{
    auto texture = MakeDeviceTexture(gpu, 4, 4);
    impl->SetCurrentTexture(texture);
    impl->SetBlendMode(2);
    impl->SetDepthTest(true);
    impl->SetDepthWrite(true);
    impl->SetAlphaTest(9);
    impl->SetViewport(100, 50, 612, 434);
    gpu.Clear();
    impl->FillRect(110, 60, 130, 70, TColor(0.0f, 1.0f, 0.0f, 0.5f), nullptr);

    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"BeginDraw", "Begin2d", "End2d", "EndDraw"}));
    ASSERT_EQ(gpu.Calls("DrawPrimitiveUP"), std::vector<std::string>{"DrawPrimitiveUP(6,2,24)"});
    const auto* quad = reinterpret_cast<const T2dVertex*>(gpu.drawnVertices.back().data());
    // Corners are relative to the viewport at 100,50: 110,60 becomes 10,10 and 130,70 becomes
    // 30,20. An alpha of 0.5 is packed as 0x7F, with the fraction cut off.
    EXPECT_EQ(quad[0].x, 10.0f);
    EXPECT_EQ(quad[0].y, 10.0f);
    EXPECT_EQ(quad[2].x, 30.0f);
    EXPECT_EQ(quad[2].y, 20.0f);
    EXPECT_EQ(quad[0].color, 0x7F00FF00u) << std::hex << quad[0].color;
    std::map<uint32_t, uint32_t> states = LastValues(gpu, "SetRenderState");
    EXPECT_EQ(states[kRsSrcBlend], uint32_t(kBlendOne));
    EXPECT_EQ(states[kRsDestBlend], uint32_t(kBlendZero));
    EXPECT_EQ(states[kRsZEnable], 0u);
    EXPECT_EQ(states[kRsAlphaTestEnable], 0u);
    // Once only: the fill commits by itself before the draw, and the draw's own commit must not
    // send the empty texture again.
    EXPECT_EQ(gpu.Calls("SetTexture(none)").size(), 1u);

    const TDeviceState& pending = impl->GetPendingState();
    EXPECT_EQ(pending.texture, texture);
    EXPECT_EQ(pending.blendMode, 2);
    EXPECT_EQ(pending.depthTest, 1);
    EXPECT_EQ(pending.depthWrite, 1);
    EXPECT_EQ(pending.alphaTest, 9);
}

TEST_F(DeviceFillRectTest, InsideAThreeDimensionalBlockItLeavesAndReentersThreeDimensions)
{
    frontEnd.inFrame = true;
    frontEnd.in3d = true;
    // View and projection carry different factors, so mixing them up on the way back would be
    // noticed.
    frontEnd.view = TMat4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    frontEnd.projection = TMat4(3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1);
    TMat4 view = frontEnd.view;
    TMat4 projection = frontEnd.projection;
    impl->FillRect(0, 0, 10, 10, TColor(), nullptr);
    // The frame was already open, so there is no BeginDraw or EndDraw. The matrices come after
    // Begin3d.
    EXPECT_EQ(frontEnd.calls,
              (std::vector<std::string>{"End3d", "Begin2d", "End2d", "Begin3d", "SetViewMatrix",
                                        "SetWorldMatrix", "SetProjectionMatrix"}));
    EXPECT_EQ(frontEnd.view, view);
    EXPECT_EQ(frontEnd.projection, projection);
}

// With the frame refused, no EndDraw may follow, and the caller's blend mode must still be
// pending.
TEST_F(DeviceFillRectTest, AFrameThatCannotOpenDrawsNothing)
{
    frontEnd.beginDrawResult = false;
    impl->SetBlendMode(3);
    impl->FillRect(0, 0, 10, 10, TColor(), nullptr);
    EXPECT_EQ(frontEnd.calls, std::vector<std::string>{"BeginDraw"});
    EXPECT_TRUE(gpu.calls.empty());
    EXPECT_EQ(impl->GetPendingState().blendMode, 3);
}

TEST_F(DeviceFillRectTest, OnAScaledScreenTheRectangleIsScaled)
{
    deviceHostView->scaled = true;
    deviceHostView->scale = 0.5f;
    // With a 2D block already open the fill cannot take the clear path, so there is a quad to
    // inspect. At 0.5 the edges 31 and 41 give 15.5 and 20.5, which are cut to 15 and 20.
    frontEnd.inFrame = true;
    frontEnd.in2d = true;
    impl->SetViewport(0, 0, 1024, 768);
    impl->FillRect(10, 20, 31, 41, TColor(), nullptr);
    const auto* quad = reinterpret_cast<const T2dVertex*>(gpu.drawnVertices.back().data());
    EXPECT_EQ(quad[0].x, 5.0f);
    EXPECT_EQ(quad[0].y, 10.0f);
    EXPECT_EQ(quad[2].x, 15.0f);
    EXPECT_EQ(quad[2].y, 20.0f);
    EXPECT_TRUE(frontEnd.calls.empty()) << "an open 2D frame is used as it is";
}

} // namespace
} // namespace QL50::device_test
