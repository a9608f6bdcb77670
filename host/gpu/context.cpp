#include "host/gpu/context.h"

#include "host/gpu/gl_device.h"
#include "host/gpu/image_parts.h"
#include "host/gpu/window_copy.h"

#include "host/window/scaling.h"
#include "host/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host::gpu {
namespace {

SDL_Window* Sdl(host::window::Window& window)
{
    return static_cast<SDL_Window*>(window.GetNativeHandle());
}

const char* FrameBufferStatusText(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "missing attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "unsupported";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "incomplete multisample";
    default:
        return "incomplete";
    }
}

// A software rasteriser allocates its binning memory in every draw and frees
// it at the end of every frame: with the C library's defaults the heap's top
// goes back to the system each frame and every page of it faults in again on
// the next. Keeping a few megabytes at the top, and blocks of that size on
// the heap rather than in mappings of their own, lets frames reuse the pages.
void KeepHeapForFrames()
{
#if defined(__GLIBC__)
    static const bool kept = [] {
        constexpr int kKeep = 32 << 20;
        mallopt(M_TRIM_THRESHOLD, kKeep);
        mallopt(M_TOP_PAD, 4 << 20);
        mallopt(M_MMAP_THRESHOLD, kKeep);
        return true;
    }();
    (void)kept;
#endif
}

// Copies the part of the window's back buffer (GL's x, y from the bottom,
// width and height) to its front.
void CopySubBuffer(void* function, void* display, unsigned long drawable, const int part[4])
{
#if defined(SDL_VIDEO_DRIVER_X11)
    using Copy = void (*)(Display*, XID, int, int, int, int);
    reinterpret_cast<Copy>(function)(static_cast<Display*>(display), XID(drawable), part[0], part[1], part[2],
                                     part[3]);
#else
    (void)function;
    (void)display;
    (void)drawable;
    (void)part;
#endif
}

} // namespace

std::unique_ptr<Context> Context::Create(host::window::Window& window, host::window::Size backBuffer,
                                         int samples, std::string* error)
{
    KeepHeapForFrames();
    std::unique_ptr<Context> context(new Context());
    context->m_window = &window;
    context->m_size = backBuffer;
    context->m_context = SDL_GL_CreateContext(Sdl(window));
    if (!context->m_context) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    host::window::KeepLoadedLibraries();
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is not available";
        return nullptr;
    }
    context->ShowBlack();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    context->m_samples = samples > 0 && samples <= maxSamples ? samples : 0;
    if (!context->MakeBackBuffer(error))
        return nullptr;
    context->m_copy = std::make_unique<WindowCopy>();
    if (!context->m_copy->Make(error))
        return nullptr;
    context->FindHowToShowInPart();
    context->SetViewport(0, 0, backBuffer.width, backBuffer.height);
    context->m_device = GlDevice::Create(*context, error);
    if (!context->m_device)
        return nullptr;
    return context;
}

// A window shows nothing of its own until its first swap: what lay under it
// stays on the screen. The first picture of the program waits for its
// images and for the driver to compile the shaders that draw it; the window
// shows black meanwhile, as that picture starts. Only the window's buffer
// is cleared, which needs no shader.
void Context::ShowBlack()
{
    host::window::Size window = m_window->GetClientSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window.width, window.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(Sdl(*m_window));
}

Context::~Context()
{
    if (!m_context)
        return;
    SDL_GL_MakeCurrent(Sdl(*m_window), m_context);
    m_device.reset();
    m_copy.reset();
    m_imageParts.reset();
    FreeBackBuffer();
    SDL_GL_DeleteContext(m_context);
}

bool Context::MakeBackBuffer(std::string* error)
{
    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    // The picture the window is given is drawn from a texture: the back
    // buffer's own, or the resolve buffer's when it is multisampled.
    if (m_samples > 0) {
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_RGBA8, m_size.width, m_size.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    } else {
        m_colourTexture = MakeColourTexture();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colourTexture, 0);
    }
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_DEPTH24_STENCIL8, m_size.width,
                                     m_size.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error)
            *error = std::string("back buffer: ") + FrameBufferStatusText(status);
        return false;
    }
    if (m_samples > 0) {
        // What the driver made may differ from what was asked.
        GLint made = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &made);
        m_samples = made;
        glGenFramebuffers(1, &m_resolveBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveBuffer);
        m_colourTexture = MakeColourTexture();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colourTexture, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            if (error)
                *error = std::string("resolve buffer: ") + FrameBufferStatusText(status);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    return true;
}

