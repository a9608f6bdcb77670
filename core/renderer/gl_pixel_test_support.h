#pragma once

// For tests that draw through the renderer on a real OpenGL context (SDL's
// offscreen driver) and read the pixels back.

#include "core/renderer/renderer_impl.h"

#include "host/gpu/context.h"
#include "host/gpu/gl_device.h"
#include "host/window/window.h"

#include <cstdlib>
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
