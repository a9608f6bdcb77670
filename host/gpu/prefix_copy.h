#pragma once

#include "host/gpu/frame_record.h"

#include <cstddef>
#include <vector>

namespace host::gpu {

// A copy of the back buffer as the first calls of a frame leave it, kept
// while every frame makes those calls alike. A frame that changes in parts
// after them (sparkles over a still room) starts each part from the copy
// instead of drawing the room there again: a copy of a few thousand pixels
// against the rasteriser shading every layer under the sparkles.
//
// The calls before the copy's offset are the same, byte for byte, in every
// frame since it was made when each frame's first call that differs from
// the frame on show comes at or after that offset. Such a frame that changes
// too much to be drawn in parts starts from the whole copy. A frame that
// differs earlier, or is drawn before its end, lets it go; after some
// frames that keep their first difference at or after one offset, a frame
// is drawn whole once and the copy made again there.
class PrefixCopy
{
public:
    PrefixCopy() = default;
    ~PrefixCopy();

    PrefixCopy(const PrefixCopy&) = delete;
    PrefixCopy& operator=(const PrefixCopy&) = delete;

    // Frames that must keep their first difference at or after one offset
    // before a copy is made there.
    static constexpr int kSteadyFrames = 30;
    static constexpr size_t kNone = size_t(-1);

    // What a frame does with the copy.
    enum class Use
    {
        kNothing, // drawn without it
        kRestore, // started from the copy, in each part or whole
        kMake,    // a candidate: drawn whole, the copy made at At()
    };
    // After a frame's comparison with the one on show: how it differs,
    // where its first call that differs starts, whether it is drawn at its
    // end from its first call, and the back buffer's size.
    Use Next(FrameRecord::Difference difference, size_t firstDifferent, bool drawnAtEnd, int width,
             int height);
    // The frame after the candidate of kMake could not use it: the calls
    // before it do not suit a copy. The frames after pick a candidate of
    // their own.
    void Refuse();
    // Where the copy, or the candidate, stands in the record.
    size_t At() const { return m_valid ? m_at : m_candidate; }
    bool Valid() const { return m_valid; }
    // Lets the copy go: the next frame compares afresh.
    void Forget();

    // Copies the whole back buffer (the framebuffer, `width` × `height`)
    // as it stands now; the copy then stands for the calls before At().
    // False when GL could not make its storage.
    bool Make(unsigned backBuffer, int width, int height);
    // Puts the copy back into the back buffer in each part. The caller
    // restores its own GL state afterwards (framebuffers, scissor).
    void Restore(unsigned backBuffer, const std::vector<FrameRecord::Box>& parts) const;

private:
    void FreeStorage();

    unsigned m_texture = 0;
    unsigned m_frameBuffer = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_valid = false;
    size_t m_at = kNone;
    size_t m_candidate = kNone;
    int m_steady = 0;
};

} // namespace host::gpu
