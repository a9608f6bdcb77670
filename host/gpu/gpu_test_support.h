#pragma once

#include "host/gpu/device.h"
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace host::gpu::testing {

// A window on SDL's offscreen video, the video started for it; null, with
// the reason, where either fails.
inline std::unique_ptr<window::Window> OpenOffscreenWindow(const char* title, int width, int height,
                                                           std::string* error)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!window::InitVideo(error))
        return nullptr;
    window::Window::Options options;
    options.title = title;
    options.width = width;
    options.height = height;
    return window::Window::Create(options, error);
}

// Cases that each have an offscreen window of their own; the video stops
// after each.
class OffscreenWindowTest : public ::testing::Test
{
protected:
    OffscreenWindowTest(const char* title, int width, int height)
        : m_title(title), m_width(width), m_height(height)
    {
    }
    void SetUp() override
    {
        std::string error;
        m_window = OpenOffscreenWindow(m_title, m_width, m_height, &error);
        ASSERT_TRUE(m_window) << error;
    }
    void TearDown() override
    {
        m_window.reset();
        window::QuitVideo();
    }

    std::unique_ptr<window::Window> m_window;

private:
    const char* m_title;
    int m_width;
    int m_height;
};

// A vertex already in screen coordinates, as kFormatScreen lays it out.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// A rectangle of such vertices, drawn as a fan with the texture of stage 0
// over it.
inline Result DrawScreenRectangle(Device& device, float left, float top, float right, float bottom,
                                  uint32_t colour)
{
    ScreenVertex v[4] = {{left, top, 0, 1, colour, 0, 0},
                         {right, top, 0, 1, colour, 1, 0},
                         {right, bottom, 0, 1, colour, 1, 1},
                         {left, bottom, 0, 1, colour, 0, 1}};
    device.SetVertexFormat(kFormatScreen);
    return device.DrawPrimitiveUP(kTriangleFan, 2, v, sizeof(ScreenVertex));
}

} // namespace host::gpu::testing
