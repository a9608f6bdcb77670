/*
 * Exercises TRenderer against a fake device that records draws, calls and options, with a log that
 * captures error messages. Tests open a frame with BeginDraw, enter a 2D or 3D block, draw, and
 * close in reverse order; geometry is gathered into batches, so draws are mostly counted after the
 * frame has ended. The renderer's own state block is read for what the device cannot show, such as
 * the mutex count, the bound textures and the statistics. The groups go from mode changes through
 * batching and texture binding to the platform slots and the statistics overlay, which run on a
 * fake clock.
 */
#include "core/renderer/renderer.h"

#include "core/platform/engine_services.h"
#include "core/platform/settings.h"
#include "core/platform/timer.h"
#include "core/renderer/draw_cache.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/renderer_test_support.h"

#include <atomic>

namespace QL50 {
namespace {

using RendererStateMachineTest = RendererTest;

TEST_F(RendererStateMachineTest, Begin2dOutsideABlockIsRefusedAndDrawsNothing)
{
    EXPECT_FALSE(m_renderer->Begin2d());
    EXPECT_FALSE(m_renderer->IsIn2d());
    DrawQuad();
    // Flushing forces out whatever had been batched, so that an empty draw list means the quad was
    // refused and not merely waiting.
    m_renderer->Flush();

    EXPECT_TRUE(m_log.Contains("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"));
    EXPECT_TRUE(m_log.Contains("DrawVertices called when not in Begin2d or Begin3d state"));
    EXPECT_TRUE(m_device->draws.empty());
}

TEST_F(RendererStateMachineTest, MisusedModeChangesAreLoggedAndRefused)
{
    // Each row opens one mode, then makes a call that must be refused. The lambdas capture
    // nothing, which lets them convert to the plain function pointer.
    struct Case
    {
        const char* name;
        bool start2d;
        bool start3d;
        bool (*call)(TRenderer&);
        const char* message;
    };
    const Case cases[] = {
        {"2d twice", true, false, [](TRenderer& r) { return r.Begin2d(); },
         "Begin2d called when already in Begin2d state"},
        {"2d inside 3d", false, true, [](TRenderer& r) { return r.Begin2d(); },
         "Begin2d called when already in Begin3d state"},
        {"3d inside 2d", true, false, [](TRenderer& r) { return r.Begin3d(); },
         "Begin3d called when already in Begin2d state"},
        {"3d twice", false, true, [](TRenderer& r) { return r.Begin3d(); },
         "Begin3d called when already in Begin3d state"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure inside the loop, which would otherwise not say which
        // row it came from.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_renderer->BeginDraw());
        if (c.start2d) {
            ASSERT_TRUE(m_renderer->Begin2d());
        }
        if (c.start3d) {
            ASSERT_TRUE(m_renderer->Begin3d());
        }
        EXPECT_FALSE(c.call(*m_renderer));
        EXPECT_TRUE(m_log.Contains(c.message));
        // The first mode stays in force.
        EXPECT_EQ(m_renderer->IsIn2d(), c.start2d);
        // Only one of the two modes was started, so these two checks also prove that the refused
        // call did not open the other one.
        EXPECT_EQ(m_renderer->IsIn3d(), c.start3d);
        // Closing the mode that was opened lets the next row start from a clean frame on the same
        // renderer.
        if (c.start2d)
            m_renderer->End2d();
        if (c.start3d)
            m_renderer->End3d();
        m_renderer->EndDraw();
    }
}

TEST_F(RendererStateMachineTest, EndingAModeThatIsNotOpenIsLogged)
{
    // No frame is open here either, yet the message is about the mode that was never begun.
    m_renderer->End2d();
    m_renderer->End3d();
    EXPECT_TRUE(m_log.Contains("End2d called when not in Begin2d state"));
    EXPECT_TRUE(m_log.Contains("End3d called when not in Begin3d state"));
}

TEST_F(RendererStateMachineTest, EndingAModeAfterTheFrameIsLoggedButStillEndsIt)
{
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    // The frame ends with the 2D block still open. The late End2d is reported but must clear the
    // mode all the same, or every later Begin2d would be refused as already open.
    m_renderer->EndDraw();
    m_renderer->End2d();
    EXPECT_TRUE(m_log.Contains("ERROR: Calling End2d after EndDraw or EndRenderTarget!"));
    EXPECT_FALSE(m_renderer->IsIn2d());
}

TEST_F(RendererStateMachineTest, Begin2dInstallsTheDefaultEffectWithItsSettingsReset)
{
    std::shared_ptr<T2dEffect> effect = m_renderer->GetDefault2dEffect();
    // Moves the settings away from the values expected below, so that the checks show Begin2d
    // resetting them and not just defaults that were never touched. The alpha test is the
    // exception: it is checked without having been changed.
    effect->SetBlendMode(TEffect::kBlendOpaque);
    effect->SetTextureFilter(TBasicEffect::kFilterPoint);
    effect->SetTextureAddress(TBasicEffect::kAddressWrap, TBasicEffect::kAddressMirror);
    effect->SetDepthTest(true);
    effect->SetCullMode(TEffect::kCullClockwise);
    effect->SetColorWrite(false);

    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    EXPECT_EQ(m_renderer->GetEffect(), effect);
    EXPECT_EQ(effect->GetBlendMode(), TEffect::kBlendNormal);
    EXPECT_EQ(effect->GetAlphaTest(), 1);
    EXPECT_EQ(effect->GetTextureFilter(), TBasicEffect::kFilterLinear);
    EXPECT_EQ(effect->GetTextureAddressU(), TBasicEffect::kAddressClamp);
    EXPECT_EQ(effect->GetTextureAddressV(), TBasicEffect::kAddressClamp);
    EXPECT_FALSE(effect->GetDepthTest());
    EXPECT_EQ(effect->GetCullMode(), TEffect::kCullNone);
    EXPECT_TRUE(effect->GetColorWrite());
    // View and world are identity; the projection maps the viewport to pixels.
    EXPECT_EQ(m_device->world, TMat4());
    EXPECT_EQ(m_device->CountCalls("SetOrthoProjection"), 1u);
    m_renderer->End2d();
    m_renderer->EndDraw();
}

TEST_F(RendererStateMachineTest, ASecond2dBlockDoesNotResendThe2dTransforms)
{
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    m_renderer->End2d();
    // Comparing the whole call count, and not just the transform calls, shows that re-entering 2D
    // with nothing changed costs no device call at all.
    size_t calls = m_device->calls.size();
    ASSERT_TRUE(m_renderer->Begin2d());
    EXPECT_EQ(m_device->calls.size(), calls);
    m_renderer->End2d();
    m_renderer->EndDraw();
}

TEST_F(RendererStateMachineTest, EffectCannotChangeInside2dAndTheDefaultStaysAfter)
{
    auto other = std::make_shared<T3dEffect>();
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    // Ignored because a 2D block draws with the default effect throughout. The request is not kept
    // for later: after End2d the default is still in force, and the same call has to be made again
    // to take effect.
    m_renderer->SetEffect(other);
    EXPECT_EQ(m_renderer->GetEffect(), m_renderer->GetDefault2dEffect());
    m_renderer->End2d();
    EXPECT_EQ(m_renderer->GetEffect(), m_renderer->GetDefault2dEffect());
    m_renderer->SetEffect(other);
    EXPECT_EQ(m_renderer->GetEffect(), other);
    m_renderer->EndDraw();
}

TEST_F(RendererStateMachineTest, TheMutexIsHeldForTheWholeFrame)
{
    TMutex& mutex = State().mutex;
    ASSERT_TRUE(m_renderer->BeginDraw());
    // BeginDraw takes the lock once and EndDraw gives it back, so the count is exactly 1 in
    // between on the drawing thread.
    EXPECT_EQ(mutex.LockCount(), 1);
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    m_renderer->EndDraw();
    EXPECT_EQ(mutex.LockCount(), 0);
}

TEST_F(RendererStateMachineTest, AFailedBeginDrawReleasesTheMutex)
{
    m_device->beginDrawResult = false;
    // A caller whose BeginDraw returned false has no frame to end, so the lock has to be released
    // here. Otherwise the count would stay at 1 and other threads could not get in.
    EXPECT_FALSE(m_renderer->BeginDraw());
    EXPECT_FALSE(m_renderer->IsInDrawBlock());
    EXPECT_EQ(State().mutex.LockCount(), 0);
}

TEST_F(RendererStateMachineTest, AStrayEndDrawDoesNotReleaseALockItDoesNotOwn)
{
    // Texture locking holds the same mutex outside any frame.
    TMutex& mutex = State().mutex;
    mutex.Lock();
    // With no frame open, EndDraw must leave the count alone. Dropping it to 0 would let another
    // thread in while the texture lock still relied on it.
    m_renderer->EndDraw();
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

TEST_F(RendererStateMachineTest, OptionsReachTheDeviceButInitcache)
{
    // Forgets the options sent before this point, so that the comparison below sees only the three
    // set here.
    m_device->options.clear();
    m_renderer->SetOption("initcache", "1");
    // The text holds no number, so the screen width reads 0, but the option is still passed on to
    // the device word for word.
    m_renderer->SetOption("width", "wide");
    m_renderer->SetOption("failure", "it broke");
    EXPECT_EQ(State().screenWidth, 0);
    EXPECT_EQ(m_device->options, (std::vector<std::string>{"width=wide", "failure=it broke"}));
    EXPECT_EQ(m_renderer->GetOption("gfxnull"), "0");
}

// Drawing and batching.

TEST_F(RendererTest, ARunOfQuadsWithEqualStateIsOneSubmission)
{
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    // The quads differ only in position, which is vertex data and not state, so they can all share
    // one batch.
    for (int i = 0; i < 100; ++i)
        DrawQuad(float(i), 0.0f);
    m_renderer->End2d();
    m_renderer->EndDraw();

    ASSERT_EQ(m_device->draws.size(), 1u);
    EXPECT_EQ(m_device->draws[0].primitive, kTriangleList);
    // Four corners and two triangles a quad.
    EXPECT_TRUE(m_device->draws[0].indexed);
    EXPECT_EQ(m_device->draws[0].count, 400);
    // 100 quads of two triangles with three indices each make 600, while the shared corners keep
    // the vertices at 400.
    EXPECT_EQ(m_device->draws[0].indices.size(), 600u);
}

TEST_F(RendererTest, EachStateChangeStartsANewSubmission)
{
    auto a = MakeTexture("a.png");
    auto b = MakeTexture("b.png");
    std::shared_ptr<T2dEffect> effect = m_renderer->GetDefault2dEffect();
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    effect->SetTexture(a);
    DrawQuad();
    DrawQuad();
    effect->SetTexture(b); // texture change
    DrawQuad();
    effect->SetBlendMode(TEffect::kBlendAdditiveAlpha); // effect change
    DrawQuad();
    DrawQuad();
    TRect clip(0, 0, 100, 100);
    m_renderer->PushClipRect(clip); // clip change
    DrawQuad();
    m_renderer->End2d();
    m_renderer->EndDraw();

    // The six quads fall into runs of 2, 1, 2 and 1, split by the texture, the blend mode and the
    // clip rectangle. At four vertices a quad that gives 8, 4, 8 and 4.
    ASSERT_EQ(m_device->draws.size(), 4u);
    EXPECT_EQ(m_device->draws[0].count, 8);
    EXPECT_EQ(m_device->draws[0].texture, a);
    EXPECT_EQ(m_device->draws[1].count, 4);
    EXPECT_EQ(m_device->draws[1].texture, b);
    EXPECT_EQ(m_device->draws[1].blendMode, TEffect::kBlendNormal);
    EXPECT_EQ(m_device->draws[2].count, 8);
    EXPECT_EQ(m_device->draws[2].blendMode, TEffect::kBlendAdditiveAlpha);
    EXPECT_EQ(m_device->draws[3].count, 4);
}

TEST_F(RendererTest, NothingReachesTheDeviceBeforeInitcache)
{
    // Replaces the fixture's renderer with one that has not been given the initcache option.
    TRenderer::DestroyInstance();
    auto device = std::make_unique<FakeDevice>();
    // The raw pointer has to be taken before the move, as the unique_ptr is empty afterwards. It
    // stays usable only while the renderer keeps the device.
    m_device = device.get();
    m_renderer = TRenderer::CreateInstance(std::move(device));
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    DrawQuad();
    m_renderer->End2d();
    m_renderer->EndDraw();
    // The frame and the 2D block both open normally; only the geometry fails to arrive.
    EXPECT_TRUE(m_device->draws.empty());
}

TEST_F(RendererTest, EveryPassOfAnEffectChainDrawsTheGeometry)
{
    auto first = std::make_shared<T3dEffect>();
    auto second = std::make_shared<T3dEffect>();
    second->SetBlendMode(TEffect::kBlendAdditiveAlpha);
    // Chains the passes: one DrawVertices call submits the mesh with the first effect's state and
    // then again with the second's, in that order.
    first->SetNext(second);

    ASSERT_TRUE(m_renderer->BeginDraw());
    // A 3D block draws with the effect already set, unlike Begin2d, which installs its own. It is
    // therefore chosen before Begin3d.
    m_renderer->SetEffect(first);
    ASSERT_TRUE(m_renderer->Begin3d());
    TVertex mesh[3];
    TVertexArray array = TVertexArray::FromVertices(mesh, 3);
    m_renderer->DrawVertices(kTriangleList, array);
    m_renderer->End3d();
    m_renderer->EndDraw();

    ASSERT_EQ(m_device->draws.size(), 2u);
    EXPECT_EQ(m_device->draws[0].blendMode, TEffect::kBlendNormal);
    EXPECT_EQ(m_device->draws[1].blendMode, TEffect::kBlendAdditiveAlpha);
    EXPECT_EQ(m_device->draws[1].kind, kMeshVertex);
}

TEST_F(RendererTest, A3dEffectGetsItsOwnLightsAndThenTheScenes)
{
    TLight own;
    own.diffuse = TColor(1.0f, 0.0f, 0.0f, 1.0f);
    TLight sceneOff;
    sceneOff.enabled = 0;
    TLight scene;
    scene.type = TLight::kPoint;
    // One disabled light and four enabled ones. The disabled one is dropped, and with the effect's
    // own light that leaves five candidates for the four places checked below.
    m_renderer->SetSceneLights({sceneOff, scene, scene, scene, scene});
    auto effect = std::make_shared<T3dEffect>();
    // Slot 2 is used on purpose: the light still comes out at index 0, so gaps in the effect's
    // slots are closed up.
    effect->SetLight(2, own);

    ASSERT_TRUE(m_renderer->BeginDraw());
    m_renderer->SetEffect(effect);
    ASSERT_TRUE(m_renderer->Begin3d());
    TVertex mesh[3];
    TVertexArray array = TVertexArray::FromVertices(mesh, 3);
    m_renderer->DrawVertices(kTriangleList, array);

    // The effect's light comes first, then scene lights until there are four, so the last enabled
    // scene light is left out.
    ASSERT_EQ(m_device->pending.lights.size(), 4u);
    EXPECT_EQ(m_device->pending.lights[0], own);
    EXPECT_EQ(m_device->pending.lights[1], scene);
    EXPECT_EQ(m_device->pending.lights[3], scene);
    // Without an ambient colour of its own the scene's "none given" is used.
    EXPECT_EQ(m_device->pending.ambient, TColor(0.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_EQ(m_device->pending.shadeMode, T3dEffect::kShadeSmooth);
    m_renderer->End3d();
    m_renderer->EndDraw();
}

// Binding textures.

using RendererBindTest = RendererTest;

TEST_F(RendererBindTest, BindingTheSameTextureAgainKeepsTheBatch)
{
    auto texture = MakeTexture("a.png");
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    m_renderer->GetDefault2dEffect()->SetTexture(texture);
    DrawQuad();
    // The effect has bound this texture already, so binding it directly must not flush. The quad
    // stays pending and nothing has reached the device.
    EXPECT_EQ(m_renderer->BindTexture(texture), texture);
    EXPECT_TRUE(State().drawCache->IsPending());
    EXPECT_TRUE(m_device->draws.empty());
    m_renderer->End2d();
    m_renderer->EndDraw();
}

TEST_F(RendererBindTest, RegionsOfOnePageShareTheBatch)
{
    auto page = MakeTexture("page", 1024, 1024);
    auto first = MakeTexture("first.png");
    auto second = MakeTexture("second.png");
    // Both textures are regions of one page. The page is what the device samples, so moving
    // between them needs no new batch.
    first->page = page;
    second->page = page;

    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    std::shared_ptr<T2dEffect> effect = m_renderer->GetDefault2dEffect();
    effect->SetTexture(first);
    DrawQuad();
    effect->SetTexture(second);
    DrawQuad();
    // The two records differ on purpose: deviceTexture is the page and decides batching, while
    // boundTexture is the region the caller named.
    EXPECT_EQ(State().deviceTexture, page);
    EXPECT_EQ(State().boundTexture, second);
    m_renderer->End2d();
    m_renderer->EndDraw();
    ASSERT_EQ(m_device->draws.size(), 1u);
    EXPECT_EQ(m_device->draws[0].count, 8);
}

TEST_F(RendererBindTest, ASlowTextureBindsAsNone)
{
    auto texture = MakeTexture("slow.png?slow");
    // This flag is what the fake texture reports as slow. The bind then returns null and records
    // no texture, so the caller can tell that it was turned down.
    texture->slow = true;
    EXPECT_EQ(m_renderer->BindTexture(texture), nullptr);
    EXPECT_EQ(State().boundTexture, nullptr);
}

TEST_F(RendererBindTest, AnAnimatedTextureBindsItsCurrentFramesRegion)
{
    auto frame = MakeTexture("frame");
    frame->page = MakeTexture("sheet", 512, 512);
    auto animation = MakeTexture("walk.xml");
    animation->animated = true;
    animation->currentFrame = frame;
    // Two steps are resolved here: the animation gives its current frame, and the frame gives the
    // page it lies on. The caller gets the frame back, not the animation or the page.
    EXPECT_EQ(m_renderer->BindTexture(animation), frame);
    EXPECT_EQ(State().deviceTexture, frame->page);

    // An animation without a current frame has nothing to sample, so the bind gives null and not
    // the animation itself.
    animation->currentFrame = nullptr;
    EXPECT_EQ(m_renderer->BindTexture(animation), nullptr);
}

// A texture whose load checks that the drawing thread let go of the renderer
// mutex while it waited. The loader may start the load a moment before the
// waiting thread lets go, so the probe waits for the mutex a while, as a real
// load that needs it would; a thread that kept it for the whole wait would
// leave the probe refused.
class MutexProbeTexture : public FakeTexture
{
public:
    MutexProbeTexture() : FakeTexture("probe.png", 8, 8) {}

    bool Load() override
    {
        TMutex& mutex = GetRendererState()->mutex;
        // The wait has a limit, so a drawing thread that kept the mutex makes the test fail and
        // not hang. Only a successful lock is undone.
        mutexWasFree = mutex.Lock(2000);
        if (mutexWasFree)
            mutex.Unlock();
        // Reports success even if the mutex was refused, so that the fault shows in mutexWasFree
        // and not as a failed load.
        return true;
    }

    // Atomic because the load may run on a loader thread while the test reads the result from its
    // own.
    std::atomic<bool> mutexWasFree{false};
};

TEST_F(RendererBindTest, ATextureIsLoadedInsideAFrameWithTheMutexLetGo)
{
    auto texture = std::make_shared<MutexProbeTexture>();
    TMutex& mutex = State().mutex;
    ASSERT_TRUE(m_renderer->BeginDraw());
    mutex.Lock(); // held twice, as a texture lock inside the frame would
    // The bind has to give up both levels of the lock while it waits, since releasing one of two
    // would still keep the loader out. It must then take both back, which is why the count is 2
    // again below.
    EXPECT_EQ(m_renderer->BindTexture(texture), texture);
    EXPECT_TRUE(texture->mutexWasFree);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(mutex.LockCount(), 2);
    mutex.Unlock();
    // The extra lock was undone just above, so this releases the frame's own and brings the count
    // to 0.
    m_renderer->EndDraw();
    EXPECT_EQ(mutex.LockCount(), 0);
}

// The platform's slots.

class RendererServicesTest : public RendererTest
{
protected:
    void TearDown() override
    {
        // The slots belong to the whole program, so they are emptied before the base fixture tears
        // down. Left in place, they would carry over into later tests.
        EngineServices().renderer = TEngineServices::Renderer();
        RendererTest::TearDown();
    }
};

TEST_F(RendererServicesTest, ThePlatformReachesTheRendererThroughItsSlots)
{
    InstallRendererServices();
    TEngineServices::Renderer& slots = EngineServices().renderer;
    // An instance exists already, so create must keep it and not build another.
    slots.create();
    EXPECT_EQ(TRenderer::GetInstance(), m_renderer);

    slots.setOption("width", "800");
    EXPECT_EQ(State().screenWidth, 800);
    // The slot takes a size, which becomes a rectangle from the origin; the later call decides the
    // result.
    slots.replaceClipRect(800, 600);
    slots.replaceClipRect(640, 480);
    EXPECT_EQ(m_renderer->GetClipRect(), TRect(0, 0, 640, 480));
    slots.pushViewport();
    // The slot takes no argument: what it pushes is the viewport the device has at that moment.
    EXPECT_EQ(State().viewportStack.back(), m_device->viewport);
    slots.toggleStatistics();
    EXPECT_TRUE(State().overlayVisible);
    slots.lock();
    EXPECT_EQ(State().mutex.LockCount(), 1);
    slots.unlock();
    EXPECT_EQ(State().mutex.LockCount(), 0);
}

// Frame statistics and the overlay.

// Each test starts far from the last: the time of the last thrash update is
// shared by the whole program.
unsigned g_fakeNow = 3000000000u;
// Returns the same time until a test moves it on, so the figures do not depend on how fast the
// machine runs.
unsigned FakeClock()
{
    return g_fakeNow;
}

class RendererStatisticsTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // Moves on by 1000 seconds, well past the one second that must separate two thrash
        // updates. The clock is not set back between tests, as that would put the last update in
        // the future.
        g_fakeNow += 1000000u;
        SetPlatformTimerSource(&FakeClock);
        // With no simulated video memory, each texture use counts in full, which makes the
        // expected thrash a matter of simple arithmetic.
        SetSetting("virtualvram", "0");
    }
    void TearDown() override
    {
        // The timer source and the setting both outlive the fixture, so they are undone here for
        // the tests that follow.
        SetPlatformTimerSource(nullptr);
        SetSetting("virtualvram", "");
        RendererTest::TearDown();
    }

    // One frame of one textured quad, step milliseconds after the last.
    void Frame(unsigned step, const std::shared_ptr<TTexture>& texture)
    {
        // Time moves before the frame opens and then stands still until it closes. A failed ASSERT
        // below leaves only this helper, not the test that called it.
        g_fakeNow += step;
        ASSERT_TRUE(m_renderer->BeginDraw());
        ASSERT_TRUE(m_renderer->Begin2d());
        m_renderer->GetDefault2dEffect()->SetTexture(texture);
        DrawQuad();
        m_renderer->End2d();
        m_renderer->EndDraw();
    }
};

TEST_F(RendererStatisticsTest, TheRateIsComputedOnEverySixtiethFrame)
{
    auto texture = MakeTexture("a.png", 256, 256);
    texture->storage = TPoint(256, 256);
    // The rate stays at 0 through 59 frames, as it is worked out only when the ring of 60 has come
    // round.
    for (int i = 0; i < 59; ++i) {
        Frame(16, texture);
        EXPECT_EQ(State().framesPerSecond, 0.0f);
    }
    EXPECT_EQ(State().frameTime, 16u);
    Frame(16, texture);
    // Sixty timestamps span 59 frame times.
    EXPECT_FLOAT_EQ(State().framesPerSecond, 60000.0f / (59 * 16));
    // With no simulated video memory every use is thrash in full.
    EXPECT_FLOAT_EQ(State().averageThrash, 262144.0f);
    // 256 by 256 texels at 4 bytes make 262144. Each frame uses the texture once, so the average
    // and the maximum agree.
    EXPECT_EQ(State().maximumThrash, 262144u);
}

TEST_F(RendererStatisticsTest, ThrashFiguresChangeAtMostOnceASecond)
{
    auto small = MakeTexture("small.png");
    small->storage = TPoint(16, 16);
    auto large = MakeTexture("large.png");
    large->storage = TPoint(64, 64);
    // 60 frames of 20 ms last 1200 ms, and the 16 by 16 texture costs 16 * 16 * 4 = 1024 bytes in
    // each of them.
    for (int i = 0; i < 60; ++i)
        Frame(20, small);
    EXPECT_EQ(State().maximumThrash, 1024u);

    // 60 frames of 10 ms: the rate changes, the thrash figures do not.
    for (int i = 0; i < 60; ++i)
        Frame(10, large);
    EXPECT_FLOAT_EQ(State().framesPerSecond, 60000.0f / (59 * 10));
    EXPECT_EQ(State().maximumThrash, 1024u);

    // The first 60 large frames ended 600 ms after the last thrash update, too soon for another.
    // These bring it to 1200 ms, so the maximum now becomes 64 * 64 * 4 = 16384.
    for (int i = 0; i < 60; ++i)
        Frame(10, large);
    EXPECT_EQ(State().maximumThrash, 16384u);
}

TEST_F(RendererStatisticsTest, AHiddenOverlayShowsNothing)
{
    auto texture = MakeTexture("a.png");
    Frame(16, texture);
    // The overlay is off unless toggled, and a hidden one must neither build its text nor fill its
    // box.
    EXPECT_EQ(State().overlayDraws, 0u);
    EXPECT_TRUE(State().overlayText.IsEmpty());
    EXPECT_TRUE(m_device->fills.empty());
}

TEST_F(RendererStatisticsTest, TheOverlayShowsTheFiguresOverABlackBox)
{
    auto texture = MakeTexture("a.png");
    texture->storage = TPoint(32, 32);
    SetSetting("current_sprite_count", "12");
    // Returns whether the overlay was visible before the call, so false means it has just been
    // switched on. The last line of the test gets true for the same reason.
    EXPECT_FALSE(m_renderer->ToggleStatsOverlay());
    for (int i = 0; i < 60; ++i)
        Frame(20, texture);
    // Cleared before the checks, so that a failed ASSERT cannot leave the count behind for another
    // test. The text was already built during the frames.
    SetSetting("current_sprite_count", "");

    EXPECT_EQ(State().overlayDraws, 60u);
    // 60000 / (59 * 20) is 50.85, shown as 50.8, and 32 * 32 * 4 is 4096 bytes, shown as 4kB. The
    // rate appears on the very frame that computes it, so the statistics have to be updated before
    // the overlay text is built.
    EXPECT_EQ(std::string(State().overlayText.c_str()),
              "Quillon Version 5.0.11.0 <br>50.8 FPS<tab pos='75'>20ms<tab pos='140'>Sprites: 12<br>Mem: "
              "0kB<tab pos='140'>AvgTexThrash: 4kB<br>MaxMem: 0kB<tab pos='140'>MaxTexThrash: 4kB<br>");
    ASSERT_FALSE(m_device->fills.empty());
    EXPECT_EQ(m_device->fills.back().rect, TRect(0, 0, 320, 64));
    EXPECT_EQ(m_device->fills.back().colour, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(m_renderer->ToggleStatsOverlay());
}

} // namespace
} // namespace QL50
