/*
 * Draws the laid-out lines through the shared vector drawer and finds what lies under a point.
 * Draw fills a TDrawContext and passes it the lines from the scroll position on; DrawLine handles
 * each run of a visible line twice, outline before fill, and DrawRun hands glyphs and boxes to the
 * drawer. The pen repeats the layout's advances instead of reading the stored run positions, so a
 * change to how Layout measures needs the same change here. GetTextBounds and GetHotspotAt do use
 * the stored positions. Nothing here lays the text out again.
 */
#include "core/text/text_graphic.h"

#include "core/platform/platform.h"
#include "core/renderer/renderer.h"
#include "core/text/text_layout_units.h"
#include "core/text/vector_font.h"
#include "core/text/vn_mini_vec_draw.h"

#include <algorithm>

namespace QL50 {

namespace {

// Whether text drawn to the screen is scaled with the game area, and by
// what.
bool GetScreenTextFactor(float& factor)
{
    TPlatform* platform = TPlatform::Instance();
    // Without a platform the result is false and factor keeps the caller's value.
    return platform && platform->GetData()->GetViewportScale(&factor);
}

} // namespace

// The state of one Draw: where the lines go and how, the running line top
// and the pen along the current line (quarter pixels from the line start).
class TTextGraphic::TDrawContext
{
public:
    TDrawContext(TTextGraphic& graphic, TVnMiniVecDraw& drawer) : g(graphic), drawer(drawer) {}

    void DrawLine(const TTextLine& line);

    TTextGraphic& g;
    TVnMiniVecDraw& drawer;
    unsigned heightLimit = 0;
    float alpha = 1.0f;
    float scale = 1.0f;
    std::shared_ptr<TTexture> target;
    TVec2 position;
    // The line top, unscaled unless the graphic places lines scaled.
    float y = 0.0f;
    bool hasFactor = false;
    float factor = 1.0f;
    float effectiveScale = 1.0f;

private:
    void DrawRun(const TTextLine& line, const TTextRun& run, bool fill);
    void DrawBox(int width, int top, int bottom, float penX, float penY);
    void Advance(float distance);

