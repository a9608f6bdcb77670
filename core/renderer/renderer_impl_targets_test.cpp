/*
 * Plays the device's life, render targets, back-buffer capture, cursor and toon cube map against a
 * device that records calls as text. A test sends state codes or drawing calls to impl, then
 * compares the recorded calls, the log text and the front end's calls with what the layer must
 * have done. Failures are planted by call name in gpu.failures and stay until cleared. Order
 * matters in the reset tests, since a finished reset arms the cube map only when the code before
 * it was the reset's beginning.
 */
#include "core/assets/loader.h"
#include "core/renderer/normalization_images.h"
#include "core/renderer/renderer_impl_test_support.h"

#include "host/window/window.h"

namespace QL50::device_test {
namespace {

using namespace host::gpu;

// Starts from a screen of 800 by 600 with an empty call list, so the sizes and call counts in the
// tests come from the test itself.
class DeviceLifeTest : public DeviceLayerTest
{
protected:
    void SetUp() override
    {
        // The base makes impl, so it must run before the target size is set. Clearing comes last
        // to drop whatever calls the setup recorded.
        DeviceLayerTest::SetUp();
        impl->SetTargetSize(800, 600);
        gpu.Clear();
    }

    void Reset()
    {
        // Both codes are needed in this order: kResetDone sets m_cubeWanted only if the previous
        // code was kResetBegins.
        impl->SetDeviceState(TRendererImpl::kResetBegins);
        impl->SetDeviceState(TRendererImpl::kResetDone);
    }
};

TEST_F(DeviceLifeTest, TheFirstToonDrawAfterAResetBuildsTheCubeMapOnlyWhenItWasReleased)
{
    impl->SetDeviceState(TRendererImpl::kCreated);
    Reset();
    EXPECT_FALSE(impl->HasNormalizationCube()) << "nothing has drawn toon shading yet";
    ASSERT_TRUE(impl->SetupToonShading());
    EXPECT_TRUE(impl->HasNormalizationCube());
    // The cube survives a plain reset, so m_cubeWanted becomes false and the count of created
    // cubes stays at 1.
    Reset();
    ASSERT_TRUE(impl->SetupToonShading());
    EXPECT_EQ(gpu.Calls("CreateCubeTexture(128)").size(), 1u);
    // A loss releases the cube. The following reset only marks it as wanted; the second creation
    // waits for the toon draw, which is why the count is checked before and after it.
    impl->SetDeviceState(TRendererImpl::kLost);
    EXPECT_FALSE(impl->HasNormalizationCube());
    Reset();
    EXPECT_EQ(gpu.Calls("CreateCubeTexture(128)").size(), 1u);
    ASSERT_TRUE(impl->SetupToonShading());
    EXPECT_EQ(gpu.Calls("CreateCubeTexture(128)").size(), 2u);
    impl->SetDeviceState(TRendererImpl::kDestroyed);
    EXPECT_FALSE(impl->HasNormalizationCube());
}

TEST_F(DeviceLifeTest, EveryResetForgetsTheAppliedStateAndTheCaches)
{
    // The light must be set before the reset, because kResetBegins switches off as many lights as
    // the pending state holds: here one, giving LightEnable(0,0).
    impl->SetLight(0, TLight());
    impl->SetBlendMode(1);
    impl->CommitState();
    impl->SetDeviceState(TRendererImpl::kResetBegins);
    EXPECT_EQ(impl->GetAppliedState().blendMode, -1);
    EXPECT_TRUE(impl->GetAppliedState().lights.empty());
    EXPECT_EQ(gpu.Calls("SetViewport").back(), "SetViewport(0,0,800,600)");
    EXPECT_EQ(gpu.Calls("LightEnable").back(), "LightEnable(0,0)");
    // Nothing pending has changed since the first commit, so state 27 can be sent again only if
    // the cached value was forgotten.
    gpu.Clear();
    impl->CommitState();
    EXPECT_EQ(gpu.Calls("SetRenderState(27,0)").size(), 1u) << "the caches were reset too";
}

TEST_F(DeviceLifeTest, ALossPausesTheLoaderOnceAndTheNextResetResumesIt)
{
    TLoader loader;
    impl->SetDeviceState(TRendererImpl::kLost);
    EXPECT_TRUE(loader.IsPaused());
    // The previous code is already kLost, so this one does not pause again. A second pause would
    // leave the loader paused after the single resume below.
    impl->SetDeviceState(TRendererImpl::kLost);
    impl->SetDeviceState(TRendererImpl::kResetBegins);
    EXPECT_FALSE(loader.IsPaused()) << "one resume undoes the single pause";
    impl->SetDeviceState(TRendererImpl::kResetDone);
    // Destruction after a loss does not resume the loader. It stays paused until the layer itself
    // goes, so impl is released while the loader still exists.
    impl->SetDeviceState(TRendererImpl::kLost);
    impl->SetDeviceState(TRendererImpl::kDestroyed);
    EXPECT_TRUE(loader.IsPaused());
    impl.reset();
    EXPECT_FALSE(loader.IsPaused()) << "the device layer's end lets the loader go";
}

TEST_F(DeviceLifeTest, DestructionLeavesTheLoaderAlone)
{
    TLoader loader;
    Reset();
    impl->SetDeviceState(TRendererImpl::kDestroyed);
    EXPECT_FALSE(loader.IsPaused());
    EXPECT_FALSE(impl->HasNormalizationCube());
}

TEST_F(DeviceLifeTest, ARefusedSceneStopsDrawingUntilTheDeviceIsReset)
{
    // The refusal sets m_deviceLost. The second BeginDraw then returns before it reaches the
    // device, so BeginScene stays at one call although the planted failure is gone.
    gpu.failures["BeginScene"] = kDeviceLost;
    EXPECT_FALSE(impl->BeginDraw());
    EXPECT_EQ(log.Count("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene"), 1);
    gpu.failures.clear();
    EXPECT_FALSE(impl->BeginDraw());
    EXPECT_EQ(gpu.Calls("BeginScene").size(), 1u);
    EXPECT_FALSE(impl->IsDeviceUsable());

    // The loss alone does not permit drawing again; kResetDone, the second half of Reset, clears
    // m_deviceLost.
    impl->SetDeviceState(TRendererImpl::kLost);
    Reset();
    EXPECT_TRUE(impl->IsDeviceUsable());
    EXPECT_TRUE(impl->BeginDraw());
}

TEST_F(DeviceLifeTest, OtherSceneFailuresAreReportedWithoutLosingTheDevice)
{
    // A result other than kDeviceLost goes to the error report and leaves m_deviceLost unset, so
    // the next frame may try again.
    gpu.failures["BeginScene"] = kInvalidCall;
    EXPECT_FALSE(impl->BeginDraw());
    EXPECT_EQ(log.Count("DX Error: invalid call"), 1);
    EXPECT_TRUE(impl->IsDeviceUsable());
}

// Tests of BeginRenderTarget and EndRenderTarget, where the target, rectangle and viewport of the
// screen must come back whichever way drawing ends.
class DeviceRenderTargetTest : public DeviceLifeTest
{
};

TEST_F(DeviceRenderTargetTest, ATextureThatIsNoRenderTargetIsRefusedSilently)
{
    auto plain = MakeDeviceTexture(gpu, 64, 64);
    gpu.Clear();
    EXPECT_FALSE(impl->BeginRenderTarget(plain));
    EXPECT_FALSE(impl->BeginRenderTarget(nullptr));
    // The hook answers for a region with its page's data, and this page is a render target. Only
    // the check for an atlas page keeps the region from being accepted.
    auto region = std::make_shared<DataTexture>(8, 8);
    region->page = MakeDeviceTexture(gpu, 64, 64, true);
    gpu.Clear();
    EXPECT_FALSE(impl->BeginRenderTarget(region));
    EXPECT_TRUE(gpu.calls.empty());
    EXPECT_TRUE(frontEnd.calls.empty());
    EXPECT_EQ(log.Text(), "");
}

TEST_F(DeviceRenderTargetTest, DrawingIntoATargetUsesItsSizeWithoutTheScreensOffset)
{
    // The image is 100 by 50 in storage of 128 by 64. The target rectangle must follow the image,
    // and the screen offset of (170,10) must not move the viewport.
    deviceHostView->offset = TPoint(170, 10);
    auto target = MakeDeviceTexture(gpu, 100, 50, true, 128, 64);
    gpu.Clear();
    ASSERT_TRUE(impl->BeginRenderTarget(target));
    EXPECT_EQ(gpu.target, target->data.deviceTexture);
    EXPECT_FALSE(impl->IsDrawingToScreen());
    EXPECT_EQ(impl->GetTargetRect(), TRect(0, 0, 100, 50));
    EXPECT_EQ(frontEnd.calls,
              (std::vector<std::string>{"PushViewport(0,0,100,50)", "SetViewport(0,0,100,50)"}));
    impl->SetViewport(0, 0, 100, 50);
    EXPECT_EQ(gpu.Calls("SetViewport").back(), "SetViewport(0,0,100,50)");

    gpu.Clear();
    impl->EndRenderTarget();
    // The scene ends before the target is switched back. The saved target was null, which the
    // recording device writes as the back buffer.
    EXPECT_EQ(gpu.calls, (std::vector<std::string>{"EndScene", "SetRenderTarget(back buffer)"}));
    EXPECT_EQ(frontEnd.calls.back(), "PopViewport");
    EXPECT_EQ(impl->GetTargetRect(), TRect(0, 0, 800, 600));
    EXPECT_TRUE(impl->IsDrawingToScreen());
}

TEST_F(DeviceRenderTargetTest, ATargetWhoseSceneCannotBeginGivesTheScreenBack)
{
    auto target = MakeDeviceTexture(gpu, 64, 64, true);
    // BeginScene fails after the target and viewport were already switched, so this covers the
    // path that undoes them through FinishRenderTarget.
    gpu.failures["BeginScene"] = kInvalidCall;
    EXPECT_FALSE(impl->BeginRenderTarget(target));
    EXPECT_EQ(gpu.target, nullptr);
    EXPECT_EQ(impl->GetTargetRect(), TRect(0, 0, 800, 600));
    EXPECT_TRUE(impl->IsDrawingToScreen());
    EXPECT_EQ(frontEnd.calls.back(), "PopViewport");
}

TEST_F(DeviceRenderTargetTest, ATargetWithoutADeviceTextureIsRefused)
{
    auto target = MakeDeviceTexture(gpu, 64, 64, true);
    // The render target flag remains while the device texture is gone. The refusal comes before
    // anything is saved or pushed, hence no front end call to undo.
    target->data.deviceTexture.reset();
    EXPECT_FALSE(impl->BeginRenderTarget(target));
    EXPECT_TRUE(impl->IsDrawingToScreen());
    EXPECT_TRUE(frontEnd.calls.empty());
}

TEST_F(DeviceRenderTargetTest, WithoutADeviceTargetsAreRefusedWithAMessage)
{
    auto target = MakeDeviceTexture(gpu, 64, 64, true);
    // The device is taken away after the texture is made, since a texture that is no render target
    // would be refused earlier, without the message.
    deviceHostView->m_device = nullptr;
    EXPECT_FALSE(impl->BeginRenderTarget(target));
    impl->EndRenderTarget();
    EXPECT_EQ(log.Count("BeginRenderTarget called with no D3D device active."), 1);
    EXPECT_EQ(log.Count("EndRenderTarget called with no D3D device active."), 1);
}

class DeviceCaptureTest : public DeviceLifeTest
{
};

TEST_F(DeviceCaptureTest, TheBackBufferIsCopiedIntoTheCaptureTextureAtTheEndOfTheFrame)
{
    // The texture's storage is wider than the image: rows of the copy are
    // still read one image width apart.
    auto capture = MakeDeviceTexture(gpu, 800, 600, false, 1024, 1024);
    // The front end's capture slot is the request: EndDraw reads it after ending the scene and
    // empties it once the copy was attempted.
    frontEnd.capture = capture;
    impl->EndDraw(true);
    EXPECT_EQ(gpu.Calls("ReadBackBuffer"), std::vector<std::string>{"ReadBackBuffer(800,600)"});
    auto& pixels = static_cast<MemoryTexture&>(*capture->data.deviceTexture).pixels;
    EXPECT_EQ(pixels[0], 0u);
    // Storage rows are 1024 apart, so this is the texel at (5,1), and the back buffer holds 1 *
    // 65536 + 5 there. Index 599 * 1024 + 799 is the last texel of the image.
    EXPECT_EQ(pixels[1024 + 5], 65536u + 5u);
    EXPECT_EQ(pixels[599 * 1024 + 799], 599u * 65536u + 799u);
    EXPECT_EQ(pixels[800], 0u) << "nothing beyond the image";
    EXPECT_EQ(frontEnd.capture, nullptr);
}

TEST_F(DeviceCaptureTest, ACaptureTextureWithoutASurfaceIsTriedEveryFrame)
{
    auto capture = MakeDeviceTexture(gpu, 800, 600);
    // With no surface the capture returns before it empties the slot, so two frames give two
    // messages and the request remains.
    capture->data.deviceTexture.reset();
    frontEnd.capture = capture;
    impl->EndDraw(true);
    impl->EndDraw(true);
    EXPECT_EQ(log.Count("Error getting the DX surface for a capture texture!"), 2);
    EXPECT_EQ(frontEnd.capture, capture);
    EXPECT_TRUE(gpu.Calls("ReadBackBuffer").empty());
}

TEST_F(DeviceCaptureTest, ABackBufferThatCannotBeReadDropsTheCapture)
{
    frontEnd.capture = MakeDeviceTexture(gpu, 800, 600);
    // A failed read, unlike a missing surface, still empties the slot: the capture is not repeated
    // at the next frame.
    gpu.failures["ReadBackBuffer"] = kInvalidCall;
    impl->EndDraw(true);
    EXPECT_EQ(log.Count("Failed to get a back buffer surface from DirectX"), 1);
    EXPECT_EQ(frontEnd.capture, nullptr);
}

class DeviceCursorTest : public DeviceLifeTest
{
};

TEST_F(DeviceCursorTest, ACursorTextureWithoutPixelsOnTheDeviceIsLoggedAndIgnored)
{
    auto texture = MakeDeviceTexture(gpu, 32, 32);
    texture->data.deviceTexture.reset();
    gpu.Clear();
    impl->SetCursorTexture(texture, 1, 2);
    impl->SetCursorTexture(nullptr, 1, 2);
    EXPECT_EQ(log.Count("ERROR setting cursor: Cursor surface null."), 1);
    EXPECT_TRUE(gpu.calls.empty());
}

TEST_F(DeviceCursorTest, ACursorTextureBecomesTheCursorWithItsHotSpot)
{
    auto texture = MakeDeviceTexture(gpu, 32, 32);
    gpu.Clear();
    impl->SetCursorTexture(texture, 3, 4);
    EXPECT_EQ(gpu.calls, std::vector<std::string>{"SetCursorProperties(3,4)"});
}

TEST_F(DeviceCursorTest, PositionsAreInGameCoordinates)
{
    // The draw offset is subtracted from client positions: (0,0) becomes (-170,-20), and (300,40)
    // becomes (130,20). The request for (-1,5) moves nothing and returns the unchanged position.
    deviceHostView->offset = TPoint(170, 20);
    gpu.cursorX = 0;
    gpu.cursorY = 0;
    EXPECT_EQ(impl->GetClientCursorPos(), TPoint(-170, -20));
    EXPECT_EQ(impl->SetCursorPosition(-1, 5), TPoint(-170, -20));
    EXPECT_TRUE(gpu.Calls("SetCursorPosition").empty());
    EXPECT_EQ(impl->SetCursorPosition(300, 40), TPoint(130, 20));
}

// Checks the six face images against NormalizationTexel and follows them into the cube. FaceImage
// supplies the same texels through the texture hook.
class DeviceNormalizationCubeTest : public DeviceLifeTest
{
protected:
    static std::shared_ptr<TTexture> FaceImage(const str& name)
    {
        // The image the texture family would decode from the registered file.
        int face = 0;
        // The face is found by comparing image names, so name must be one of the six.
        while (face < 6 && name != NormalizationImageName(face))
            ++face;
        auto texture = std::make_shared<DataTexture>(kNormalizationEdge, kNormalizationEdge);
        texture->pitch = kNormalizationEdge;
        texture->pixels.resize(size_t(kNormalizationEdge) * kNormalizationEdge);
        for (int y = 0; y < kNormalizationEdge; ++y) {
            for (int x = 0; x < kNormalizationEdge; ++x) {
                uint8_t rgb[3];
                NormalizationTexel(face, x, y, rgb);
                // Packed with full alpha on top, then red, green and blue: the bytes 200, 53, 53
                // become 0xFFC83535.
                texture->pixels[size_t(y) * kNormalizationEdge + x] =
                    0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            }
        }
        return texture;
    }
};

TEST_F(DeviceNormalizationCubeTest, TexelsHoldUnitDirections)
{
    uint8_t rgb[3];
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 4; ++corner) {
            // The two bits of corner choose x and y as 0 or 127. At a corner the three components
            // are about equally large, 0.577 in size, so a byte is 200 for a positive one and 53
            // for a negative one.
            NormalizationTexel(face, corner & 1 ? 127 : 0, corner & 2 ? 127 : 0, rgb);
            for (uint8_t c : rgb)
                EXPECT_TRUE(c == 200 || c == 53) << face << " " << int(c);
        }
    }
    // Near the middle of a face the direction runs along one axis, so that component reaches an
    // end of its range: 253 on face 0 and 0 on face 5.
    NormalizationTexel(0, 63, 64, rgb);
    EXPECT_EQ(rgb[0], 253);
    NormalizationTexel(5, 64, 64, rgb);
    EXPECT_EQ(rgb[2], 0);
}

