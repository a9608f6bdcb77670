/*
 * Works out where a scaled back buffer lies in a window, and uses that one calculation both to
 * size new windows and to map points back. All divisions for the size round down, so the picture
 * never exceeds the window.
 */
#include "host/window/scaling.h"

#include <cmath>
#include <cstdint>

namespace host::window {

Rect FitToWindow(Size window, Size backBuffer)
{
    if (window.width <= 0 || window.height <= 0 || backBuffer.width <= 0 || backBuffer.height <= 0)
        return {0, 0, window.width > 0 ? window.width : 0, window.height > 0 ? window.height : 0};
    Rect rect;
    // Compare window.w / window.h with backBuffer.w / backBuffer.h exactly.
    int64_t wide = int64_t(window.width) * backBuffer.height;
    int64_t tall = int64_t(window.height) * backBuffer.width;
    // The window is the wider shape, so height limits the scale. For 1024x768 in 1920x1080 the
    // width is 1080 * 1024 / 768 = 1440, leaving bars of 240.
    if (wide > tall) {
        rect.height = window.height;
        rect.width = int(tall / backBuffer.height);
    } else {
        rect.width = window.width;
        rect.height = int(wide / backBuffer.width);
    }
    rect.x = (window.width - rect.width) / 2;
    rect.y = (window.height - rect.height) / 2;
    return rect;
}

Size FitToWorkArea(Size wanted, Size workArea, int frameWidth, int frameHeight)
{
    const Size room{workArea.width - frameWidth, workArea.height - frameHeight};
    if (wanted.width <= 0 || wanted.height <= 0 || room.width <= 0 || room.height <= 0 ||
        (wanted.width <= room.width && wanted.height <= room.height))
        return wanted;
    // The room plays the window and the wanted size the back buffer, which keeps the proportions.
    const Rect inside = FitToWindow(room, wanted);
    return {inside.width, inside.height};
}

void WindowToBackBuffer(Size window, Size backBuffer, int* x, int* y)
{
    // With an empty size the point stays as it was. Otherwise floor keeps points just left of or
    // above the picture negative, where truncation would give 0.
    Rect shown = FitToWindow(window, backBuffer);
    if (shown.width <= 0 || shown.height <= 0 || backBuffer.width <= 0 || backBuffer.height <= 0)
        return;
    *x = int(std::floor(double(*x - shown.x) * backBuffer.width / shown.width));
    *y = int(std::floor(double(*y - shown.y) * backBuffer.height / shown.height));
}

} // namespace host::window
