// Draws from the caller's memory, the transforms, the viewport with its
// pixel-exact 2D projection, the scissor rectangle, the depth clear and
// rectangle fills.

#include "core/platform/log.h"
#include "core/renderer/renderer_front_end.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"
#include "core/renderer/vertex_array.h"

#include <algorithm>
#include <cstring>

namespace QL50 {
namespace {

// Rows go to rows with no transposition: the x of row 3 lands in m[3][0]. FromDevice is the exact
// inverse, so a matrix that is set and read back compares equal.
host::gpu::Matrix ToDevice(const TMat4& m)
{
    host::gpu::Matrix out;
    for (int i = 0; i < 4; ++i) {
        out.m[i][0] = m.row[i].x;
        out.m[i][1] = m.row[i].y;
        out.m[i][2] = m.row[i].z;
        out.m[i][3] = m.row[i].w;
    }
    return out;
}

TMat4 FromDevice(const host::gpu::Matrix& m)
{
    TMat4 out;
    for (int i = 0; i < 4; ++i)
        out.row[i] = TVec4(m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]);
    return out;
}

// A kind that is not listed gets the mesh layout, in step with PrepareDraw, which also lights
// every kind but these three.
uint32_t FormatOfKind(int kind)
{
    switch (kind) {
    case kLitVertex:
    case k2dVertex:
        return host::gpu::kFormatColoured;
    case kScreenVertex:
        return host::gpu::kFormatScreen;
    default:
        return host::gpu::kFormatMesh;
    }
}

// Vertices left over from an incomplete primitive are dropped: 7 vertices in a triangle list make
// 2 triangles. Strips and fans can go below zero, 0 vertices giving -2, so callers must clamp the
// result. An unknown primitive type counts one primitive for each vertex.
int PrimitiveCount(int primitive, int count)
{
    switch (primitive) {
    case kPointList:
        return count;
    case kLineList:
        return count / 2;
    case kLineStrip:
        return count - 1;
    case kTriangleList:
        return count / 3;
    case kTriangleStrip:
    case kTriangleFan:
        return count - 2;
    default:
        return count;
    }
}

} // namespace

void TRendererImpl::ApplyVertexKind(int kind)
{
    // Not reported: the draw that follows reports what goes wrong.
    if (host::gpu::Device* device = Device())
        device->SetVertexFormat(FormatOfKind(kind));
}

// Brings the device into line for one draw and returns the number of primitives, never negative.
// It may switch on wireframe or toon shading, so a caller has to run EndOutline and EndToonShading
// after its draw.
int TRendererImpl::PrepareDraw(int kind, int primitive, int count)
{
    // The commit comes first because the tests below read m_applied, which must already describe
    // this draw. A pending depth clear is carried out only if the draw tests or writes depth or is
    // toon shaded; otherwise it goes on waiting.
    CommitState();
    if (m_depthClearPending &&
        (m_applied.depthTest == 1 || m_applied.depthWrite == 1 || m_applied.shadeMode == 3))
        ResolveDepthClear();
    if (kind == kLitVertex || kind == k2dVertex || kind == kScreenVertex) {
        SetRenderStateCached(host::gpu::kRsLighting, 0);
    } else {
        SetRenderStateCached(host::gpu::kRsLighting, 1);
        int shade = m_applied.shadeMode;
        // A device without a toon program draws toon meshes lit as usual;
        // outline and unknown modes draw wireframe.
        if (shade == 3) {
            // When the toon setup succeeds the draw is prepared by it alone, and ApplyVertexKind
            // is not called. When it fails, control falls through to the ordinary vertex layout
            // below.
            if (SetupToonShading())
                return std::max(PrimitiveCount(primitive, std::max(count, 0)), 0);
        } else if (shade != -1 && shade != 1 && shade != 2) {
            SetOutlineFill(true);
        }
    }
    ApplyVertexKind(kind);
    return std::max(PrimitiveCount(primitive, std::max(count, 0)), 0);
}