TEST_F(DeviceNormalizationCubeTest, TheImagesArePngFilesOfTheseTexels)
{
    for (int face = 0; face < 6; ++face) {
        const std::string& png = NormalizationImagePng(face);
        std::string rgba;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(host::window::DecodePngRgba(reinterpret_cast<const unsigned char*>(png.data()),
                                                png.size(), &rgba, &width, &height));
        ASSERT_EQ(width, 128);
        ASSERT_EQ(height, 128);
        // Steps of 9 and 7 sample 15 rows and 19 columns, 285 texels a face, instead of comparing
        // all 16384.
        for (int y = 0; y < 128; y += 9) {
            for (int x = 0; x < 128; x += 7) {
                uint8_t rgb[3];
                NormalizationTexel(face, x, y, rgb);
                const char* p = &rgba[(size_t(y) * 128 + x) * 4];
                EXPECT_EQ(uint8_t(p[0]), rgb[0]);
                EXPECT_EQ(uint8_t(p[1]), rgb[1]);
                EXPECT_EQ(uint8_t(p[2]), rgb[2]);
            }
        }
    }
}

TEST_F(DeviceNormalizationCubeTest, EveryFaceIsWrittenFromItsImage)
{
    // Replaces the hooks from SetUp, which had no get function, before the toon draw that builds
    // the cube.
    InstallTestTextureHooks(&FaceImage);
    Reset();
    ASSERT_TRUE(impl->SetupToonShading());
    ASSERT_TRUE(gpu.lastCube);
    for (int face = 0; face < 6; ++face) {
        auto expected = std::static_pointer_cast<DataTexture>(FaceImage(NormalizationImageName(face)));
        EXPECT_EQ(gpu.lastCube->faces[size_t(face)], expected->pixels) << face;
    }
}

