/*
 * Checks render-target blocks, the clip and viewport stacks, FillRect and capture requests against
 * a device that records what reaches it. The tests drive m_renderer and then compare the device's
 * calls, draws and fills, the stacks and flags in State(), and the lock count of the mutex. Frames
 * and target blocks take the same mutex, so a count of 1 inside a block and 0 after it shows that
 * locks and unlocks pair up. CaptureTest adds texture hooks that decide by name which textures
 * have a surface.
 */
#include "core/renderer/draw_cache.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_test_support.h"
#include "core/renderer/texture_data.h"

namespace QL50 {
namespace {

using RenderTargetTest = RendererTest;

TEST_F(RenderTargetTest, ABlockDrawsIntoTheTargetAndHoldsTheMutex)
{
    auto target = MakeTexture("target", 128, 64);
    target->renderTarget = true;
    ASSERT_TRUE(m_renderer->BeginRenderTarget(target));
    EXPECT_TRUE(m_renderer->IsInDrawBlock());
    EXPECT_FALSE(m_renderer->IsDrawingToScreen());
    EXPECT_EQ(State().mutex.LockCount(), 1);
    EXPECT_EQ(m_device->CountCalls("ClearZBuffer 1.000000"), 1u);
    // Accepted without BeginDraw, because an open target block counts as a draw block as well.
    ASSERT_TRUE(m_renderer->Begin2d());
    DrawQuad();
    m_renderer->End2d();
    m_renderer->EndRenderTarget();

    EXPECT_FALSE(m_renderer->IsInDrawBlock());
    EXPECT_TRUE(m_renderer->IsDrawingToScreen());
    EXPECT_EQ(State().mutex.LockCount(), 0);
    // The batch is submitted before the device leaves the target.
    ASSERT_EQ(m_device->draws.size(), 1u);
    // Both iterators walk the same call list, so comparing them compares the order of the calls. A
    // missing "Draw" would give the end of the list and fail the check.
    auto draw = std::find(m_device->calls.begin(), m_device->calls.end(), "Draw");
    auto end = std::find(m_device->calls.begin(), m_device->calls.end(), "EndRenderTarget");
    EXPECT_LT(draw, end);
}

TEST_F(RenderTargetTest, ABlockCannotOpenInsideAFrame)
{
    auto target = MakeTexture("target", 128, 64);
    ASSERT_TRUE(m_renderer->BeginDraw());
    EXPECT_FALSE(m_renderer->BeginRenderTarget(target));
    EXPECT_EQ(m_device->CountCalls("BeginRenderTarget"), 0u);
    EXPECT_TRUE(m_renderer->IsInDrawBlock());
    EXPECT_TRUE(m_renderer->IsDrawingToScreen());
    // The one lock belongs to the open frame: the refused block must neither add a second nor give
    // this one back.
    EXPECT_EQ(State().mutex.LockCount(), 1);
    m_renderer->EndDraw();
}

TEST_F(RenderTargetTest, AFailedBeginReleasesTheMutexAndClearsNoDepth)
{
    auto target = MakeTexture("target", 128, 64);
    m_device->beginTargetResult = false;
    EXPECT_FALSE(m_renderer->BeginRenderTarget(target));
    EXPECT_FALSE(m_renderer->IsInDrawBlock());
    EXPECT_EQ(State().mutex.LockCount(), 0);
    // The depth clear follows the device's acceptance of the target, so a refused target must
    // leave no trace of it. Otherwise the clear would hit whatever the device was drawing to
    // before.
    EXPECT_EQ(m_device->CountCalls("ClearZBuffer 1.000000"), 0u);
}

TEST_F(RenderTargetTest, AStrayEndRenderTargetDoesNotReleaseALockItDoesNotOwn)
{
    TMutex& mutex = State().mutex;
    // The lock is taken here by hand, with no target block open. EndRenderTarget must see that it
    // has nothing to give back and leave the count at 1.
    mutex.Lock();
    m_renderer->EndRenderTarget();
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
}

// Clip rectangles.

TEST_F(RenderTargetTest, ClipRectanglesNestAndTheLastIsKept)
{
    EXPECT_EQ(m_renderer->GetClipRect(), TRect());
    const TRect outer(0, 0, 1024, 768);
    const TRect inner(10, 10, 100, 100);
    m_renderer->PushClipRect(outer);
    m_renderer->PushClipRect(inner);
    EXPECT_EQ(m_renderer->GetClipRect(), inner);
    EXPECT_EQ(m_device->clipRect, inner);
    m_renderer->PopClipRect();
    EXPECT_EQ(m_renderer->GetClipRect(), outer);
    EXPECT_EQ(m_device->clipRect, outer);
    // Only outer is left on the stack, so this pop changes nothing: the size stays 1 and outer is
    // still the answer.
    m_renderer->PopClipRect();
    EXPECT_EQ(m_renderer->GetClipRect(), outer);
    EXPECT_EQ(State().clipStack.size(), 1u);
}

TEST_F(RenderTargetTest, AClipChangeSubmitsTheBatchFirst)
{
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    DrawQuad();
    // The quad is still waiting in the batch under the old clipping. If the push did not submit it
    // first, it would be drawn clipped to 5 by 5.
    m_renderer->PushClipRect(TRect(0, 0, 5, 5));
    ASSERT_EQ(m_device->draws.size(), 1u);
    EXPECT_EQ(m_device->calls.back(), "SetClipRect");
    m_renderer->End2d();
    m_renderer->EndDraw();
}

// Viewports.

TEST_F(RenderTargetTest, PushAndPopRestoreThePreviousViewport)
{
    const TRect screen(0, 0, 1024, 768);
    const TRect small(100, 100, 200, 200);
    m_renderer->SetViewport(screen);
    m_renderer->PushViewport(small);
    EXPECT_EQ(m_renderer->GetViewport(), small);
    EXPECT_EQ(State().viewportStack, (std::vector<TRect>{screen, small}));
    m_renderer->PopViewport();
    EXPECT_EQ(m_renderer->GetViewport(), screen);
    EXPECT_EQ(State().viewportStack, (std::vector<TRect>{screen}));
    // Nothing to go back to.
    m_renderer->PopViewport();
    EXPECT_EQ(State().viewportStack.size(), 1u);
}

TEST_F(RenderTargetTest, SettingTheCurrentViewportAgainKeepsTheBatchAndTheProjection)
{
    ASSERT_TRUE(m_renderer->BeginDraw());
    // Set before Begin2d, which marks the projection as 2D; a real change of viewport afterwards
    // takes that mark away again.
    m_renderer->SetViewport(TRect(0, 0, 1024, 768));
    ASSERT_TRUE(m_renderer->Begin2d());
    DrawQuad();
    // The same rectangle is no change: the quad stays batched and the projection stays valid.
    m_renderer->SetViewport(TRect(0, 0, 1024, 768));
    EXPECT_TRUE(m_device->draws.empty());
    EXPECT_TRUE(State().projectionIs2d);
    // A different size ends both: the batch was meant for the old viewport, and the 2D projection
    // has to be set up anew.
    m_renderer->SetViewport(TRect(0, 0, 512, 384));
    EXPECT_EQ(m_device->draws.size(), 1u);
    EXPECT_FALSE(State().projectionIs2d);
    m_renderer->End2d();
    m_renderer->EndDraw();
}

// Filling.

TEST_F(RenderTargetTest, AFillOnTheScreenIsMovedIntoTheViewportAndClamped)
{
    struct Case
    {
        TRect viewport;
        // Relative to the viewport's top left corner, whereas filled is in screen coordinates.
        TRect rect;
        bool drawn;
        TRect filled;
    };
    // The third case moves (10, 10, 500, 20) by (100, 50) to (110, 60, 600, 70), and the
    // viewport's right edge cuts 600 to 300. In the fourth the viewport is larger than the screen,
    // so the screen's 1024 by 768 is the limit. The second starts at 1030, right of the screen,
    // and nothing is left to fill.
    const Case cases[] = {
        {TRect(0, 0, 1024, 768), TRect(-20, 10, 50, 60), true, TRect(0, 10, 50, 60)},
        {TRect(0, 0, 1024, 768), TRect(1030, 0, 1100, 10), false, TRect()},
        {TRect(100, 50, 300, 250), TRect(10, 10, 500, 20), true, TRect(110, 60, 300, 70)},
        {TRect(0, 0, 2048, 2048), TRect(1000, 700, 1500, 900), true, TRect(1000, 700, 1024, 768)},
    };
    const TColor red(1.0f, 0.0f, 0.0f, 1.0f);
    for (const Case& c : cases) {
        m_device->fills.clear();
        m_renderer->SetViewport(c.viewport);
        m_renderer->FillRect(&c.rect, &red);
        // Has to be an ASSERT: with no fill recorded, reading fills[0] below would run past the
        // end.
        ASSERT_EQ(m_device->fills.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(m_device->fills[0].rect, c.filled);
            EXPECT_EQ(m_device->fills[0].texture, nullptr);
        }
    }
}

TEST_F(RenderTargetTest, AFillOfARenderTargetOpensABlockOfItsOwn)
{
    auto target = MakeTexture("target", 128, 64);
    target->renderTarget = true;
    const TRect rect(0, 0, 500, 500);
    const TColor black(0.0f, 0.0f, 0.0f, 0.0f);
    m_renderer->SetViewport(TRect(0, 0, 1024, 768));
    m_renderer->PushClipRect(TRect(0, 0, 1024, 768));
    // No frame is open, so the fill can open and close a target block itself. The 500 by 500
    // rectangle is cut to the texture's 128 by 64, not to the larger screen viewport set above.
    m_renderer->FillRect(&rect, &black, target);

    EXPECT_EQ(m_device->CountCalls("BeginRenderTarget"), 1u);
    EXPECT_EQ(m_device->CountCalls("EndRenderTarget"), 1u);
    ASSERT_EQ(m_device->fills.size(), 1u);
    EXPECT_EQ(m_device->fills[0].rect, TRect(0, 0, 128, 64));
    // Viewport and clip rectangle are back as they were.
    EXPECT_EQ(m_renderer->GetViewport(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(m_renderer->GetClipRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(State().mutex.LockCount(), 0);
}

TEST_F(RenderTargetTest, AFillOfARenderTargetInsideAFrameFailsWithALogLine)
{
    auto target = MakeTexture("target", 128, 64);
    target->renderTarget = true;
    const TRect rect(0, 0, 10, 10);
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(m_renderer->BeginDraw());
    // The open frame makes the fill's own target block fail, and the fill is dropped instead of
    // landing on the screen.
    m_renderer->FillRect(&rect, &black, target);
    EXPECT_TRUE(m_device->fills.empty());
    EXPECT_TRUE(m_log.Contains(
        "Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed"));
    m_renderer->EndDraw();
}

TEST_F(RenderTargetTest, AFillOfAnotherTextureWritesItsPixelsClampedToIt)
{
    auto texture = MakeTexture("plain", 32, 16);
    const TColor white(1.0f, 1.0f, 1.0f, 1.0f);
    // Cut on three sides by the 32 by 16 texture: -5 becomes 0 and 100 becomes 32, while the
    // bottom edge 8 fits. The other rectangle starts at 40, beyond the width, so the two calls
    // leave one fill.
    const TRect inside(-5, -5, 100, 8);
    const TRect outside(40, 0, 50, 10);
    m_renderer->FillRect(&inside, &white, texture);
    m_renderer->FillRect(&outside, &white, texture);
    ASSERT_EQ(m_device->fills.size(), 1u);
    EXPECT_EQ(m_device->fills[0].rect, TRect(0, 0, 32, 8));
    EXPECT_EQ(m_device->fills[0].texture, texture);
}

// Capture requests.

class CaptureTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        TTextureHooks hooks;
        // A null answer means that the texture has no surface. The lambda captures nothing, so it
        // reaches the data through the static Data().
        hooks.getData = [](const TTexture& texture) -> TTextureData* {
            return texture.GetName() == "surface" ? &Data() : nullptr;
        };
        SetTextureHooks(hooks);
    }
    void TearDown() override
    {
        // Empty hooks replace this fixture's before the base tears down, so its lambda does not
        // stay installed.
        SetTextureHooks(TTextureHooks());
        RendererTest::TearDown();
    }
    static TTextureData& Data()
    {
        static TTextureData data;
        return data;
    }
};

TEST_F(CaptureTest, OnlyAScreenSizedSurfaceIsAccepted)
{
    auto good = MakeTexture("surface", 1024, 768);
    auto wrongSize = MakeTexture("surface", 1024, 512);
    auto noSurface = MakeTexture("null", 1024, 768);

    m_renderer->SetCaptureTexture(good);
    EXPECT_EQ(m_renderer->GetCaptureTexture(), good);
    // A refused request is no cancellation: after the wrong height and the missing surface, the
    // earlier good texture still stands.
    m_renderer->SetCaptureTexture(wrongSize);
    m_renderer->SetCaptureTexture(noSurface);
    EXPECT_EQ(m_renderer->GetCaptureTexture(), good);
    m_renderer->SetCaptureTexture(nullptr);
    EXPECT_EQ(m_renderer->GetCaptureTexture(), nullptr);
}

} // namespace
} // namespace QL50