// Nothing is prepared while the device is unusable, so a pending depth clear survives the skipped
// draw. Running out of video memory gets its own log line instead of the general report, and the
// shading is ended whether or not the draw succeeded.
void TRendererImpl::DrawPrimitive(int primitive, TVertexArray& vertices)
{
    if (!IsDeviceUsable() || !Device())
        return;
    int count = PrepareDraw(vertices.GetKind(), primitive, vertices.GetCount());
    host::gpu::Device* device = Device();
    host::gpu::Result result =
        device->DrawPrimitiveUP(uint32_t(primitive), uint32_t(count), vertices.GetData(),
                                uint32_t(GetVertexStride(vertices.GetKind())));
    if (result == host::gpu::kOutOfVideoMemory)
        LogLine("DrawVertices out of video memory");
    else
        Report(result, __LINE__);
    EndOutline();
    EndToonShading();
}

void TRendererImpl::DrawIndexedPrimitive(int primitive, TVertexArray& vertices, const uint16_t* indices,
                                         unsigned indexCount)
{
    if (!IsDeviceUsable() || !Device())
        return;
    // The primitives are counted from the indices, not the vertices. The cap at the largest int
    // keeps a huge unsigned count from turning negative in the conversion.
    int count = PrepareDraw(vertices.GetKind(), primitive, int(std::min(indexCount, 0x7FFFFFFFu)));
    host::gpu::Device* device = Device();
    Report(device->DrawIndexedPrimitiveUP(uint32_t(primitive), 0, uint32_t(std::max(vertices.GetCount(), 0)),
                                          uint32_t(count), indices, vertices.GetData(),
                                          uint32_t(GetVertexStride(vertices.GetKind()))),
           __LINE__);
    EndOutline();
    EndToonShading();
}

// Writes the fill mode straight to the device, not through the render state cache; m_outlineFill
// is the record that it has to be undone. Fill mode 2 is wireframe and 3 is solid.
void TRendererImpl::SetOutlineFill(bool on)
{
    host::gpu::Device* device = Device();
    if (!device)
        return;
    m_outlineFill = on;
    if (on) {
        Report(device->SetRenderState(host::gpu::kRsFillMode, 2), __LINE__);
    } else {
        Report(device->SetRenderState(host::gpu::kRsFillMode, 3), __LINE__);
        Report(device->SetRenderState(host::gpu::kRsAntialiasedLineEnable, 0), __LINE__);
    }
}

void TRendererImpl::EndOutline()
{
    // Every shade mode that drew wireframe gets solid filling back, not
    // only the outline mode: an unknown mode would otherwise leave all later
    // drawing in lines.
    if (m_outlineFill)
        SetOutlineFill(false);
}

void TRendererImpl::SetWorld(const TMat4& m)
{
    if (host::gpu::Device* device = Device())
        Report(device->SetTransform(host::gpu::kTransformWorld, ToDevice(m)), __LINE__);
}

void TRendererImpl::SetView(const TMat4& m)
{
    if (host::gpu::Device* device = Device())
        Report(device->SetTransform(host::gpu::kTransformView, ToDevice(m)), __LINE__);
}

void TRendererImpl::SetProjection(const TMat4& m)
{
    if (host::gpu::Device* device = Device())
        Report(device->SetTransform(host::gpu::kTransformProjection, ToDevice(m)), __LINE__);
}

namespace {

// The output is written only when the device answers, so on failure the caller's matrix keeps its
// old value. The three getters below likewise leave it alone when there is no device.
host::gpu::Result ReadTransform(host::gpu::Device* device, uint32_t kind, TMat4& out)
{
    host::gpu::Matrix m;
    host::gpu::Result result = device->GetTransform(kind, &m);
    if (result == host::gpu::kOk)
        out = FromDevice(m);
    return result;
}

} // namespace

void TRendererImpl::GetWorld(TMat4& out) const
{
    if (host::gpu::Device* device = Device())
        Report(ReadTransform(device, host::gpu::kTransformWorld, out), __LINE__);
}

void TRendererImpl::GetView(TMat4& out) const
{
    if (host::gpu::Device* device = Device())
        Report(ReadTransform(device, host::gpu::kTransformView, out), __LINE__);
}

void TRendererImpl::GetProjection(TMat4& out) const
{
    if (host::gpu::Device* device = Device())
        Report(ReadTransform(device, host::gpu::kTransformProjection, out), __LINE__);
}