TEST_F(DeviceNormalizationCubeTest, ACubeTheDeviceCannotMakeIsTriedAtTheNextReset)
{
    gpu.failures["CreateCubeTexture"] = kOutOfVideoMemory;
    Reset();
    // Toon setup succeeds even without the cube. The attempt uses up m_cubeWanted, so the next
    // draw does not try again although creation would now work.
    ASSERT_TRUE(impl->SetupToonShading());
    EXPECT_FALSE(impl->HasNormalizationCube());
    EXPECT_EQ(log.Count("DX Error: out of video memory (0x8876017c)"), 1);
    gpu.failures.clear();
    ASSERT_TRUE(impl->SetupToonShading());
    EXPECT_FALSE(impl->HasNormalizationCube()) << "tried once per reset, not at every draw";
    Reset();
    ASSERT_TRUE(impl->SetupToonShading());
    EXPECT_TRUE(impl->HasNormalizationCube());
}

TEST_F(DeviceLifeTest, ResourceStatisticsAreUnavailable)
{
    impl->EnableResourceStats(true);
    // Switching off logs nothing; the two messages come from switching on and from the dump.
    impl->EnableResourceStats(false);
    impl->DumpResourceStats();
    EXPECT_EQ(log.Count("Resource statistics are not available on this drawing device."), 2);
}

} // namespace
} // namespace QL50::device_test
