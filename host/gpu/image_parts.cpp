#include "host/gpu/image_parts.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <epoxy/gl.h>

#include <cstring>

namespace host::gpu {
namespace {

// GLX_MESA_query_renderer's query of the current context.
constexpr int kRendererAccelerated = 0x8186;
// The window's pixels: 24 bits, 0xRRGGBB.
constexpr int kDepth = 24;

bool DriverDrawsInSoftware()
{
    using Query = int (*)(int, unsigned*);
    const auto query = reinterpret_cast<Query>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned accelerated = 1;
    return query != nullptr && query(kRendererAccelerated, &accelerated) && accelerated == 0;
}

::Display* X(void* display)
{
    return static_cast<::Display*>(display);
}

} // namespace

std::unique_ptr<ImageParts> ImageParts::ForWindow(void* xDisplay, unsigned long window)
{
    ::Display* display = X(xDisplay);
    XWindowAttributes attributes;
    if (!DriverDrawsInSoftware() || !XGetWindowAttributes(display, window, &attributes))
        return nullptr;
    const Visual* visual = attributes.visual;
    // The driver writes the window's pixels as they are, which a colour map
    // of a direct visual then reads as the picture's own values.
    if (attributes.depth != kDepth || (visual->c_class != TrueColor && visual->c_class != DirectColor) ||
        visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return nullptr;
    // Pixels of that depth must be stored in 32 bits for the image below.
    int formats = 0;
    XPixmapFormatValues* format = XListPixmapFormats(display, &formats);
    bool stored32 = false;
    for (int i = 0; i < formats; ++i)
        stored32 = stored32 || (format[i].depth == kDepth && format[i].bits_per_pixel == 32);
    if (format != nullptr)
        XFree(format);
    if (!stored32)
        return nullptr;
    std::unique_ptr<ImageParts> parts(new ImageParts());
    parts->m_display = display;
    parts->m_window = window;
    parts->m_gc = XCreateGC(display, window, 0, nullptr);
    return parts;
}

ImageParts::~ImageParts()
{
    if (m_gc != nullptr)
        XFreeGC(X(m_display), static_cast<GC>(m_gc));
}

void ImageParts::Put(int x, int y, int width, int height, int windowX, int windowY)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height);
    m_read.resize(count * 4);
    m_pixels.resize(count);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_read.data());
    // GL's rows run from the bottom, X's from the top; the visual's pixel
    // is 0xRRGGBB.
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = m_read.data() + size_t(height - 1 - row) * size_t(width) * 4;
        uint32_t* to = m_pixels.data() + size_t(row) * size_t(width);
        for (int column = 0; column < width; ++column, from += 4)
            to[column] = uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
    }
    XImage image;
    std::memset(&image, 0, sizeof image);
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(m_pixels.data());
    // Written as the processor stores a 32-bit number; Xlib turns the bytes
    // round for a server that stores them the other way.
    image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = kDepth;
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    if (!XInitImage(&image))
        return;
    XPutImage(X(m_display), m_window, static_cast<GC>(m_gc), &image, 0, 0, windowX, windowY, unsigned(width),
              unsigned(height));
}

void ImageParts::Flush()
{
    XFlush(X(m_display));
}

} // namespace host::gpu
