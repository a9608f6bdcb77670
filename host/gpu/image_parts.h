#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace host::gpu {

// Puts parts of the back buffer into an X window from the processor, by the
// X server's own image requests. Where the GL driver rasterises in software,
// copying a part into the window's GL buffer is a second pass of the
// rasteriser for a few thousand pixels (its threads woken and waited for
// once more), after which the driver puts those pixels into the window by
// the same requests. Read back by the processor, a part costs its bytes.
class ImageParts
{
public:
    // For the X window (on the Xlib `Display*`) of the current GL context,
    // where the driver draws in software and the window takes pixels of 24
    // bits stored in 32; null elsewhere.
    static std::unique_ptr<ImageParts> ForWindow(void* display, unsigned long window);
    ~ImageParts();

    ImageParts(const ImageParts&) = delete;
    ImageParts& operator=(const ImageParts&) = delete;

    // Puts `width` × `height` pixels of the framebuffer bound for reading,
    // from (x, y) (GL's, from the bottom), at (windowX, windowY) of the
    // window (from the top).
    void Put(int x, int y, int width, int height, int windowX, int windowY);
    // Sends what was put to the server.
    void Flush();

private:
    ImageParts() = default;

    void* m_display = nullptr;
    unsigned long m_window = 0;
    void* m_gc = nullptr;
    std::vector<uint8_t> m_read;
    std::vector<uint32_t> m_pixels;
};

} // namespace host::gpu
