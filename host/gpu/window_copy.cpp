#include "host/gpu/window_copy.h"

#include "host/gpu/gl_link.h"

#include <epoxy/gl.h>

namespace host::gpu {
namespace {

const char* const kVertexShader = R"(#version 330 core
// The place in the target's pixels: x, y from the bottom, width, height.
uniform vec4 uPlace;
uniform vec2 uTarget;
out vec2 vUV;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vUV = corner;
    gl_Position = vec4((uPlace.xy + corner * uPlace.zw) / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One plain filtered read at the pixel's place, pixel for pixel through a
// sampler that takes the nearest texel: a software rasteriser copies such a
// quad by a fast path of its own, and a read by the pixel's own coordinates
// (or a branch to one) costs it a full shader at every pixel.
const char* const kFragmentShader = R"(#version 330 core
uniform sampler2D uPicture;
in vec2 vUV;
out vec4 fragColour;
void main()
{
    fragColour = texture(uPicture, vUV);
}
)";

} // namespace

WindowCopy::~WindowCopy()
{
    if (m_program)
        glDeleteProgram(m_program);
    if (m_nearest)
        glDeleteSamplers(1, &m_nearest);
    if (m_vertexArray)
        glDeleteVertexArrays(1, &m_vertexArray);
}

bool WindowCopy::Make(std::string* error)
{
    m_program = LinkProgram(kVertexShader, kFragmentShader, error);
    if (!m_program)
        return false;
    m_place = glGetUniformLocation(m_program, "uPlace");
    m_target = glGetUniformLocation(m_program, "uTarget");
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "uPicture"), 0);
    glGenVertexArrays(1, &m_vertexArray);
    glGenSamplers(1, &m_nearest);
    glSamplerParameteri(m_nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(m_nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(m_nearest, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_nearest, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void WindowCopy::Draw(unsigned texture, host::window::Size source, const int place[4],
                      host::window::Size target)
{
    glUseProgram(m_program);
    glBindVertexArray(m_vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const bool scaled = place[2] != source.width || place[3] != source.height;
    // Scaled, the texture's own filter.
    glBindSampler(0, scaled ? 0 : m_nearest);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUniform4f(m_place, float(place[0]), float(place[1]), float(place[2]), float(place[3]));
    glUniform2f(m_target, float(target.width), float(target.height));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace host::gpu