unsigned Context::MakeColourTexture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_size.width, m_size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void Context::FreeBackBuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint buffers[] = {m_frameBuffer, m_resolveBuffer};
    GLuint images[] = {m_colour, m_depthStencil};
    glDeleteFramebuffers(2, buffers);
    glDeleteRenderbuffers(2, images);
    glDeleteTextures(1, &m_colourTexture);
}

void Context::FindHowToShowInPart()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    // The offscreen driver's window is a pixel buffer: a single buffer,
    // which a swap leaves as it is.
    if (name == "offscreen") {
        m_inPart = InPart::kKeepsPixels;
        return;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // The window's context is GLX's, made on the X window itself, unless
    // asked to be EGL's.
    if (name != "x11" || SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(Sdl(*m_window), &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    using Query = const char* (*)(Display*, int);
    const auto query = reinterpret_cast<Query>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    void* copy = SDL_GL_GetProcAddress("glXCopySubBufferMESA");
    if (query == nullptr || copy == nullptr)
        return;
    Display* display = info.info.x11.display;
    const char* extensions = query(display, DefaultScreen(display));
    std::istringstream words(extensions != nullptr ? extensions : "");
    for (std::string word; words >> word;) {
        if (word == "GLX_MESA_copy_sub_buffer") {
            m_display = display;
            m_drawable = info.info.x11.window;
            m_copySubBuffer = copy;
            m_inPart = InPart::kCopySubBuffer;
            m_imageParts = ImageParts::ForWindow(display, m_drawable);
            return;
        }
    }
#endif
}

bool Context::WindowPart(const FrameRecord::Box& part, const host::window::Rect& shown,
                         host::window::Size window, int out[4]) const
{
    const double scaleX = double(shown.width) / double(m_size.width);
    const double scaleY = double(shown.height) / double(m_size.height);
    // A scaled copy filters each window pixel from the back buffer's pixels
    // about the place it maps to: a changed pixel reaches its neighbours.
    const bool scaled = shown.width != m_size.width || shown.height != m_size.height;
    const int margin = scaled ? int(std::ceil(std::max(scaleX, scaleY))) + 1 : 0;
    const int left = std::max({shown.x + int(std::floor(part.left * scaleX)) - margin, shown.x, 0});
    const int right = std::min(
        {shown.x + int(std::ceil(part.right * scaleX)) + margin, shown.x + shown.width, window.width});
    const int top = std::max({shown.y + int(std::floor(part.top * scaleY)) - margin, shown.y, 0});
    const int bottom = std::min(
        {shown.y + int(std::ceil(part.bottom * scaleY)) + margin, shown.y + shown.height, window.height});
    if (right <= left || bottom <= top)
        return false;
    out[0] = left;
    out[1] = window.height - bottom;
    out[2] = right - left;
    out[3] = bottom - top;
    return true;
}

bool Context::SetSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void Context::SkipUnchangedFrames(bool on)
{
    m_device->RecordFrames(on);
}

void Context::SetViewport(int x, int y, int width, int height)
{
    if (m_device)
        m_device->RecordContextViewport(x, y, width, height);
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    glViewport(x, m_size.height - y - height, width, height);
}

void Context::GetViewport(int* x, int* y, int* width, int* height) const
{
    *x = m_viewport[0];
    *y = m_viewport[1];
    *width = m_viewport[2];
    *height = m_viewport[3];
}

void Context::Clear(float red, float green, float blue, float alpha, float depth, int stencil)
{
    if (m_device && m_device->RecordContextClear(red, green, blue, alpha, depth, stencil))
        return;
    // The clear covers the viewport, as a device clear does.
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_viewport[0], m_size.height - m_viewport[1] - m_viewport[3], m_viewport[2], m_viewport[3]);
    glClearColor(red, green, blue, alpha);
    glClearDepth(depth);
    glClearStencil(stencil);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (m_device)
        m_device->ForgetGlState();
}

bool Context::Present()
{
    std::vector<FrameRecord::Box> parts;
    const bool changed = !m_device || m_device->EndFrame(&parts);
    host::window::Size window = m_window->GetClientSize();
    const bool sameWindow = window.width == m_shownWindow.width && window.height == m_shownWindow.height;
    if (!sameWindow)
        m_wholeFramesLeft = 2;
    const bool whole = m_showAgain || m_wholeFramesLeft > 0;
    // The window already shows this very picture.
    if (!changed && !whole)
        return true;
    host::window::Rect shown = host::window::FitToWindow(window, m_size);
    // The last draw's scissor box and colour mask would cut the clear and the
    // copies below down to it; the device sets its state again afterwards.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The window shows the last frame given: only where this one differs
    // is it given again, the same pixels the whole copy would give there.
    std::vector<std::array<int, 4>> inPart;
    if (m_inPart != InPart::kNo && !whole) {
        for (const FrameRecord::Box& part : parts) {
            std::array<int, 4> area;
            if (WindowPart(part, shown, window, area.data()))
                inPart.push_back(area);
        }
    }
    const bool givenInPart = !inPart.empty();
    const bool sameSize = shown.width == m_size.width && shown.height == m_size.height;
    const int top = window.height - shown.y;
    // The copies of the whole back buffer, cut to each part when given in
    // part.
    auto copy = [&](const std::function<void()>& copyWhole) {
        if (!givenInPart) {
            copyWhole();
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        for (const std::array<int, 4>& area : inPart) {
            glScissor(area[0], area[1], area[2], area[3]);
            copyWhole();
        }
        glDisable(GL_SCISSOR_TEST);
    };
    if (m_samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveBuffer);
        // The resolve lies in back-buffer pixels, the parts in the window's:
        // the same where the picture is not scaled, else it is resolved
        // whole.
        const auto resolve = [this] {
            glBlitFramebuffer(0, 0, m_size.width, m_size.height, 0, 0, m_size.width, m_size.height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        };
        if (sameSize && shown.x == 0 && top == m_size.height)
            copy(resolve);
        else
            resolve();
    }
    const int place[4] = {shown.x, top - shown.height, shown.width, shown.height};
    if (givenInPart && sameSize && m_imageParts) {
        // Pixel for pixel: the parts go to the window as they are.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_samples > 0 ? m_resolveBuffer : m_frameBuffer);
        for (const std::array<int, 4>& area : inPart)
            m_imageParts->Put(area[0] - place[0], area[1] - place[1], area[2], area[3], area[0],
                              window.height - area[1] - area[3]);
        m_imageParts->Flush();
        ++m_framesShownInPart;
        ShownAs(false, window);
        return glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, window.width, window.height);
    // Bars show only where the picture leaves some of the window.
    bool covers =
        shown.x <= 0 && shown.y <= 0 && shown.width >= window.width && shown.height >= window.height;
    if (!covers && !givenInPart) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    copy([&] { m_copy->Draw(m_colourTexture, m_size, place, window); });
    if (givenInPart) {
        if (m_inPart == InPart::kCopySubBuffer) {
            for (const std::array<int, 4>& area : inPart)
                CopySubBuffer(m_copySubBuffer, m_display, m_drawable, area.data());
        } else {
            SDL_GL_SwapWindow(Sdl(*m_window));
        }
        ++m_framesShownInPart;
    } else {
        SDL_GL_SwapWindow(Sdl(*m_window));
    }
    ShownAs(!givenInPart, window);
    return glGetError() == GL_NO_ERROR;
}

void Context::ShownAs(bool whole, host::window::Size window)
{
    m_lastShownWhole = whole;
    ++m_shownFrames;
    m_shownWindow = window;
    m_showAgain = false;
    if (m_wholeFramesLeft > 0)
        --m_wholeFramesLeft;
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glViewport(m_viewport[0], m_size.height - m_viewport[1] - m_viewport[3], m_viewport[2], m_viewport[3]);
    if (m_device)
        m_device->ForgetGlState();
}

std::vector<uint8_t> Context::ReadPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (pixels.empty())
        return pixels;
    if (m_device)
        m_device->DrawRecorded();
    GLuint source = m_frameBuffer;
    if (m_samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveBuffer);
        glBlitFramebuffer(0, 0, m_size.width, m_size.height, 0, 0, m_size.width, m_size.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = m_resolveBuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, m_size.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    if (m_device)
        m_device->ForgetGlState();
    // GL rows run bottom to top.
    size_t row = size_t(width) * 4;
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(pixels.begin() + i * row, pixels.begin() + (i + 1) * row,
                         pixels.begin() + (height - 1 - i) * row);
    return pixels;
}

std::string Context::Description() const
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* inPart = m_inPart == InPart::kKeepsPixels ? "; a frame that changes in part is shown there"
                         : m_imageParts ? "; a frame that changes in part is put there as an image"
                         : m_inPart == InPart::kCopySubBuffer
                             ? "; a frame that changes in part is copied there"
                             : "";
    return std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?") + inPart;
}

std::string Context::Version() const
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version ? version : "";
}

std::string Context::TakeError()
{
    std::string text;
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%sGL error 0x%x", text.empty() ? "" : ", ", code);
        text += buffer;
    }
    return text;
}

} // namespace host::gpu
