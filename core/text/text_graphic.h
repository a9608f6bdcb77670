#pragma once

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"
#include "core/text/text_markup_state.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class TTexture;
class TVectorFont;

// A stretch of a line's characters with one font and one style.
struct TTextRun
{
    // Takes font and style from the markup's current state. With a
    // substitute the run draws with it and remembers the font it was asked
    // for in requestedFont.
    TTextRun(const TTextMarkupState& markup, int first, TVectorFont* substitute);

    TVectorFont* font = nullptr;
    // Quarter pixels per font unit.
    float scale = 0.0f;
    // The line height in pixels of the font entry.
    int32_t size = 0;
    // Quarter pixels from the line top to this run's baseline.
    int32_t baseline = 0;
    TVectorFont* requestedFont = nullptr;
    TColor colour;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t cursor = 0;
    // Character indices of the first and last character; end is kOpen
    // while the run is being laid out.
    int32_t start = 0;
    int32_t end = kOpen;
    // Pixels along the line.
    int32_t startX = 0;
    int32_t endX = 0;
    str linkId;
    TColor linkColour;
    float outlineSize = 0.0f;
    TColor outlineColour;
    int32_t wideOutline = 0;
    // Quarter pixels; non-zero when the run ends with a tab stop.
    int32_t tabPosition = 0;
    int32_t fontDepth = 0;

    static constexpr int32_t kOpen = -2;
};

struct TTextLine
{
    // Pixels.
    int32_t height = 0;
    // The thickest wide outline of its runs, in pixels.
    float widestOutline = 0.0f;
    // Quarter pixels from the line top to the baseline.
    int32_t baseline = 0;
    // The alignment anchor in pixels, and what is added to it to reach the
    // left edge of the drawn line.
    int32_t x = 0;
    float xOffset = 0.0f;
    std::vector<TTextRun> runs;
};

// The engine's text object: a string with inline markup laid out in a box
// into lines of runs and drawn glyph by glyph with vector fonts. Every setter
// that changes what the layout depends on lays the text out again at once,
// so a graphic is always ready to draw; drawing and hit testing only read
// the lines. Along a line the layout counts in quarter pixels; heights, the
// box and positions are in pixels.
class TTextGraphic
{
public:
    enum Flags : int32_t
    {
        kCentre = 1,
        kRight = 2,
        kMiddle = 4,
        kBottom = 8,
        kNoWrap = 16,
    };

    static constexpr const char* kDefaultFontName = "__DEFAULT";
    // The font that characters missing from a run's font are drawn with.
    static constexpr const char* kFallbackFontName = "fonts/default.mvec";

    TTextGraphic(const str& text, int width, int height, int flags, const str& fontName, int fontSize,
                 const TColor* colour);
    static std::unique_ptr<TTextGraphic> Create(const str& text, int width, int height, int flags,
                                                const str& fontName, int fontSize, const TColor* colour);
    virtual ~TTextGraphic();

    TTextGraphic(const TTextGraphic&) = delete;
    TTextGraphic& operator=(const TTextGraphic&) = delete;

    // Each lays the text out again when the value differs.
    void SetText(const str& text);
    // An empty name means the built-in font.
    void SetFont(const str& name);
    void SetFontSize(int size);
    void SetFlags(int flags);
    void SetSize(int width, int height);
    void SetColor(const TColor& colour);
    void SetRotation(float degrees, int centreX, int centreY);
    // Pixels below every line when drawing and hit testing; no new layout.
    void SetLineSpacing(int spacing) { Change(m_lineSpacing, spacing); }
    void SetScroll(float firstLine) { Change(m_scroll, firstLine); }
    void SetCopyPixels(bool on) { Change(m_copyPixels, uint8_t(on ? 1 : 0)); }
    void SetMergeAlpha(bool on) { Change(m_mergeAlpha, uint8_t(on ? 1 : 0)); }
    void SetUnscaledY(bool on) { Change(m_unscaledY, uint8_t(on ? 1 : 0)); }

    // Draws the lines at position (pixels). Lines whose bottom lies beyond
    // the height limit are left out (-1: no limit). The caller has begun 2D
    // drawing; with a target the text is drawn into its pixels instead.
    virtual void Draw(const TVec2& position, int heightLimit, float scale, float alpha,
                      const std::shared_ptr<TTexture>& target);
    // The rectangle that the lines from the scroll position on cover.
    void GetTextBounds(TRect& out, float scale);
    // The link id under the point (the graphic's unscaled pixels), or "".
    str GetHotspotAt(const TPoint& point);
    // Takes the link under the point (none for null) as the hovered one;
    // true when that changed.
    bool UpdateHotspot(const TPoint* point);

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    // The first line to show so that the last one ends inside the box.
    int GetFirstLineToShowAtEnd(float scale) const;
    // Whether the graphic's font (or, when allowed or the font is missing,
    // the default font file) has the character.
    bool HasGlyph(unsigned codePoint, bool allowDefault) const;

    const str& GetText() const { return m_text; }
    const str& GetFont() const { return m_fontName; }
    int GetFontSize() const { return m_fontSize; }
    const TColor& GetColor() const { return m_colour; }
    int GetFlags() const { return m_flags; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetLineSpacing() const { return m_lineSpacing; }
    float GetScroll() const { return m_scroll; }
    float GetYOffset() const { return m_yOffset; }
    const str& GetHotspot() const { return m_hotspot; }
    float GetCosine() const { return m_cosine; }
    float GetSine() const { return m_sine; }
    // Left, anchor y, right and total height, in pixels.
    const int32_t* GetExtent() const { return m_extent; }
    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return m_lines; }
    // How text drawn into a target is blended into its pixels.
    bool GetCopyPixels() const { return m_copyPixels != 0; }
    bool GetMergeAlpha() const { return m_mergeAlpha != 0; }
    // Counts the changes to what Draw draws: every layout, and every setter
    // or hotspot change that alters the drawing without one. Whoever keeps
    // a picture of the text knows by it that the picture is still right.
    uint32_t GetRevision() const { return m_revision; }

    void Layout();

private:
    class TDrawContext;

    template <class T> void Change(T& field, T value)
    {
        if (field != value) {
            field = value;
            ++m_revision;
        }
    }

    str m_text;
    std::unique_ptr<TTextMarkupState> m_markup;
    int32_t m_extent[4] = {0, 0, 0, 0};
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_cosine = 1.0f;
    float m_sine = 0.0f;
    int32_t m_rotationCentreX = 0;
    int32_t m_rotationCentreY = 0;
    uint8_t m_copyPixels = 0;
    uint8_t m_mergeAlpha = 0;
    int32_t m_lineSpacing = 0;
    std::vector<std::shared_ptr<TTextLine>> m_lines;
    str m_fontName;
    int32_t m_fontSize = 0;
    TColor m_colour;
    float m_scroll = 0.0f;
    float m_yOffset = 0.0f;
    str m_hotspot;
    int32_t m_flags = 0;
    uint8_t m_unscaledY = 1;
    uint32_t m_revision = 0;
};

} // namespace QL50
