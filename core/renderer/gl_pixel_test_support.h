#pragma once

// For tests that draw through the renderer on a real OpenGL context (SDL's
// offscreen driver) and read the pixels back.

#include "core/renderer/renderer.h"
#include "core/renderer/renderer_impl.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace QL50 {
namespace gl_test {

// The device host of a renderer drawing on a test's GL context.
class TGlTestHost final : public TDeviceHost
{
public:
    explicit TGlTestHost(host::gpu::Device* device) : m_device(device) {}
    host::gpu::Device* GetDevice() override { return m_device; }
    TPoint GetDrawOffset() override { return TPoint(); }
    bool GetViewportScale(float*) override { return false; }

private:
    host::gpu::Device* m_device;
};

// Opens an offscreen window of the given size with its GL context; false
// with the reason in error when either cannot be made.
inline bool OpenOffscreenGl(const char* title, int width, int height, host::window::Window** window,
                            host::gpu::Context** context, std::string* error)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!host::window::InitVideo(error))
        return false;
    host::window::Window::Options options;
    options.title = title;
    options.width = width;
    options.height = height;
    *window = host::window::Window::Create(options, error).release();
    if (*window == nullptr)
        return false;
    *context = host::gpu::Context::Create(**window, {width, height}, 0, error).release();
    return *context != nullptr;
}

// A new renderer (any previous one destroyed) drawing on the context's
// device at that size, with the whole target as its viewport and clip
// rectangle; null when it cannot be made. TRenderer::DestroyInstance ends it.
inline TRenderer* CreateGlTestRenderer(host::gpu::Context& context, int width, int height)
{
    host::gpu::Device* gpu = &context.GetDrawingDevice();
    gpu->SetRenderTarget(nullptr);
    auto impl = std::make_unique<TRendererImpl>(std::make_unique<TGlTestHost>(gpu));
    impl->SetTargetSize(width, height);
    TRenderer::DestroyInstance();
    TRenderer* renderer = TRenderer::CreateInstance(std::move(impl));
    if (renderer == nullptr)
        return nullptr;
    renderer->SetOption("initcache", "1");
    renderer->SetOption("width", std::to_string(width).c_str());
    renderer->SetOption("height", std::to_string(height).c_str());
    renderer->PushViewport(TRect(0, 0, width, height));
    renderer->PushClipRect(TRect(0, 0, width, height));
    return renderer;
}

inline void CloseOffscreenGl(host::window::Window** window, host::gpu::Context** context)
{
    delete *context;
    *context = nullptr;
    delete *window;
    *window = nullptr;
    host::window::QuitVideo();
}

} // namespace gl_test
} // namespace QL50
