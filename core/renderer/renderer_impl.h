#pragma once

#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"
#include "core/renderer/device_material.h"
#include "core/renderer/device_state.h"
#include "core/renderer/light.h"
#include "core/renderer/render_device.h"

#include "host/gpu/device.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QL50 {

class TLoader;
class TRendererFrontEnd;
class TTexture;
class TVertexArray;

// Where the device layer finds its device and the platform's display
// figures. The program's host asks the platform object; tests bring their
// own.
class TDeviceHost
{
public:
    virtual ~TDeviceHost() = default;

    // The current device, or null; never kept across calls.
    virtual host::gpu::Device* GetDevice() = 0;
    // The game area's offset inside the back buffer.
    virtual TPoint GetDrawOffset() = 0;
    // True when the game area is scaled, with the factor.
    virtual bool GetViewportScale(float* scale) = 0;
};

// The device side of the renderer: the only code that talks to the drawing
// device. Effects write the state they want into the pending record through
// the setters; right before each draw CommitState sends the difference from
// the applied record, and three caches drop state calls whose value the
// device already has. One instance, owned by the renderer front end.
//
// Every operation runs on the main thread, except the capability queries,
// which answer from values kept when the device was made.
class TRendererImpl : public TRenderDevice
{
public:
    // Device state codes of SetDeviceState.
    enum DeviceStateCode
    {
        kResetDone = 0,
        kResetBegins = 1,
        kCreated = 2,
        kDestroyed = 3,
        kLost = 4,
    };

    // Without a host the platform object's device and figures are used.
    explicit TRendererImpl(std::unique_ptr<TDeviceHost> deviceHost = nullptr);
    ~TRendererImpl() override;

    TRendererImpl(const TRendererImpl&) = delete;
    TRendererImpl& operator=(const TRendererImpl&) = delete;

    static TRendererImpl* GetInstance();

    // The front end that owns this device layer; without one the renderer
    // singleton is asked.
    void SetFrontEnd(TRendererFrontEnd* frontEnd) { m_frontEnd = frontEnd; }

    bool IsDeviceUsable() const { return !m_deviceLost; }
    // The device textures are made on; null without one. Main thread only.
    host::gpu::Device* GetDrawingDevice() const { return Device(); }

    // Capabilities; safe on any thread.
    bool RequiresSquareTextures() const { return m_squareTextures.load(std::memory_order_relaxed); }
    bool RequiresPow2Textures() const { return m_pow2Textures.load(std::memory_order_relaxed); }
    unsigned GetMaxPrimitiveCount() const override
    {
        return m_maxPrimitiveCount.load(std::memory_order_relaxed);
    }

    // "gfxnull" answers "1" without a device or while the engine shuts down.
    str GetOption(const str& key) const override;
    // "failure" logs the value.
    void SetOption(const str& key, const str& value) override;

    // Pending state.
    void SetShadeMode(int mode) override { m_pending.shadeMode = mode; }
    void SetBlendMode(int mode) override { m_pending.blendMode = mode; }
    void SetTextureFilter(int filter) override { m_pending.textureFilter = filter; }
    void SetTextureAddress(int u, int v, int sampler) override;
    void SetCullMode(int mode) override { m_pending.cullMode = mode; }
    void SetCurrentTexture(const std::shared_ptr<TTexture>& texture) override
    {
        // Set again for every sprite of a batch: the same texture is no change.
        if (m_pending.texture != texture)
            m_pending.texture = texture;
    }
    const std::shared_ptr<TTexture>& GetCurrentTexture() const override { return m_pending.texture; }
    void SetSecondTexture(const std::shared_ptr<TTexture>& texture) override
    {
        m_pending.secondTexture = texture;
    }
    void SetDepthWrite(bool on) override { m_pending.depthWrite = on ? 1 : 0; }
    void SetDepthTest(bool on) override { m_pending.depthTest = on ? 1 : 0; }
    void SetColorWrite(bool on) override { m_pending.colorWrite = on ? 1 : 0; }
    void SetAlphaWrite(bool on) override { m_pending.alphaWrite = on ? 1 : 0; }
    void SetAlphaTest(uint8_t ref) override { m_pending.alphaTest = ref; }
    void SetAmbient(const TColor& colour) override { m_pending.ambient = colour; }
    void SetMaterial(const TDeviceMaterial& material) override { m_pending.material = material; }
    void SetLight(int index, const TLight& light) override;

    const TDeviceState& GetPendingState() const { return m_pending; }
    const TDeviceState& GetAppliedState() const { return m_applied; }
    // The device's state is no longer known (a new window or size): the next
    // commit sends everything.
    void ResetAppliedState() { m_applied.Reset(); }
    void ResetStateCaches();

    // Sends the pending state's difference to the device.
    void CommitState();

    bool Begin2d() override;
    void End2d() override {}
    bool Begin3d() override;
    void End3d() override {}

    // Blending and the stage-0 combiner.
    bool ApplyBlendMode(int mode);
    void ApplyTextureCombiner();
    bool IsMirage3Adapter();
    bool IsRadeon9600XTAdapter();

