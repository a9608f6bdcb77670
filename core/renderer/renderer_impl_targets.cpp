// The device's life (created, reset, lost, destroyed), the scene of a
// frame with the back-buffer capture, and drawing into render targets.

#include "core/assets/loader.h"
#include "core/platform/log.h"
#include "core/renderer/renderer_front_end.h"
#include "core/renderer/renderer_impl.h"
#include "core/renderer/texture.h"
#include "core/renderer/texture_data.h"

#include <algorithm>
#include <vector>

namespace QL50 {

void TRendererImpl::PauseLoader()
{
    m_pausedLoader = GetLoader();
    if (m_pausedLoader)
        m_pausedLoader->PauseLoading();
}

void TRendererImpl::ResumeLoader()
{
    // Only the loader that was paused is resumed: it holds our lock.
    if (m_pausedLoader && m_pausedLoader == GetLoader())
        m_pausedLoader->ResumeLoading();
    m_pausedLoader = nullptr;
}

void TRendererImpl::SetDeviceState(int code)
{
    int previous = m_lastDeviceState;
    if (code == kResetBegins && m_loaderPaused) {
        m_loaderPaused = false;
        ResumeLoader();
    }
    if (previous == kResetBegins && code == kResetDone) {
        m_cubeWanted = !m_normalizationCube;
    } else if (code == kLost && previous != kLost && !m_loaderPaused) {
        // From a loss to the next reset no texture may be made: the loader
        // waits on the lock held here.
        PauseLoader();
        m_loaderPaused = true;
    }
    m_lastDeviceState = code;

    if (code == kResetDone) {
        // A reset device draws again, even after a scene was refused.
        m_deviceLost = false;
    } else if (code == kResetBegins) {
        SetViewport(0, 0, m_targetRect.Width(), m_targetRect.Height());
        if (host::gpu::Device* device = Device()) {
            for (size_t i = 0; i < m_pending.lights.size(); ++i)
                Report(device->LightEnable(uint32_t(i), false), __LINE__);
        }
        m_applied.Reset();
        ResetStateCaches();
    } else {
        ReleaseSavedTarget();
        if (code == kDestroyed || code == kLost) {
            m_normalizationCube.reset();
            m_cubeWanted = false;
        }
    }

    if (code == kCreated) {
        if (host::gpu::Device* device = Device()) {
            const host::gpu::Caps& caps = device->GetCaps();
            m_pow2Textures = caps.pow2Textures;
            m_squareTextures = caps.squareTextures;
            m_maxPrimitiveCount = caps.maxPrimitiveCount;
        }
        m_hasDevice = true;
    } else if (code == kDestroyed) {
        m_hasDevice = false;
    }
}

void TRendererImpl::ReleaseSavedTarget()
{
    m_savedRenderTarget.reset();
    m_renderTargetSaved = false;
}

bool TRendererImpl::BeginDraw()
{
    host::gpu::Device* device = Device();
    if (!device || m_deviceLost)
        return false;
    host::gpu::Result result = device->BeginScene();
    if (result == host::gpu::kOk)
        return true;
    if (result == host::gpu::kDeviceLost) {
        LogLine("TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene");
        m_deviceLost = true;
        return false;
    }
    Report(result, __LINE__);
    return false;
}

void TRendererImpl::EndDraw(bool)
{
    host::gpu::Device* device = Device();
    if (!device)
        return;
    Report(device->EndScene(), __LINE__);
    CaptureBackBuffer();
}

void TRendererImpl::CaptureBackBuffer()
{
    TRendererFrontEnd* frontEnd = FrontEnd();
    host::gpu::Device* device = Device();
    std::shared_ptr<TTexture> capture = frontEnd ? frontEnd->GetCaptureTexture() : nullptr;
    if (!capture || !device)
        return;
    TTextureData* data = GetTextureData(capture);
    std::shared_ptr<host::gpu::Texture> surface = data ? data->deviceTexture : nullptr;
    if (!surface) {
        // Tried again at the end of the next frame.
        LogLine("Error getting the DX surface for a capture texture!");
        return;
    }
    int width = std::min(capture->GetWidth(), surface->Width());
    int height = std::min(capture->GetHeight(), surface->Height());
    std::vector<uint32_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
    host::gpu::Result read = device->ReadBackBuffer(width, height, pixels.data());
    if (read != host::gpu::kOk) {
        Report(read, __LINE__);
        LogLine("Failed to get a back buffer surface from DirectX");
    } else {
        // The colours were read width to a row, whatever the texture's
        // allocated width.
        Report(surface->Write(0, 0, width, height, pixels.data(), width), __LINE__);
    }
    frontEnd->SetCaptureTexture(nullptr);
}

bool TRendererImpl::BeginRenderTarget(const std::shared_ptr<TTexture>& texture)
{
    TTextureData* data = texture && !texture->GetAtlasPage() ? GetTextureData(texture) : nullptr;
    if (!data || !data->IsRenderTarget())
        return false;
    host::gpu::Device* device = Device();
    if (!device) {
        LogLine("BeginRenderTarget called with no D3D device active.");
        return false;
    }
    std::shared_ptr<host::gpu::Texture> surface = data->deviceTexture;
    if (!surface) {
        Report(host::gpu::kInvalidCall, __LINE__);
        return false;
    }
    // A depth clear still owed belongs to the target being left.
    ResolveDepthClear();
    m_savedRenderTarget = device->GetRenderTarget();
    m_renderTargetSaved = true;
    m_targetActive = true;
    int width = texture->GetWidth();
    int height = texture->GetHeight();
    m_savedTargetRect = m_targetRect;
    m_targetRect.right = width;
    m_targetRect.bottom = height;
    TRendererFrontEnd* frontEnd = FrontEnd();
    if (frontEnd)
        frontEnd->PushViewport(TRect(0, 0, width, height));
    // The target has a depth buffer of its own.
    Report(device->SetRenderTarget(surface), __LINE__);
    if (frontEnd)
        frontEnd->SetViewport(TRect(0, 0, width, height));
    if (BeginDraw())
        return true;
    // Nothing may be drawn into the target, and the screen gets back its
    // target, rectangle and viewport for the next frame.
    FinishRenderTarget();
    return false;
}

void TRendererImpl::EndRenderTarget()
{
    if (!Device()) {
        LogLine("EndRenderTarget called with no D3D device active.");
        return;
    }
    EndDraw(true);
    FinishRenderTarget();
}

void TRendererImpl::FinishRenderTarget()
{
    ResolveDepthClear();
    if (m_renderTargetSaved) {
        if (host::gpu::Device* device = Device())
            Report(device->SetRenderTarget(m_savedRenderTarget), __LINE__);
        ReleaseSavedTarget();
    }
    m_targetActive = false;
    m_targetRect = m_savedTargetRect;
    if (TRendererFrontEnd* frontEnd = FrontEnd())
        frontEnd->PopViewport();
}

void TRendererImpl::EnableResourceStats(bool on)
{
    if (on)
        LogLine("Resource statistics are not available on this drawing device.");
}

void TRendererImpl::DumpResourceStats()
{
    LogLine("Resource statistics are not available on this drawing device.");
}

} // namespace QL50
