#pragma once

#include "core/platform/rect.h"

namespace zandor_interactive {

class Image;

// The eight pictures of a frame, in the order DrawFrame takes them.
enum FramePiece
{
    kFrameTopLeft,
    kFrameTop,
    kFrameTopRight,
    kFrameRight,
    kFrameBottomRight,
    kFrameBottom,
    kFrameBottomLeft,
    kFrameLeft,
    kFramePieceCount,
};

// Draws a frame centred on the rectangle's outline: the side pictures tiled
// along the sides, each strip half a corner outside the rectangle, then the
// corner pictures centred on the corners, over the strips' ends.
void DrawFrame(const QL50::TRect& rect, Image* const pictures[kFramePieceCount]);

} // namespace zandor_interactive