    // Device life: 2 created, 1 reset begins, 0 reset done, 4 lost,
    // 3 destroyed.
    void SetDeviceState(int code);
    bool BeginDraw() override;
    void EndDraw(bool flag) override;
    void Present(bool) override {}
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& target) override;
    void EndRenderTarget() override;
    bool IsDrawingToScreen() const { return !m_targetActive; }
    // The device keeps no resource statistics: both only log that.
    void EnableResourceStats(bool on);
    void DumpResourceStats();

    // The hardware cursor.
    void SetCursorTexture(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
    // Moves the cursor unless x is -1; answers the position.
    TPoint SetCursorPosition(int x, int y);
    // The mouse in game coordinates.
    TPoint GetClientCursorPos();
    bool HasNormalizationCube() const { return m_normalizationCube != nullptr; }

    // Drawing. PrepareDraw commits and answers the primitive count.
    int PrepareDraw(int kind, int primitive, int count);
    void DrawPrimitive(int primitive, TVertexArray& vertices) override;
    void DrawIndexedPrimitive(int primitive, TVertexArray& vertices, const uint16_t* indices,
                              unsigned indexCount) override;
    // Outline shading draws meshes as wireframe; after the draw EndOutline
    // gives solid filling back.
    void SetOutlineFill(bool on);
    void EndOutline();
    // Toon shading: the mesh draw that follows goes through the device's
    // toon program, with constants made from the device's transforms, the
    // pending material and first light, the pending texture on stage 3 and
    // the pending second texture (the ramp) on stage 2. False when the
    // device has no toon program; the mesh is then drawn lit as usual.
    bool SetupToonShading();
    // After every draw: gives the fixed pipeline back after a toon draw.
    void EndToonShading();

    void SetWorld(const TMat4& m) override;
    void SetView(const TMat4& m) override;
    void SetProjection(const TMat4& m) override;
    void GetWorld(TMat4& out) const override;
    void GetView(TMat4& out) const override;
    void GetProjection(TMat4& out) const override;
    void SetOrthoProjection(float zNear, float zFar) override;
    void SetTargetSize(int width, int height);
    void SetViewport(int left, int top, int right, int bottom) override;
    TRect GetViewport() const override { return m_viewport; }
    TRect GetTargetRect() const { return m_targetRect; }
    void SetClipRect(const TRect& rect) override;
    // The clear waits for the first draw that tests or writes depth on the
    // current target: a 2D frame never pays for it.
    void ClearZBuffer(float depth) override;
    bool IsDepthClearPending() const { return m_depthClearPending; }
    void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& colour,
                  const std::shared_ptr<TTexture>& texture) override;

private:
    host::gpu::Device* Device() const;
    // Null only when no renderer exists.
    TRendererFrontEnd* FrontEnd() const;
    // Reports a failed device call: "DX Error: ..." with the call's line.
    void Report(host::gpu::Result result, int line) const;

    void SetRenderStateCached(uint32_t state, uint32_t value);
    void SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value);
    void SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value);

    bool ApplyShadeMode(int mode);
    bool ApplyAlphaTest(uint8_t ref);
    bool ApplyTextureFilter(int filter);
    bool ApplyCullMode(int mode);
    void ApplyTextureAddressing();
    void BindStage0(const std::shared_ptr<TTexture>& texture);
    bool CommitLights();
    bool IsAdapter(int32_t& cache, const char* name);

    bool ApplyViewport(const TRect& viewport);
    // Clears the whole target's depth now, outside the scissor rectangle too.
    void ClearDepthNow(float depth);
    // The pending depth clear, done before a draw needs it or the target
    // changes.
    void ResolveDepthClear();
    void ApplyVertexKind(int kind);
    void CaptureBackBuffer();
    void BuildNormalizationCube();
    void ReleaseSavedTarget();
    void PauseLoader();
    void ResumeLoader();
    void FinishRenderTarget();

    std::unique_ptr<TDeviceHost> m_host;
    TRendererFrontEnd* m_frontEnd = nullptr;

    // Adapter tests: 2 not yet tested, 0 the adapter matches, 1 it does not.
    int32_t m_notMirage3 = 2;
    int32_t m_notRadeon9600XT = 2;
    bool m_deviceLost = false;
    TDeviceState m_pending;
    TDeviceState m_applied;
    TRect m_targetRect;
    TRect m_savedTargetRect;
    TRect m_viewport;
    TRect m_clipRect;
    bool m_loaderPaused = false;
    // The loader whose load lock this object holds.
    TLoader* m_pausedLoader = nullptr;
    int32_t m_lastDeviceState = -1;
    // Between BeginRenderTarget and EndRenderTarget.
    bool m_targetActive = false;
    // The screen's target while a render target is drawn into (none is the
    // back buffer itself).
    bool m_renderTargetSaved = false;
    std::shared_ptr<host::gpu::Texture> m_savedRenderTarget;
    std::shared_ptr<host::gpu::CubeTexture> m_normalizationCube;
    // Only toon shading samples the cube: the first toon draw after a reset
    // that found none makes it.
    bool m_cubeWanted = false;
    // A fill into a texture target draws unscaled.
    bool m_fillUnscaled = false;
    // The draw under way fills its mesh as wireframe.
    bool m_outlineFill = false;
    bool m_depthClearPending = false;
    float m_depthClearValue = 1.0f;
    // The draw under way goes through the toon program; the stages it bound.
    bool m_toonDraw = false;
    bool m_toonStage2 = false;
    bool m_toonStage3 = false;

    // Capabilities of the last device made.
    std::atomic<bool> m_pow2Textures{false};
    std::atomic<bool> m_squareTextures{false};
    std::atomic<unsigned> m_maxPrimitiveCount{0};
    // Whether a device exists; the loader asks from its waiting threads.
    std::atomic<bool> m_hasDevice{false};

    // Last values sent, per state number: render states, and stage or
    // sampler x 64 + type for every stage the device has.
    static constexpr uint32_t kStateTypes = 64;
    uint32_t m_renderStateCache[host::gpu::kRenderStateCount];
    uint32_t m_stageStateCache[host::gpu::kStageCount * kStateTypes];
    uint32_t m_samplerStateCache[host::gpu::kStageCount * kStateTypes];
};

// Fills the platform's device slots: device states, target size, the
// applied-state reset and device usability.
void InstallDeviceServices();

} // namespace QL50
