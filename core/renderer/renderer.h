#pragma once

#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/renderer/light.h"
#include "core/renderer/renderer_front_end.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class T2dEffect;
class TEffect;
class TRenderDevice;
class TTexture;
class TVertexArray;
struct TRendererState;

// The engine's one renderer. Everything that draws goes through it: it opens
// and closes frames and render-target blocks, keeps the 2D/3D state machine,
// binds effects and textures, batches draws in its draw cache and keeps the
// clip and viewport stacks, the transforms and the frame statistics.
//
// Misuse of the state machine is logged and refused, never fatal. The
// renderer mutex is held from a successful BeginDraw (or BeginRenderTarget)
// to the matching EndDraw (or EndRenderTarget), so a worker thread that
// locks texture pixels waits for the frame.
class TRenderer : public TRendererFrontEnd
{
public:
    // The renderer, made with the program's device on first use.
    static TRenderer* GetInstance();
    // Makes the renderer over the given device; for programs and tests that
    // bring their own. Replaces nothing: null when a renderer exists.
    static TRenderer* CreateInstance(std::unique_ptr<TRenderDevice> device);
    static void DestroyInstance();

    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Frame and mode control.
    bool BeginDraw() override;
    void EndDraw(bool flag = true) override;
    bool Begin2d() override;
    void End2d() override;
    bool Begin3d() override;
    void End3d() override;
    bool IsIn2d() const override;
    bool IsIn3d() const override;
    bool IsInDrawBlock() const override;
    bool IsDrawingToScreen() const;
    // Flips the debug overlay; answers whether it was visible.
    bool ToggleStatsOverlay();

    // Effects and textures. Inside 2D the effect cannot be changed: 2D
    // always draws with the default 2D effect, whose settings callers change.
    const std::shared_ptr<T2dEffect>& GetDefault2dEffect() const;
    void SetEffect(const std::shared_ptr<TEffect>& effect);
    std::shared_ptr<TEffect> GetEffect() const;
    // Answers the texture that is effectively bound: none for a slow
    // texture, the current frame's region for an animated one.
    std::shared_ptr<TTexture> BindTexture(const std::shared_ptr<TTexture>& texture);
    TColor GetAmbientColor() const;
    // The enabled lights of the scene, given to 3D effects after their own.
    void SetSceneLights(std::vector<TLight> lights);
    const std::vector<TLight>& GetSceneLights() const;

    // Drawing with the current effect, one pass per effect of its chain.
    void DrawVertices(int primitive, TVertexArray& vertices);
    void DrawIndexedVertices(int primitive, TVertexArray& vertices, const uint16_t* indices,
                             unsigned indexCount);

    // "initcache" sizes the draw cache (nothing is drawn before it);
    // "width" and "height" set the screen size; all but "initcache" reach
    // the device.
    void SetOption(const str& key, const str& value);
    str GetOption(const str& key) const;

    // Render targets: a block cannot open while another block is open.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& target);
    void EndRenderTarget();
    // The back buffer is copied into this texture at the end of the next
    // frame. Accepted only at the screen's size and with a surface of its
    // own; an empty pointer cancels.
    void SetCaptureTexture(const std::shared_ptr<TTexture>& texture) override;
    std::shared_ptr<TTexture> GetCaptureTexture() const override;

    // Fills rect with colour: on the current target without a target; on a
    // render target through a block of its own (so only outside a frame);
    // into the pixels of any other texture.
    void FillRect(const TRect* rect, const TColor* colour, const std::shared_ptr<TTexture>& target = nullptr);

    // The last clip rectangle is never popped.
    void PushClipRect(const TRect& rect);
    void PopClipRect();
    TRect GetClipRect() const;

    TRect GetViewport() const;
    void SetViewport(const TRect& rect) override;
    void PushViewport(const TRect& rect) override;
    void PopViewport() override;

    void SetWorldMatrix(const TMat4& m) override;
    void SetViewMatrix(const TMat4& m) override;
    void SetProjectionMatrix(const TMat4& m) override;
    void Set2dProjection(float zNear, float zFar);
    void ReadWorldMatrix(TMat4& out) const;
    void ReadViewMatrix(TMat4& out) const;
    void ReadProjectionMatrix(TMat4& out) const;
    TMat4 GetWorldMatrix() const override;
    TMat4 GetViewMatrix() const override;
    TMat4 GetProjectionMatrix() const override;
    void ClearZBuffer(float depth);

    // Submits what the draw cache holds; every change of device state that
    // does not go through the renderer must come after it.
    void Flush();

    TRendererState& GetState() { return *m_state; }
    const TRendererState& GetState() const { return *m_state; }
    TRenderDevice& GetDevice() { return *m_device; }

private:
    explicit TRenderer(std::unique_ptr<TRenderDevice> device);
    ~TRenderer() override;

    void UpdateFrameStatistics();
    void DrawOverlay();
    void FillOnTarget(const TRect& rect, const TColor& colour);
    const std::shared_ptr<TTexture>& Bind(const std::shared_ptr<TTexture>& texture);
    void DrawPasses(int primitive, TVertexArray& vertices, const uint16_t* indices, unsigned indexCount);

    // The state block goes first so that the device can still reach it while
    // it is destroyed.
    std::unique_ptr<TRendererState> m_state;
    std::unique_ptr<TRenderDevice> m_device;
};

// Fills the platform's renderer slots (create, destroy, lock, unlock,
// options, viewport and clip-rectangle set-up, overlay toggle).
void InstallRendererServices();

} // namespace QL50