// ApplyViewport cuts the device viewport to the target, so the projection must span the same
// visible part or the picture would be stretched. A viewport from -10 to 100 on a target starting
// at 0 has left 10 and right 110, its full width, which become 10.5 and 110.5. Bottom is passed
// ahead of top, so y grows downwards.
void TRendererImpl::SetOrthoProjection(float zNear, float zFar)
{
    // The part of the viewport inside the target, in viewport coordinates.
    const TRect& v = m_viewport;
    const TRect& t = m_targetRect;
    float left = v.left < t.left ? float(t.left - v.left) : 0.0f;
    float top = v.top < t.top ? float(t.top - v.top) : 0.0f;
    float right = float(v.Width() - std::max(v.right - t.right, 0));
    float bottom = float(v.Height() - std::max(v.bottom - t.bottom, 0));
    // Half a pixel puts texel centres on pixel centres.
    TMat4 projection;
    projection.SetOrtho(left + 0.5f, right + 0.5f, bottom + 0.5f, top + 0.5f, zNear, zFar);
    SetProjection(projection);
}

void TRendererImpl::SetTargetSize(int width, int height)
{
    // Set before the viewport, because ApplyViewport clamps against the target rectangle.
    m_targetRect = TRect(0, 0, width, height);
    SetViewport(0, 0, width, height);
}

// Stores the rectangle as asked for, not as clamped, since SetOrthoProjection needs the hidden
// part too. If the device refuses it, or there is no device, the previous viewport stands.
void TRendererImpl::SetViewport(int left, int top, int right, int bottom)
{
    if (!Device())
        return;
    TRect old = m_viewport;
    m_viewport = TRect(left, top, right, bottom);
    if (!ApplyViewport(m_viewport))
        m_viewport = old;
}

bool TRendererImpl::ApplyViewport(const TRect& viewport)
{
    host::gpu::Device* device = Device();
    if (!device)
        return false;
    TPoint offset = IsDrawingToScreen() ? m_host->GetDrawOffset() : TPoint();
    int targetWidth = m_targetRect.Width();
    int targetHeight = m_targetRect.Height();
    // The corner is held to the last pixel of the target and the far edges never fall before it,
    // so the size cannot be negative. On a target 1024 wide, a viewport from 1024 to 1100 starts
    // at 1023 and is 1 pixel wide; one that ends left of 0 has width 0.
    int x = std::max(std::min(viewport.left, targetWidth - 1), 0);
    int y = std::max(std::min(viewport.top, targetHeight - 1), 0);
    host::gpu::Viewport v;
    v.x = offset.x + x;
    v.y = offset.y + y;
    v.width = std::max(std::min(viewport.right, targetWidth), x) - x;
    v.height = std::max(std::min(viewport.bottom, targetHeight), y) - y;
    float scale = 1.0f;
    if (m_host->GetViewportScale(&scale)) {
        // A fill into a texture target is drawn at the texture's own size.
        if (m_fillUnscaled)
            scale = 1.0f;
        // Offset and size are scaled together and rounded to the nearest pixel: 10,20 with size
        // 100 by 200 at a scale of 0.5 becomes 5,10 with size 50 by 100.
        v.x = int(float(v.x) * scale + 0.5f);
        v.y = int(float(v.y) * scale + 0.5f);
        v.width = int(float(v.width) * scale + 0.5f);
        v.height = int(float(v.height) * scale + 0.5f);
        // The far edges are compared with the client area in unscaled units, so a zero scale has
        // to be kept out of the division. With a client width of 400 at 0.5, a scaled width of 512
        // stands for 1024 and is cut to 200.
        if (scale != 0.0f) {
            int clientWidth = 0;
            int clientHeight = 0;
            device->GetClientSize(&clientWidth, &clientHeight);
            if (float(clientWidth) < float(v.x + v.width) / scale)
                v.width = int(float(clientWidth) * scale + 0.5f) - v.x;
            if (float(clientHeight) < float(v.y + v.height) / scale)
                v.height = int(float(clientHeight) * scale + 0.5f) - v.y;
        }
    }
    return device->SetViewport(v) == host::gpu::kOk;
}

void TRendererImpl::SetClipRect(const TRect& rect)
{
    // Remembered even without a device.
    m_clipRect = rect;
    host::gpu::Device* device = Device();
    if (!device)
        return;
    TPoint offset = IsDrawingToScreen() ? m_host->GetDrawOffset() : TPoint();
    host::gpu::Rectangle scissor{rect.left + offset.x, rect.top + offset.y, rect.right + offset.x,
                                 rect.bottom + offset.y};
    Report(device->SetScissorRect(scissor), __LINE__);
    const TRect& t = m_targetRect;
    // The comparison uses the rectangle without the draw offset, in the target's own coordinates.
    // A rectangle that covers the target leaves the scissor test off.
    bool cuts = t.left < rect.left || t.right > rect.right || t.top < rect.top || t.bottom > rect.bottom;
    SetRenderStateCached(host::gpu::kRsScissorTestEnable, cuts ? 1 : 0);
}