    float m_penX = 0.0f;
    float m_penY = 0.0f;
    uint8_t m_italic = 0;
};

void TTextGraphic::Draw(const TVec2& at, int heightLimit, float scale, float alpha,
                        const std::shared_ptr<TTexture>& target)
{
    // A zero scale would draw nothing visible; a negative one draws nothing.
    if (!(scale > 0.0f)) {
        return;
    }
    TVnMiniVecDraw& drawer = *TVnMiniVecDraw::GetInstance();
    TDrawContext context(*this, drawer);
    // The cast turns -1 into the largest unsigned value, which no line's bottom reaches in
    // practice, so "no limit" needs no test of its own.
    context.heightLimit = static_cast<unsigned>(heightLimit);
    context.alpha = alpha;
    context.scale = scale;
    context.target = target;
    context.position = at;
    context.effectiveScale = scale;
    if (!target) {
        // Spans go to the device in target pixels: the viewport's origin and
        // the margins around the game area are ours to add.
        TRenderer* renderer = TRenderer::GetInstance();
        const TRect viewport = renderer->GetViewport();
        context.position += TVec2(static_cast<float>(viewport.left), static_cast<float>(viewport.top));
        if (renderer->IsDrawingToScreen()) {
            if (TPlatform* platform = TPlatform::Instance()) {
                const TPoint offset = platform->GetDrawOffset();
                context.position += TVec2(static_cast<float>(offset.x), static_cast<float>(offset.y));
            }
        }
        // Only the screen path has a factor. Text drawn into a target keeps its position and scale
        // as given.
        context.hasFactor = GetScreenTextFactor(context.factor);
        if (context.hasFactor) {
            context.effectiveScale = scale * context.factor;
        }
    }
    drawer.copyPixels = m_copyPixels;
    drawer.mergeAlpha = m_mergeAlpha;
    drawer.cosine = m_cosine;
    drawer.sine = m_sine;

    const float anchor = static_cast<float>(m_extent[1]);
    // In the unscaled case the anchor is divided by the scale because DrawRun multiplies y by it
    // again. An anchor of 50, an offset of -20 and scale 2 give y = 25 - 20 = 5, drawn at 10,
    // which is 50 - 2 * 20. The check at the top keeps the divisor above zero.
    context.y = m_unscaledY ? anchor / scale + m_yOffset : m_yOffset * scale + anchor;
    const int first = std::max(0, TruncToInt(m_scroll));
    context.position.y -=
        (m_scroll - static_cast<float>(TruncToInt(m_scroll))) * static_cast<float>(m_fontSize) * scale;
    for (size_t i = static_cast<size_t>(first); i < m_lines.size(); ++i) {
        context.DrawLine(*m_lines[i]);
    }
    drawer.Finish();
}

void TTextGraphic::TDrawContext::DrawLine(const TTextLine& line)
{
    m_penX = 0.0f;
    m_penY = 0.0f;
    m_italic = 0;
    const float bottom = g.m_unscaledY ? (static_cast<float>(g.m_fontSize) + y) * scale
                                       : scale * static_cast<float>(line.height) + y;
    // The bottom is measured from the graphic's own origin, without the position passed to Draw. A
    // line that is left out still moves y on below, so those after it keep their places.
    if (bottom >= 0.0f && bottom <= static_cast<float>(heightLimit)) {
        for (const TTextRun& run : line.runs) {
            // Both passes start from the same pen, so the outline lies
            // exactly around the fill.
            const float penX = m_penX;
            const float penY = m_penY;
            const uint8_t italic = m_italic;
            DrawRun(line, run, false);
            m_penX = penX;
            m_penY = penY;
            m_italic = italic;
            DrawRun(line, run, true);
        }
    }
    y += static_cast<float>(g.m_lineSpacing + line.height);
}

void TTextGraphic::TDrawContext::Advance(float distance)
{
    m_penX += distance * g.m_cosine;
    m_penY += distance * g.m_sine;
}

// Cursors and underlines are boxes made on the spot.
void TTextGraphic::TDrawContext::DrawBox(int width, int top, int bottom, float penX, float penY)
{
    const std::vector<uint8_t> box = BuildBoxStream(width, top, bottom);
    drawer.DrawShape(box.data(), BoxShapeId(width, top, bottom), RoundToInt(penX), TruncToInt(penY));
}

void TTextGraphic::TDrawContext::DrawRun(const TTextLine& line, const TTextRun& run, bool fill)
{
    if (!fill && run.outlineSize == 0.0f) {
        return;
    }
    TVectorFont* font = run.font;
    // The outline pass makes the fill transparent, and the fill pass then covers the inner half of
    // the stroke.
    const float strokeAlpha = fill ? 0.0f : alpha;
    const float fillAlpha = fill ? alpha : 0.0f;
    const bool hovered = run.linkId.IsNotEmpty() && run.linkId == g.m_hotspot;
    const TColor& colour = hovered ? run.linkColour : run.colour;

    drawer.italic = run.italic;
    int baseline = line.baseline;
    if (run.wideOutline == 1) {
        baseline += TruncToInt(line.widestOutline * 4.0f);
    }
    drawer.strokeWidth[0] = drawer.strokeWidth[1] = 0.0f;
    int boldSlot = 0;
    if (!fill) {
        drawer.strokeWidth[0] = run.outlineSize;
        drawer.SetColour(255, run.outlineColour, strokeAlpha);
        boldSlot = 1;
    }
    if (run.bold || (font && font->IsBold())) {
        const float boldFactor = font ? font->GetBoldFactor() : 1.0f;
        // In the fill pass the bold stroke takes slot 0 in the text colour. In the outline pass
        // slot 0 is the outline's, so bold goes to slot 1, where it is transparent and serves only
        // to widen the outline. Size 40 at scale 1 with a bold factor of 1 gives a width of 0.5.
        drawer.strokeWidth[boldSlot] = static_cast<float>(run.size) * scale * 0.0125f * boldFactor;
        drawer.SetColour(255 - boldSlot, colour, fillAlpha);
        if (!fill) {
            // The outline goes round the bold stroke.
            drawer.strokeWidth[0] += drawer.strokeWidth[1];
        }
    }
    if (hasFactor) {
        drawer.strokeWidth[0] *= factor;
        drawer.strokeWidth[1] *= factor;
    }

    // Only the offset is scaled, so text grows around its anchor. A line anchored at 100 with
    // offset -30 and a width of 60 covers 70 to 130 at scale 1 and 40 to 160 at scale 2.
    float lx = line.xOffset * scale + static_cast<float>(line.x);
    float ly = (static_cast<float>(baseline) * 0.25f + y) * scale;
    // This turns the line's start around the centre; Advance turns each step along it. Both are
    // needed for a straight rotated line.
    if (g.m_sine != 0.0f) {
        const float cx = static_cast<float>(g.m_rotationCentreX);
        const float cy = static_cast<float>(g.m_rotationCentreY);
        const float rx = cx + (lx - cx) * g.m_cosine - (ly - cy) * g.m_sine;
        const float ry = cy + (lx - cx) * g.m_sine + (ly - cy) * g.m_cosine;
        lx = rx;
        ly = ry;
    }
    float originX;
    float originY;
    if (hasFactor) {
        // The position is rounded to a whole target pixel before the line's own offset is added:
        // 11 at factor 1.5 is 16.5 and becomes 17.
        originX = static_cast<float>(TruncToInt(factor * position.x + 0.5f)) + factor * lx;
        originY = static_cast<float>(TruncToInt(factor * position.y + 0.5f)) + factor * ly;
    } else {
        originX = position.x + lx;
        originY = position.y + ly;
    }
    drawer.BeginShapes(originX, originY, target);
    drawer.SetColour(1, colour, fillAlpha);

    const float runScale = run.scale * effectiveScale;
    if (run.italic != m_italic && font) {
        // The same lead-in as the layout's, at the drawn size.
        Advance(runScale / 3.0f * (m_italic ? font->GetAscent() : font->GetDescent()));
        m_italic = run.italic;
    }
    const float underlineX = m_penX;
    const float underlineY = m_penY;

    float advanceSum = 0.0f;
    if (font) {
        const bool wide = run.wideOutline == 1 && run.outlineSize > 0.0f;
        // Added before and after every glyph, which together matches the room that Layout reserves
        // for a wide outline.
        const float extra = wide ? 4.0f * run.outlineSize * effectiveScale : 0.0f;
        const int n = g.m_text.Length();
        for (int i = run.start; i <= run.end && i < n; ++i) {
            unsigned c = g.m_text.CharAt(i);
            // The same escape rule as in Layout: the backslash is skipped and the character after
            // it drawn.
            if (c == '\\' && i + 1 < n) {
                c = g.m_text.CharAt(++i);
            }
            const int glyph = font->FindGlyph(c);
            // Characters that Layout handed to another font may still lie inside this run's range.
            // They are skipped without moving the pen.
            if (glyph < 0) {
                continue;
            }
            drawer.scaleX = runScale;
            drawer.scaleY = font->GetFitScale(glyph) * runScale;
            Advance(extra);
            drawer.DrawShape(font->GetOutline(glyph), GlyphShapeId(*font, glyph), RoundToInt(m_penX),
                             TruncToInt(m_penY));
            Advance(font->GetAdvance(glyph) * runScale + extra);
            advanceSum += font->GetAdvance(glyph);
            if (wide && run.scale > 0.0f) {
                advanceSum += 8.0f * run.outlineSize / run.scale;
            }
        }
    }
    if (run.tabPosition != 0) {
        // Tab stops are layout positions: drawn at the same scale as the
        // glyphs before them.
        m_penX = static_cast<float>(run.tabPosition) * effectiveScale * g.m_cosine;
        m_penY = static_cast<float>(run.tabPosition) * effectiveScale * g.m_sine;
    }
    if (run.cursor && font) {
        // The box keeps its width of 3 quarter pixels at any text size, while its height follows
        // the font from descent to ascent. It stands where the pen is after the run's glyphs and
        // tab.
        drawer.scaleX = 1.0f;
        drawer.scaleY = runScale;
        DrawBox(3, RoundToInt(font->GetDescent()), RoundToInt(-font->GetAscent()), m_penX, m_penY);
    }
    if (run.underline) {
        // A box one unit wide is stretched over the run: 1500 font units at a run scale of 0.1
        // make 150 quarter pixels. Its thickness does not grow with the text. Strokes and italic
        // are switched off because the drawer still holds the run's settings, which would thicken
        // and slant the line.
        drawer.scaleX = runScale * advanceSum;
        drawer.scaleY = 1.0f;
        drawer.strokeWidth[0] = drawer.strokeWidth[1] = 0.0f;
        drawer.italic = 0;
        DrawBox(1, 8, 11, underlineX, underlineY);
    }
}

void TTextGraphic::GetTextBounds(TRect& out, float scale)
{
    int32_t left = INT32_MAX;
    int32_t right = 0;
    const size_t first = static_cast<size_t>(std::max(0, TruncToInt(m_scroll)));
    for (size_t i = first; i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
        // A line without runs has no edges to measure. If no line counts, left becomes 0 after the
        // loop.
        if (line.runs.empty()) {
            continue;
        }
        const float origin = static_cast<float>(line.x) + line.xOffset * scale;
        left = std::min(left, TruncToInt(static_cast<float>(line.runs.front().startX) * scale + origin));
        right = std::max(right, TruncToInt(static_cast<float>(line.runs.back().endX) * scale + origin));
    }
    out.left = left == INT32_MAX ? 0 : left;
    out.right = right;
    // An anchor of 50 with offset -20, scale 2 and a total height of 40 gives a top of 10 and a
    // bottom of 90.
    out.top = m_extent[1] + TruncToInt(m_yOffset * scale);
    out.bottom = TruncToInt(scale * static_cast<float>(m_extent[3]) + static_cast<float>(out.top));
}

str TTextGraphic::GetHotspotAt(const TPoint& point)
{
    float y = static_cast<float>(m_extent[1]) + m_yOffset;
    const size_t first = static_cast<size_t>(std::max(0, TruncToInt(m_scroll)));
    for (size_t i = first; i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
        const float py = static_cast<float>(point.y);
        // The spacing above a line belongs to that line, so the bands meet without a gap. With
        // height 20 and spacing 5, and the first line's top at 0, the bands are -5 to 20 and 20 to
        // 45, upper ends excluded.
        if (y - static_cast<float>(m_lineSpacing) <= py && py < y + static_cast<float>(line.height)) {
            const float px = static_cast<float>(point.x);
            const float origin = static_cast<float>(line.x) + line.xOffset;
            for (const TTextRun& run : line.runs) {
                if (static_cast<float>(run.startX) + origin <= px &&
                    px < static_cast<float>(run.endX) + origin) {
                    // The first run under the point decides, and its id is empty when it is not a
                    // link.
                    return run.linkId;
                }
            }
        }
        y += static_cast<float>(m_lineSpacing + line.height);
    }
    return str();
}

bool TTextGraphic::UpdateHotspot(const TPoint* point)
{
    const str id = point ? GetHotspotAt(*point) : str();
    // Runs that share a link id count as one link, so moving between them changes nothing. No link
    // and an empty id are the same.
    if (id == m_hotspot) {
        return false;
    }
    m_hotspot = id;
    // Runs of the hovered link are drawn in their link colour, so the picture changes although the
    // layout does not.
    ++m_revision;
    return true;
}

} // namespace QL50
