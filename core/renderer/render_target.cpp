// The renderer's render targets, fills, clip and viewport stacks and
// transforms. Each of them changes device state, so each submits what the
// draw cache holds first.

#include "core/platform/log.h"
#include "core/renderer/draw_cache.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/renderer_state.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"

#include <algorithm>

namespace QL50 {

namespace {

// False when the rectangle lies wholly outside (0, 0, width, height);
// otherwise clamps it to that area.
bool ClampToArea(TRect& r, int32_t width, int32_t height)
{
    // Edges that merely touch the area still pass: with width 800, a left of 800 gives an empty
    // rectangle and true. A span from -10 to 900 becomes 0 to 800.
    if (r.left > width || r.top > height || r.right < 0 || r.bottom < 0)
        return false;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return true;
}

} // namespace

// On success the state mutex stays locked until EndRenderTarget, so each true result needs that
// call. On false nothing is held and EndRenderTarget is not needed.
bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& target)
{
    TRendererState& s = *m_state;
    Flush();
    // Tested before the lock is taken, so this refusal has nothing to undo.
    if (IsInDrawBlock())
        return false;
    s.mutex.Lock();
    // Set first: the device places the target's viewport without the
    // screen's offset.
    s.inTarget = true;
    bool begun = m_device->BeginRenderTarget(target);
    s.inTarget = begun;
    s.inFrame = begun;
    if (!begun) {
        s.mutex.Unlock();
        return false;
    }
    ClearZBuffer(1.0f);
    return true;
}

void TRenderer::EndRenderTarget()
{
    TRendererState& s = *m_state;
    Flush();
    m_device->EndRenderTarget();
    // Read before the flags are cleared, since it tells whether BeginRenderTarget left the mutex
    // locked. Without it, a call with nothing open would unlock a mutex it does not hold.
    bool wasOpen = s.inFrame;
    s.inTarget = false;
    s.inFrame = false;
    if (wasOpen)
        s.mutex.Unlock();
}

void TRenderer::SetCaptureTexture(const std::shared_ptr<TTexture>& texture)
{
    TRendererState& s = *m_state;
    if (!texture) {
        s.captureTexture.reset();
        return;
    }
    // An unsuitable texture is ignored silently and the earlier capture texture stays in place;
    // only a null one clears it.
    if (texture->GetWidth() != s.screenWidth || texture->GetHeight() != s.screenHeight ||
        !GetTextureData(texture))
        return;
    s.captureTexture = texture;
}

std::shared_ptr<TTexture> TRenderer::GetCaptureTexture() const
{
    return m_state->captureTexture;
}

// Takes one of three ways: no target fills the current one within its viewport, a render target is
// opened and filled by drawing, and another texture has its pixels written by the device.
void TRenderer::FillRect(const TRect* rect, const TColor* colour, const std::shared_ptr<TTexture>& target)
{
    Flush();
    if (!rect || !colour)
        return;
    if (!target) {
        FillOnTarget(*rect, *colour);
        return;
    }

    TRect whole(0, 0, target->GetWidth(), target->GetHeight());
    if (target->IsRenderTarget()) {
        // Pushed before the target is opened and popped on both outcomes, so a failed begin also
        // leaves the caller's viewport and clip as they were.
        PushViewport(whole);
        PushClipRect(whole);
        if (BeginRenderTarget(target)) {
            FillOnTarget(*rect, *colour);
            EndRenderTarget();
        } else {
            LogLine(
                "Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
        }
        PopClipRect();
        PopViewport();
        return;
    }

    TRect r = *rect;
    if (!ClampToArea(r, whole.right, whole.bottom))
        return;
    m_device->FillRect(uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom), *colour,
                       target);
    m_state->projectionIs2d = false;
}

void TRenderer::FillOnTarget(const TRect& rect, const TColor& colour)
{
    TRect viewport = GetViewport();
    // The rectangle is relative to the viewport. With a viewport of (100, 50, 300, 250), (10, 10,
    // 400, 40) moves to (110, 60, 500, 90) and is cut to (110, 60, 300, 90).
    TRect r(rect.left + viewport.left, rect.top + viewport.top, rect.right + viewport.left,
            rect.bottom + viewport.top);
    r = TRect::Intersect(r, viewport);
    if (!ClampToArea(r, m_state->screenWidth, m_state->screenHeight))
        return;
    m_device->FillRect(uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom), colour,
                       nullptr);
    // The device's fill sets a projection of its own.
    m_state->projectionIs2d = false;
}

