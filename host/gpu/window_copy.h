#pragma once

#include "host/window/video.h"

#include <string>

namespace host::gpu {

// Draws the back buffer's picture into the window: one quad through a
// program of its own, pixel for pixel where the sizes agree and filtered
// where the picture is scaled. A driver that copies between framebuffers
// through shaders of its own may build them afresh at every start; this
// program is the driver's to keep with the others.
class WindowCopy
{
public:
    WindowCopy() = default;
    ~WindowCopy();
    WindowCopy(const WindowCopy&) = delete;
    WindowCopy& operator=(const WindowCopy&) = delete;

    // Builds the program; false with the driver's reason.
    bool Make(std::string* error);

    // Draws the texture, `source` pixels big, into `place` (GL's x, y from
    // the bottom, width and height) of the draw framebuffer bound, which is
    // `target` pixels big. Leaves the program, vertex array, texture unit 0
    // and its sampler bound, and blending, depth, stencil and culling off.
    void Draw(unsigned texture, host::window::Size source, const int place[4], host::window::Size target);

private:
    unsigned m_program = 0;
    unsigned m_vertexArray = 0;
    int m_place = -1;
    int m_target = -1;
    unsigned m_nearest = 0;
};

} // namespace host::gpu