// Only notes the request. PrepareDraw carries it out at the first draw that needs depth, and a
// second request before then merely replaces the value.
void TRendererImpl::ClearZBuffer(float depth)
{
    if (!Device())
        return;
    m_depthClearPending = true;
    m_depthClearValue = depth;
}

void TRendererImpl::ResolveDepthClear()
{
    if (!m_depthClearPending)
        return;
    m_depthClearPending = false;
    ClearDepthNow(m_depthClearValue);
}

void TRendererImpl::ClearDepthNow(float depth)
{
    host::gpu::Device* device = Device();
    if (!device)
        return;
    // The clear was asked for the whole target, whatever scissor rectangle
    // the draws since have set.
    uint32_t& scissor = m_renderStateCache[host::gpu::kRsScissorTestEnable];
    // The test is switched off on the device alone. A cached 1 is left in place, because the end
    // of the method uses it to decide on switching the test back on.
    if (scissor != 0)
        device->SetRenderState(host::gpu::kRsScissorTestEnable, 0);
    // A state the cache did not know is now known to be off.
    if (scissor != 1)
        scissor = 0;
    host::gpu::Viewport saved;
    // Read from the device rather than worked out from m_viewport, because the device's rectangle
    // already has the draw offset and scale in it.
    Report(device->GetViewport(&saved), __LINE__);
    host::gpu::Viewport whole = saved;
    whole.x = 0;
    whole.y = 0;
    whole.width = m_targetRect.Width();
    whole.height = m_targetRect.Height();
    device->SetViewport(whole);
    Report(device->Clear(host::gpu::kClearDepth, 0, depth, 0), __LINE__);
    device->SetViewport(saved);
    if (scissor != 0)
        device->SetRenderState(host::gpu::kRsScissorTestEnable, scissor);
}

