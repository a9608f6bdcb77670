/*
 * Implements the drawing interface with empty bodies and fixed answers, so renderer code can run
 * without a graphics device. Its state is the current texture and the viewport: their setters
 * store what the getters return. Other settings are dropped, so a derived class that needs to see
 * them must override the calls.
 */
#pragma once

#include "core/renderer/render_device.h"

namespace QL50 {

// A drawing device that takes every call and draws nothing. It keeps the
// current texture and the viewport, so that what the renderer reads back
// stays consistent. Tests and benchmarks derive from it and override the
// few calls they watch.
class TNullRenderDevice : public TRenderDevice
{
public:
    bool BeginDraw() override { return true; }
    void EndDraw(bool) override {}
    void Present(bool) override {}
    // Reports failure, unlike BeginDraw, Begin2d and Begin3d, so a caller that checks the result
    // takes its path for no render target.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>&) override { return false; }
    void EndRenderTarget() override {}
    bool Begin2d() override { return true; }
    void End2d() override {}
    bool Begin3d() override { return true; }
    void End3d() override {}
    void SetShadeMode(int) override {}
    void SetBlendMode(int) override {}
    void SetTextureFilter(int) override {}
    void SetTextureAddress(int, int, int) override {}
    void SetCullMode(int) override {}
    // Shares ownership: the texture stays alive until another one, or null, replaces it or the
    // device goes away.
    void SetCurrentTexture(const std::shared_ptr<TTexture>& texture) override { m_texture = texture; }
    const std::shared_ptr<TTexture>& GetCurrentTexture() const override { return m_texture; }
    void SetSecondTexture(const std::shared_ptr<TTexture>&) override {}
    void SetDepthWrite(bool) override {}
    void SetDepthTest(bool) override {}
    void SetColorWrite(bool) override {}
    void SetAlphaWrite(bool) override {}
    void SetAlphaTest(uint8_t) override {}
    void SetAmbient(const TColor&) override {}
    void SetMaterial(const TDeviceMaterial&) override {}
    void SetLight(int, const TLight&) override {}
    unsigned GetMaxPrimitiveCount() const override { return 0xFFFF; }
    void DrawPrimitive(int, TVertexArray&) override {}
    void DrawIndexedPrimitive(int, TVertexArray&, const uint16_t*, unsigned) override {}
    void SetWorld(const TMat4&) override {}
    void SetView(const TMat4&) override {}
    void SetProjection(const TMat4&) override {}
    // The three matrix getters leave their argument untouched, so the caller sees whatever the
    // matrix held before, not what SetWorld, SetView or SetProjection received.
    void GetWorld(TMat4&) const override {}
    void GetView(TMat4&) const override {}
    void GetProjection(TMat4&) const override {}
    void SetOrthoProjection(float, float) override {}
    void SetViewport(int left, int top, int right, int bottom) override
    {
        m_viewport = TRect(left, top, right, bottom);
    }
    TRect GetViewport() const override { return m_viewport; }
    void SetClipRect(const TRect&) override {}
    void ClearZBuffer(float) override {}
    void FillRect(uint32_t, uint32_t, uint32_t, uint32_t, const TColor&,
                  const std::shared_ptr<TTexture>&) override
    {
    }
    void SetOption(const str&, const str&) override {}
    // Returns an empty string even for an option that SetOption was given before.
    str GetOption(const str&) const override { return str(); }

private:
    std::shared_ptr<TTexture> m_texture;
    // What GetViewport reports until the first SetViewport.
    TRect m_viewport{0, 0, 1024, 768};
};

} // namespace QL50