// Clip rectangles.

void TRenderer::PushClipRect(const TRect& rect)
{
    Flush();
    // The rectangle is taken as given, not cut to the one beneath, so a nested clip can be larger
    // than its parent.
    m_state->clipStack.push_back(rect);
    m_device->SetClipRect(rect);
}

void TRenderer::PopClipRect()
{
    std::vector<TRect>& stack = m_state->clipStack;
    // The bottom entry is never popped; it is the clip the others return to.
    if (stack.size() <= 1)
        return;
    Flush();
    stack.pop_back();
    m_device->SetClipRect(stack.back());
}

TRect TRenderer::GetClipRect() const
{
    const std::vector<TRect>& stack = m_state->clipStack;
    return stack.empty() ? TRect() : stack.back();
}

// Viewports: the top of the stack is always the current viewport.

TRect TRenderer::GetViewport() const
{
    return m_device->GetViewport();
}

void TRenderer::SetViewport(const TRect& rect)
{
    std::vector<TRect>& stack = m_state->viewportStack;
    if (stack.empty()) {
        stack.push_back(rect);
    } else if (stack.back() == rect) {
        // The same rectangle is sent to the device again, but held draws stay valid, so there is
        // no flush and the projection flag keeps its value.
        m_device->SetViewport(rect.left, rect.top, rect.right, rect.bottom);
        return;
    } else {
        stack.back() = rect;
    }
    m_state->projectionIs2d = false;
    Flush();
    m_device->SetViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushViewport(const TRect& rect)
{
    // Pushes a copy of the current viewport for SetViewport to overwrite: a stack of A becomes A,
    // A and then A, B.
    m_state->viewportStack.push_back(GetViewport());
    SetViewport(rect);
}

void TRenderer::PopViewport()
{
    std::vector<TRect>& stack = m_state->viewportStack;
    if (stack.size() < 2)
        return;
    // Set before the pop, while the top is still the old viewport. Popping first would make
    // SetViewport see an equal rectangle and skip the flush and the projection reset.
    SetViewport(stack[stack.size() - 2]);
    stack.pop_back();
}

// Transforms.

void TRenderer::SetWorldMatrix(const TMat4& m)
{
    Flush();
    // A flag left true would claim that the 2D transform is still on the device.
    m_state->worldIs2d = false;
    m_device->SetWorld(m);
}

void TRenderer::SetViewMatrix(const TMat4& m)
{
    Flush();
    m_state->viewIs2d = false;
    m_device->SetView(m);
}

void TRenderer::SetProjectionMatrix(const TMat4& m)
{
    Flush();
    m_state->projectionIs2d = false;
    m_device->SetProjection(m);
}

void TRenderer::Set2dProjection(float zNear, float zFar)
{
    Flush();
    m_state->projectionIs2d = false;
    m_device->SetOrthoProjection(zNear, zFar);
}

void TRenderer::ReadWorldMatrix(TMat4& out) const
{
    m_device->GetWorld(out);
}

void TRenderer::ReadViewMatrix(TMat4& out) const
{
    m_device->GetView(out);
}

void TRenderer::ReadProjectionMatrix(TMat4& out) const
{
    m_device->GetProjection(out);
}

TMat4 TRenderer::GetWorldMatrix() const
{
    // Without a device the read leaves this matrix untouched, so the caller gets a default TMat4.
    TMat4 m;
    ReadWorldMatrix(m);
    return m;
}

TMat4 TRenderer::GetViewMatrix() const
{
    TMat4 m;
    ReadViewMatrix(m);
    return m;
}

TMat4 TRenderer::GetProjectionMatrix() const
{
    TMat4 m;
    ReadProjectionMatrix(m);
    return m;
}

void TRenderer::ClearZBuffer(float depth)
{
    // Draws still held in the cache must be tested against the old depths, so they go out before
    // the clear.
    Flush();
    m_device->ClearZBuffer(depth);
}

} // namespace QL50
