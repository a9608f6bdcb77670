#pragma once

#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <memory>

namespace QL50 {
class TRenderer;
class TTexture;
} // namespace QL50

namespace zandor_interactive {

class ZdTextGraphic;

// A picture of a game text, so that a text drawn unchanged draw after draw
// costs one textured quad instead of its glyphs' spans. The picture is drawn
// in software from the text's own layers, twice: over opaque black and over
// opaque white. The two give the colour and the coverage of all the layers
// together, so that the picture blended once over any background gives what
// blending the layers one by one would. It lives in a texture that keeps its
// pixels, which a device reset restores without drawing it again.
//
// The picture stands for one revision of the text, one height limit, scale
// and alpha, and one fraction of a pixel where the text lands (it is moved
// by whole pixels freely). Arguments that change at every draw (a fade, a
// zoom) would make a picture that serves once: a picture is made only when
// the text is drawn the same way twice in a row, and until then the text
// draws itself. Texts it cannot serve draw themselves too: drawn outside 2D,
// with a blend other than the normal one, scaled to the window, rotated,
// scrolled, blending into a texture's pixels in a way of their own, or
// reaching left of or above the target.
class TextPictureCache
{
public:
    // Makes the texture that holds a picture: dynamic, with alpha, keeping
    // its pixels; empty when it cannot be made.
    using PictureFactory = std::shared_ptr<QL50::TTexture> (*)(int width, int height);

    TextPictureCache();
    ~TextPictureCache();
    TextPictureCache(const TextPictureCache&) = delete;
    TextPictureCache& operator=(const TextPictureCache&) = delete;

    // Draws the text to the renderer's current target, from the picture when
    // it can. Without a picture factory's texture the text draws itself, and
    // the first refusal of the run is logged.
    void Draw(ZdTextGraphic& text, const QL50::TVec2& position, int heightLimit, float scale, float alpha);

    // The picture; empty while there is none, and for a text that draws
    // nothing.
    const std::shared_ptr<QL50::TTexture>& GetPicture() const { return m_picture; }

    // Null gives back the default factory.
    static void SetPictureFactory(PictureFactory factory);

private:
    struct Key
    {
        uint64_t revision = 0;
        int heightLimit = 0;
        float scale = 0.0f;
        float alpha = 0.0f;
        QL50::TVec2 phase;

        bool operator==(const Key& other) const;
    };
    // Where a draw puts the text on the target.
    struct Placement
    {
        // The target's pixel of the position, and the position's fraction
        // of a pixel beyond it.
        QL50::TPoint pixel;
        QL50::TVec2 phase;
        // What the lines cover, from the position, in pixels.
        QL50::TRect area;
        // Room around the area for what glyphs, outlines and the style's
        // layers draw beyond it.
        int margin = 0;
        // From the target's pixels to the coordinates of 2D drawing.
        QL50::TPoint toDrawing;
    };
    enum class State
    {
        kNone,
        // The key's picture is m_picture (none: the text draws nothing).
        kPicture,
        // The key's picture could not be made: the text draws itself.
        kDirect,
    };

    static bool Place(ZdTextGraphic& text, QL50::TRenderer& renderer, const QL50::TVec2& position,
                      float scale, Placement& out);
    bool Build(ZdTextGraphic& text, const Key& key, const Placement& placement);
    void DrawPicture(QL50::TRenderer& renderer, const Placement& placement) const;

    State m_state = State::kNone;
    // What the state stands for, and how the text was drawn last time.
    Key m_key;
    Key m_last;
    bool m_hasLast = false;
    std::shared_ptr<QL50::TTexture> m_picture;
    // The picture's top-left from the pixel of the text's position.
    QL50::TPoint m_offset;
};

} // namespace zandor_interactive
