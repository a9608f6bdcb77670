#pragma once

#include "core/platform/color.h"
#include "core/platform/matrix.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/renderer/device_material.h"
#include "core/renderer/light.h"

#include <cstdint>
#include <memory>

namespace QL50 {

class TTexture;
class TVertexArray;

// What the renderer front end, its draw cache and the effects ask of the
// drawing device. The program's device is TRendererImpl; tests hand the
// renderer a recording device of their own.
//
// The setters only record the state the next draw wants; the device sends
// the difference to the hardware right before each draw.
class TRenderDevice
{
public:
    virtual ~TRenderDevice() = default;

    // Frames and render targets. EndDraw copies the back buffer into the
    // renderer's capture texture when one is pending.
    virtual bool BeginDraw() = 0;
    virtual void EndDraw(bool flag) = 0;
    virtual void Present(bool flag) = 0;
    // Refuses a texture that cannot be drawn into, and refuses without a
    // device.
    virtual bool BeginRenderTarget(const std::shared_ptr<TTexture>& target) = 0;
    virtual void EndRenderTarget() = 0;

    virtual bool Begin2d() = 0;
    virtual void End2d() = 0;
    virtual bool Begin3d() = 0;
    virtual void End3d() = 0;

    // Pending state.
    virtual void SetShadeMode(int mode) = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual void SetTextureFilter(int filter) = 0;
    virtual void SetTextureAddress(int u, int v, int sampler) = 0;
    virtual void SetCullMode(int mode) = 0;
    virtual void SetCurrentTexture(const std::shared_ptr<TTexture>& texture) = 0;
    virtual const std::shared_ptr<TTexture>& GetCurrentTexture() const = 0;
    // The shading ramp of toon shading.
    virtual void SetSecondTexture(const std::shared_ptr<TTexture>& texture) = 0;
    virtual void SetDepthWrite(bool on) = 0;
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetColorWrite(bool on) = 0;
    virtual void SetAlphaWrite(bool on) = 0;
    // 0 switches the alpha test off; otherwise pixels pass with alpha >= ref.
    virtual void SetAlphaTest(uint8_t ref) = 0;
    virtual void SetAmbient(const TColor& colour) = 0;
    virtual void SetMaterial(const TDeviceMaterial& material) = 0;
    virtual void SetLight(int index, const TLight& light) = 0;

    // The largest primitive count of one draw call. May be asked from the
    // loader thread.
    virtual unsigned GetMaxPrimitiveCount() const = 0;

    // Draws from the caller's memory with the pending state.
    virtual void DrawPrimitive(int primitive, TVertexArray& vertices) = 0;
    virtual void DrawIndexedPrimitive(int primitive, TVertexArray& vertices, const uint16_t* indices,
                                      unsigned indexCount) = 0;

    // Transforms (row vectors), viewport and clipping.
    virtual void SetWorld(const TMat4& m) = 0;
    virtual void SetView(const TMat4& m) = 0;
    virtual void SetProjection(const TMat4& m) = 0;
    // Leave out unchanged without a device.
    virtual void GetWorld(TMat4& out) const = 0;
    virtual void GetView(TMat4& out) const = 0;
    virtual void GetProjection(TMat4& out) const = 0;
    // The pixel-exact 2D projection of the current viewport.
    virtual void SetOrthoProjection(float zNear, float zFar) = 0;
    virtual void SetViewport(int left, int top, int right, int bottom) = 0;
    virtual TRect GetViewport() const = 0;
    virtual void SetClipRect(const TRect& rect) = 0;
    virtual void ClearZBuffer(float depth) = 0;
    // The rectangle is already clamped to the target or the texture. With a
    // texture its pixels are written directly; without, the rectangle is
    // drawn on the current target, replacing what is there.
    virtual void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& colour,
                          const std::shared_ptr<TTexture>& texture) = 0;

    virtual void SetOption(const str& key, const str& value) = 0;
    virtual str GetOption(const str& key) const = 0;
};

// The device of the program: the renderer makes it on first use.
std::unique_ptr<TRenderDevice> CreateProgramDevice();

} // namespace QL50
