#pragma once

#include "core/platform/rect.h"
#include "core/platform/vec.h"
#include "core/renderer/texture.h"

namespace QL50 {

// What the particle renderer needs of a texture whose frames are cut from
// one sheet: the frames, their source rectangles and their registration
// offsets. Selecting a frame makes GetWidth and GetHeight answer that
// frame's size and makes binding the texture bind that frame.
class TFrameAnimatedTexture : public TTexture
{
public:
    virtual int GetFrameCount() const = 0;
    // Selects the frame when -1 <= frame < GetFrameCount(); otherwise keeps
    // the current one.
    virtual void SetFrame(int frame) = 0;
    // The frame's rectangle on the sheet; all zero out of range.
    virtual TRect GetFrameRect(int frame) const = 0;
    // Where the frame's image is registered, as the animation describes it.
    virtual TPoint GetFrameOffset(int frame) const = 0;
};

} // namespace QL50
