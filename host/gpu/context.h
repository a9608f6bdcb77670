#pragma once

#include "host/gpu/frame_record.h"
#include "host/window/scaling.h"
#include "host/window/video.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::window {
class Window;
}

// The drawing context of the application window: OpenGL 3.3 core. Drawing
// goes to a back buffer of its own size (multisampled when asked), which
// Present resolves and scales into the window. Pixels are drawn into the
// back buffer only, so it holds the last frame for as long as no other is
// drawn.
namespace host::gpu {

class GlDevice;
class ImageParts;
class WindowCopy;

class Context
{
public:
    // A context on the window with a back buffer of the given size. A sample
    // count above 0 asks for a multisampled back buffer; Samples() tells what
    // the driver gave, which may differ.
    static std::unique_ptr<Context> Create(host::window::Window& window, host::window::Size backBuffer,
                                           int samples, std::string* error);
    ~Context();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    host::window::Size GetBackBufferSize() const { return m_size; }
    int Samples() const { return m_samples; }

    // 0 presents at once, 1 waits for every display refresh.
    bool SetSwapInterval(int interval);

    // Drawing state of the back buffer; origin at the top left.
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int* x, int* y, int* width, int* height) const;
    void Clear(float red, float green, float blue, float alpha, float depth, int stencil);

    // Shows the back buffer: scaled to the window, black around it.
    bool Present();

    // A frame that would draw exactly the picture on show is neither drawn
    // nor shown again; the window keeps showing it, and the back buffer
    // keeps holding it (see GlDevice::RecordFrames). Off, as made.
    void SkipUnchangedFrames(bool on);
    // The window lost its picture (uncovered, resized, another window was
    // over it): the next present shows the frame even when it is unchanged.
    void ShowAgain() { m_showAgain = true; }
    // Frames the window was given, and of them those given only where they
    // differ from the one before: the window keeps the rest of its picture
    // where the system allows it (a window that holds what it was given, a
    // copy of a part of the back buffer to the front, or a part put into
    // the window as an image), and such a frame is shown without a swap, so
    // without waiting for the display.
    unsigned long long ShownFrames() const { return m_shownFrames; }
    unsigned long long FramesShownInPart() const { return m_framesShownInPart; }
    // Whether the last frame given was shown whole, through a swap.
    bool LastShownWhole() const { return m_lastShownWhole; }

    // The back buffer's pixels as RGBA bytes, top row first.
    std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);

    // The driver's version and renderer, and whether frames are shown in
    // part, for the log.
    std::string Description() const;
    // The driver's version text alone.
    std::string Version() const;

    // The driver's own words when something failed; empty when all went well.
    std::string TakeError();

    // The drawing device on this context, made with it.
    GlDevice& GetDrawingDevice() { return *m_device; }
    host::window::Window& GetWindow() const { return *m_window; }
    // The GL framebuffer that stands for the back buffer.
    unsigned BackBufferFramebuffer() const { return m_frameBuffer; }

private:
    Context() = default;
    void ShowBlack();
    bool MakeBackBuffer(std::string* error);
    // A single-sampled colour texture of the back buffer's size.
    unsigned MakeColourTexture();
    void FreeBackBuffer();
    // Learns whether and how the window can take a frame given in part.
    void FindHowToShowInPart();
    // The window's pixels that a part of the back buffer lands on, as GL's
    // x, y from the bottom, width and height; false when none.
    bool WindowPart(const FrameRecord::Box& part, const host::window::Rect& shown, host::window::Size window,
                    int out[4]) const;
    // Counts the frame given to the window, whole or in part, and binds the
    // back buffer again.
    void ShownAs(bool whole, host::window::Size window);

    host::window::Window* m_window = nullptr;
    void* m_context = nullptr;
    host::window::Size m_size;
    int m_samples = 0;
    unsigned m_frameBuffer = 0;
    unsigned m_colour = 0;
    unsigned m_depthStencil = 0;
    // The single-sampled copy that a multisampled back buffer resolves into.
    unsigned m_resolveBuffer = 0;
    // What the window is given: the back buffer's colour, or its resolve's.
    unsigned m_colourTexture = 0;
    std::unique_ptr<WindowCopy> m_copy;
    int m_viewport[4] = {};
    std::unique_ptr<GlDevice> m_device;
    unsigned long long m_shownFrames = 0;
    unsigned long long m_framesShownInPart = 0;
    bool m_lastShownWhole = false;
    bool m_showAgain = false;
    // How the window takes a frame given in part, if at all.
    enum class InPart
    {
        kNo,
        kKeepsPixels,   // its one buffer holds what it was given; a swap leaves it
        kCopySubBuffer, // a part of its back buffer is copied to the front
    };
    InPart m_inPart = InPart::kNo;
    // For the copy: the display, the window's drawable and the function.
    void* m_display = nullptr;
    unsigned long m_drawable = 0;
    void* m_copySubBuffer = nullptr;
    // Where the driver draws in software, parts given pixel for pixel go to
    // the window from the processor instead.
    std::unique_ptr<ImageParts> m_imageParts;
    // The window's size when it was last given a frame.
    host::window::Size m_shownWindow;
    // Frames still to be shown whole after the window's size changed: the
    // system may size the window's buffers only at the swap after the
    // change, so the first frame can land in buffers of the old size.
    int m_wholeFramesLeft = 0;
};

} // namespace host::gpu
