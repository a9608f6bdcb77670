#include "host/gpu/prefix_copy.h"

#include <epoxy/gl.h>

namespace host::gpu {

PrefixCopy::~PrefixCopy()
{
    FreeStorage();
}

PrefixCopy::Use PrefixCopy::Next(FrameRecord::Difference difference, size_t firstDifferent, bool drawnAtEnd,
                                 int width, int height)
{
    if (difference == FrameRecord::Difference::kNone)
        return Use::kNothing;
    if (!drawnAtEnd) {
        Forget();
        return Use::kNothing;
    }
    if (m_valid && firstDifferent >= m_at && width == m_width && height == m_height)
        return Use::kRestore;
    m_valid = false;
    if (difference == FrameRecord::Difference::kAll) {
        // A frame that differs everywhere after its first difference neither
        // picks nor counts toward a candidate (a screen's first frames
        // differ from the first call on); one that differs before it lets
        // it go.
        if (m_candidate != kNone && firstDifferent < m_candidate)
            Forget();
        return Use::kNothing;
    }
    if (m_candidate == kNone || firstDifferent < m_candidate) {
        m_candidate = firstDifferent;
        m_steady = 0;
    }
    return ++m_steady < kSteadyFrames ? Use::kNothing : Use::kMake;
}

void PrefixCopy::Refuse()
{
    // The next frames pick the offset afresh: one that a few frames set
    // low (a fade of the first calls) must not keep its place once they
    // are alike.
    m_candidate = kNone;
    m_steady = 0;
}

void PrefixCopy::Forget()
{
    m_valid = false;
    m_candidate = kNone;
    m_steady = 0;
}

bool PrefixCopy::Make(unsigned backBuffer, int width, int height)
{
    if (width != m_width || height != m_height || m_texture == 0) {
        FreeStorage();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glGenFramebuffers(1, &m_frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            FreeStorage();
            Forget();
            return false;
        }
        m_width = width;
        m_height = height;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frameBuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_at = m_candidate;
    m_valid = true;
    return true;
}

void PrefixCopy::Restore(unsigned backBuffer, const std::vector<FrameRecord::Box>& parts) const
{
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBuffer);
    // Boxes count rows from the top, GL from the bottom.
    for (const FrameRecord::Box& part : parts)
        glBlitFramebuffer(part.left, m_height - part.bottom, part.right, m_height - part.top, part.left,
                          m_height - part.bottom, part.right, m_height - part.top, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
}

void PrefixCopy::FreeStorage()
{
    if (m_frameBuffer != 0)
        glDeleteFramebuffers(1, &m_frameBuffer);
    if (m_texture != 0)
        glDeleteTextures(1, &m_texture);
    m_frameBuffer = 0;
    m_texture = 0;
    m_width = 0;
    m_height = 0;
    m_valid = false;
}

} // namespace host::gpu
