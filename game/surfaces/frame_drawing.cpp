/*
 * Lays out and draws a frame of eight pictures around a rectangle's outline. Each side strip is
 * placed from the middle of its side and half the size of a corner picture, then tiled along that
 * side. The corners go on last so that they cover the strips' ends. The caller passes all eight
 * pictures, since each is dereferenced, and nothing is kept between calls.
 */
#include "game/surfaces/frame_drawing.h"

#include "game/surfaces/image.h"

#include "game/core/table_readers.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// Pivots of a rectangle (see GetRectPivot).
constexpr int kMiddleLeft = 5;
constexpr int kTopMiddle = 6;
constexpr int kMiddleRight = 7;
constexpr int kBottomMiddle = 8;

int Width(const Image& image)
{
    return int(image.GetSize().x);
}

int Height(const Image& image)
{
    return int(image.GetSize().y);
}

TPoint Moved(TPoint point, int dx, int dy)
{
    return TPoint(point.x + dx, point.y + dy);
}

} // namespace

void DrawFrame(const TRect& rect, Image* const pictures[kFramePieceCount])
{
    const Image& topLeft = *pictures[kFrameTopLeft];
    const Image& topRight = *pictures[kFrameTopRight];
    const Image& bottomRight = *pictures[kFrameBottomRight];
    Image& top = *pictures[kFrameTop];
    Image& bottom = *pictures[kFrameBottom];
    Image& left = *pictures[kFrameLeft];
    Image& right = *pictures[kFrameRight];
    const int width = rect.Width();
    const int height = rect.Height();

    // The strip's outer edge follows from the corner's size, not from its own thickness: with
    // corners 20 high and the rectangle's top at 100 it starts at 90. It is centred on the line
    // only if it is as thick as the corner.
    const TRect topStrip =
        AlignRectToPivot(TPoint(width, Height(top)),
                         Moved(GetRectPivot(rect, kTopMiddle), 0, -(Height(topRight) / 2)), kTopMiddle);
    const TRect bottomStrip =
        AlignRectToPivot(TPoint(width, Height(bottom)),
                         Moved(GetRectPivot(rect, kBottomMiddle), 0, Height(bottomRight) / 2), kBottomMiddle);
    const TRect leftStrip =
        AlignRectToPivot(TPoint(Width(left), height),
                         Moved(GetRectPivot(rect, kMiddleLeft), -(Width(topLeft) / 2), 0), kMiddleLeft);
    const TRect rightStrip =
        AlignRectToPivot(TPoint(Width(right), height),
                         Moved(GetRectPivot(rect, kMiddleRight), Width(bottomRight) / 2, 0), kMiddleRight);

    // Where strips cross, the later one covers the earlier, so the right one wins over the left.
    top.DrawTiled(topStrip, 1.0f);
    bottom.DrawTiled(bottomStrip, 1.0f);
    left.DrawTiled(leftStrip, 1.0f);
    right.DrawTiled(rightStrip, 1.0f);

    pictures[kFrameTopLeft]->DrawAtPoint(TPoint(rect.left, rect.top));
    pictures[kFrameTopRight]->DrawAtPoint(TPoint(rect.right, rect.top));
    pictures[kFrameBottomRight]->DrawAtPoint(TPoint(rect.right, rect.bottom));
    pictures[kFrameBottomLeft]->DrawAtPoint(TPoint(rect.left, rect.bottom));
}

} // namespace zandor_interactive