// Fills by one of three ways: writing pixels into a locked texture, clearing the target, or
// drawing a quad. The last two borrow the front end's 2D block and the pending state and give both
// back.
void TRendererImpl::FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                             const TColor& colour, const std::shared_ptr<TTexture>& texture)
{
    if (left >= right || top >= bottom)
        return;
    float scale = 1.0f;
    if (m_host->GetViewportScale(&scale) && !texture && IsDrawingToScreen()) {
        // Fractions are cut off, not rounded: at 0.5 an edge at 31 becomes 15.
        left = uint32_t(float(left) * scale);
        top = uint32_t(float(top) * scale);
        right = uint32_t(float(right) * scale);
        bottom = uint32_t(float(bottom) * scale);
    }

    // The device is not involved here. The pitch counts pixels, not bytes, and may exceed the
    // width, so rows are stepped by the pitch while the right edge is held to the width.
    if (texture) {
        const TTextureHooks& hooks = GetTextureHooks();
        void* bits = nullptr;
        int pitch = 0;
        if (!hooks.lock || !hooks.lock(*texture, &bits, &pitch, 0))
            return;
        // Never past the texture, whatever the caller clamped.
        right = std::min(right, uint32_t(std::max(std::min(texture->GetWidth(), pitch), 0)));
        bottom = std::min(bottom, uint32_t(std::max(texture->GetHeight(), 0)));
        uint32_t packed = TColor32(colour).argb;
        auto* pixels = static_cast<uint32_t*>(bits);
        for (uint32_t y = top; y < bottom; ++y)
            std::fill(pixels + size_t(y) * size_t(pitch) + left, pixels + size_t(y) * size_t(pitch) + right,
                      packed);
        if (hooks.unlock)
            hooks.unlock(*texture);
        return;
    }

    TRendererFrontEnd* frontEnd = FrontEnd();
    if (!frontEnd)
        return;
    // Taken before BeginDraw, so that whatever the front end or the fill does to the pending state
    // is undone on the way out, including when the frame cannot be opened.
    TDeviceState saved = m_pending;
    bool openedFrame = false;
    if (!frontEnd->IsInDrawBlock()) {
        if (!frontEnd->BeginDraw()) {
            m_pending = saved;
            return;
        }
        openedFrame = true;
    }
    bool ended3d = false;
    TMat4 view;
    TMat4 world;
    TMat4 projection;
    // The matrices are fetched while the 3D block is still open, because the block is closed for
    // the fill and has to be set up again with them afterwards.
    if (frontEnd->IsIn3d()) {
        view = frontEnd->GetViewMatrix();
        world = frontEnd->GetWorldMatrix();
        projection = frontEnd->GetProjectionMatrix();
        frontEnd->End3d();
        ended3d = true;
    }
    // ApplyViewport reads this flag, so it is set before Begin2d and dropped only after End2d.
    m_fillUnscaled = !IsDrawingToScreen();
    bool began2d = false;
    if (!frontEnd->IsIn2d())
        began2d = frontEnd->Begin2d();

    T2dVertex quad[4];
    TVec2 corners[4] = {TVec2(float(left), float(top)), TVec2(float(right), float(top)),
                        TVec2(float(right), float(bottom)), TVec2(float(left), float(bottom))};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    TMat3 identity;
    // The 2D projection works in viewport coordinates, so the corners are shifted by the
    // viewport's origin: a left edge of 110 in a viewport starting at 100 is drawn at 10.
    TVec2 toViewport(-float(m_viewport.left), -float(m_viewport.top));
    BuildQuadVertices(toViewport, quad, corners, uv, &identity, colour.a, &colour);

    m_pending.texture.reset();
    m_pending.blendMode = 5;
    m_pending.alphaTest = 0;
    m_pending.depthWrite = 0;
    m_pending.depthTest = 0;
    // The caller's write flags stand; before any effect has set them (a fill
    // into a new target, say) the fill writes every channel.
    if (m_pending.colorWrite != 0 && m_pending.colorWrite != 1)
        m_pending.colorWrite = 1;
    if (m_pending.alphaWrite != 0 && m_pending.alphaWrite != 1)
        m_pending.alphaWrite = 1;
    // A fill over the whole viewport that writes every channel, at the 2D
    // projection Begin2d has just set, is a clear: the same pixels, filled at
    // memory speed rather than shaded one by one. Both keep to the scissor
    // rectangle.
    const bool whole = began2d && left <= uint32_t(std::max(m_viewport.left, 0)) &&
                       top <= uint32_t(std::max(m_viewport.top, 0)) && m_viewport.right > 0 &&
                       m_viewport.bottom > 0 && right >= uint32_t(m_viewport.right) &&
                       bottom >= uint32_t(m_viewport.bottom) && !m_host->GetViewportScale(&scale);
    if (whole && m_pending.colorWrite == 1 && m_pending.alphaWrite == 1) {
        if (host::gpu::Device* device = Device())
            Report(device->Clear(host::gpu::kClearTarget, quad[0].color, 1.0f, 0), __LINE__);
    } else {
        TVertexArray vertices = TVertexArray::From2dVertices(quad, 4);
        // The copy mode takes its alpha from the texture, and with none bound
        // the stage samples opaque white: the fill's own alpha comes from the
        // vertices instead, so transparent black is written as it is.
        CommitState();
        // The commit put the null texture in for none: the draw's own commit
        // must find nothing more to send.
        m_pending.texture = m_applied.texture;
        // Set after the commit, so that the commit cannot overwrite it, and put back straight
        // after the draw for the textured draws that follow.
        SetTextureStageStateCached(0, host::gpu::kTssAlphaArg1, host::gpu::kArgDiffuse);
        DrawPrimitive(kTriangleFan, vertices);
        SetTextureStageStateCached(0, host::gpu::kTssAlphaArg1, host::gpu::kArgTexture);
    }

    // Only what this call opened is closed again: a 2D block or frame the caller already had stays
    // open.
    if (began2d)
        frontEnd->End2d();
    m_fillUnscaled = false;
    if (ended3d) {
        frontEnd->Begin3d();
        frontEnd->SetViewMatrix(view);
        frontEnd->SetWorldMatrix(world);
        frontEnd->SetProjectionMatrix(projection);
    }
    if (openedFrame)
        frontEnd->EndDraw(true);
    m_pending = saved;
}

} // namespace QL50
