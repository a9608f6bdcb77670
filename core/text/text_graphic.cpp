/*
 * Turns a string with inline markup into lines of styled runs that fit a box. Each setter compares
 * the new value with the stored one, keeps it and calls Layout, which throws the old lines away
 * and rebuilds them from the whole text. Layout lets the markup state consume tags, starts a new
 * TTextRun whenever style or font changes, measures characters with the run's font, wraps, and
 * then aligns the line. Its results are the lines, the extent and the vertical offset, which later
 * calls only read. HasGlyph stands apart: it asks the font cache and needs no layout.
 */
#include "core/text/text_graphic.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/text/font_cache.h"
#include "core/text/text_layout_units.h"
#include "core/text/vector_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QL50 {

namespace {

constexpr unsigned kSoftHyphen = 0xAD;

} // namespace

TTextRun::TTextRun(const TTextMarkupState& markup, int first, TVectorFont* substitute)
    : start(first), linkId(markup.linkId), linkColour(markup.linkColour), outlineSize(markup.outlineSize),
      outlineColour(markup.outlineColour), wideOutline(markup.wideOutline)
{
    const TTextFontEntry& entry = markup.GetCurrentFont();
    TVectorFont* requested = GetFontCache().GetFont(entry.face);
    // requestedFont is set only on a substituted run. Layout tests it for each character to see
    // when the wanted font can take over again, so an ordinary run must leave it null.
    if (substitute) {
        requestedFont = requested;
        font = substitute;
    } else {
        font = requested;
    }
    if (font) {
        // The full line height is the size: 15 % above the tallest capital,
        // 80 % for ascent and descent, 5 % below.
        const float height = font->GetAscent() + font->GetDescent();
        // With the 80 % named above, size 20 and a font whose ascent plus descent is 1000 units
        // give 0.8 * 20 * 4 / 1000 = 0.064 quarter pixels per unit. Those 1000 units then cover 64
        // quarter pixels, or 16 of the 20 pixels. Without a font, scale, size and baseline stay 0
        // and the run adds no height to its line.
        scale = TVectorFont::GetEmFraction() * static_cast<float>(entry.size) * 4.0f / height;
        size = entry.size;
        baseline = TruncToInt((font->GetMargin(true) + font->GetAscent()) * scale);
    }
    colour = entry.colour;
    bold = markup.bold;
    italic = markup.italic;
    underline = markup.underline;
}

TTextGraphic::TTextGraphic(const str& text, int width, int height, int flags, const str& fontName,
                           int fontSize, const TColor* colour)
    : m_text(text), m_markup(std::make_unique<TTextMarkupState>()), m_width(width), m_height(height),
      m_fontName(fontName.IsEmpty() ? str(kDefaultFontName) : fontName), m_fontSize(fontSize), m_flags(flags)
{
    // Null keeps the default colour. Otherwise the value is copied, so the caller's object need
    // not outlive the call.
    if (colour) {
        m_colour = *colour;
    }
    Layout();
}

std::unique_ptr<TTextGraphic> TTextGraphic::Create(const str& text, int width, int height, int flags,
                                                   const str& fontName, int fontSize, const TColor* colour)
{
    return std::make_unique<TTextGraphic>(text, width, height, flags, fontName, fontSize, colour);
}

TTextGraphic::~TTextGraphic() = default;

void TTextGraphic::SetText(const str& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    Layout();
}

void TTextGraphic::SetFont(const str& name)
{
    // The empty name is replaced before the comparison, as in the constructor. Asking for the
    // built-in font when it is already set therefore costs no new layout.
    const str font = name.IsEmpty() ? str(kDefaultFontName) : name;
    if (font.Compare(m_fontName) == 0) {
        return;
    }
    m_fontName = font;
    Layout();
}

void TTextGraphic::SetFontSize(int size)
{
    if (size == m_fontSize) {
        return;
    }
    m_fontSize = size;
    Layout();
}

void TTextGraphic::SetFlags(int flags)
{
    if (flags == m_flags) {
        return;
    }
    m_flags = flags;
    Layout();
}

void TTextGraphic::SetSize(int width, int height)
{
    if (width == m_width && height == m_height) {
        return;
    }
    m_width = width;
    m_height = height;
    Layout();
}

void TTextGraphic::SetColor(const TColor& colour)
{
    if (colour == m_colour) {
        return;
    }
    // Runs carry their own copy of the colour, taken from the markup's font entry, so existing
    // lines would keep the old one without a new layout.
    m_colour = colour;
    Layout();
}

void TTextGraphic::SetRotation(float degrees, int centreX, int centreY)
{
    // The snap below covers angles up to roughly 0.0057 degrees: 0.005 degrees has a sine of
    // 0.000087 and becomes 0, while 0.01 degrees has 0.000175 and stays. The cosine is tested too
    // because a half turn also has a sine near zero.
    const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    float cosine = static_cast<float>(std::cos(radians));
    float sine = static_cast<float>(std::sin(radians));
    // Almost unrotated text is drawn unrotated, which keeps its glyphs on
    // the pixel grid and its spans in the cache.
    if (std::fabs(cosine - 1.0f) < 0.0001f && std::fabs(sine) < 0.0001f) {
        cosine = 1.0f;
        sine = 0.0f;
    }
    if (cosine == m_cosine && sine == m_sine && centreX == m_rotationCentreX &&
        centreY == m_rotationCentreY) {
        return;
    }
    m_cosine = cosine;
    m_sine = sine;
    m_rotationCentreX = centreX;
    m_rotationCentreY = centreY;
    // Layout reads neither the angle nor the centre. The call counts a new revision, which tells
    // holders of a picture of the text that it is out of date.
    Layout();
}

int TTextGraphic::GetFirstLineToShowAtEnd(float scale) const
{
    float sum = 0.0f;
    // Adds up heights from the last line backwards until the box is exceeded. With a box of 100,
    // ten lines of 20 and a spacing of 5, four lines reach exactly 100 and the fifth makes 125, so
    // the result is 6. If even the last line is too tall, the result equals the line count, one
    // past the last index.
    for (int i = static_cast<int>(m_lines.size()) - 1; i >= 0; --i) {
        sum += static_cast<float>(m_lines[static_cast<size_t>(i)]->height + m_lineSpacing) * scale;
        if (sum > static_cast<float>(m_height)) {
            return i + 1;
        }
    }
    return 0;
}

bool TTextGraphic::HasGlyph(unsigned codePoint, bool allowDefault) const
{
    TVectorFont* font = GetFontCache().GetFont(m_fontName);
    if (font && font->FindGlyph(codePoint) >= 0) {
        return true;
    }
    if (allowDefault || !font) {
        TVectorFont* fallback = GetFontCache().GetFont(str(kFallbackFontName));
        return fallback && fallback->FindGlyph(codePoint) >= 0;
    }
    return false;
}

// The layout walks the text once, character by character, building runs
// into lines. Positions along a line are kept in quarter pixels as floats;
// a glyph's advance beyond its ink is held back as "pending" until another
// glyph follows, so that a line ends at its last glyph's ink.
void TTextGraphic::Layout()
{
    ++m_revision;
    std::fill(std::begin(m_extent), std::end(m_extent), 0);
    // Lines are shared pointers, so whoever copied one from GetLines keeps the old line alive, but
    // it no longer belongs to this graphic.
    m_lines.clear();
    TTextMarkupState& markup = *m_markup;
    markup.Reset();
    // The markup state is a member that outlives each layout, so it is reset first. The bottom of
    // its font stack is then the graphic's own font, size and colour, which apply wherever no tag
    // says otherwise.
    markup.fontStack[0] = TTextFontEntry{m_fontName, m_fontSize, m_colour};

    // INT32_MAX stands for "no line yet" and becomes 0 at the end, so that empty text gets an
    // extent of zeros at the sides.
    int32_t left = INT32_MAX;
    int32_t right = 0;
    // Line heights add up in 64 bits: a graphic's own size is whatever its
    // caller set, and many tall lines would overflow 32.
    int64_t total = 0;
    TVectorFont* fallback = GetFontCache().GetFont(str(kFallbackFontName));
    // Set only after the fallback font was found to have the character, so a run is never built
    // with a null substitute. It carries over from line to line until the requested font has a
    // character again.
    bool substitute = false;
    // The alignment that an alignment tag left for the lines after the one
    // it ended; kAlignDefault lets the flags decide.
    int markupAlignment = TTextMarkupState::kAlignDefault;
    const int n = m_text.Length();
    int i = 0;

    // Empty text makes no line, and a newline as the very last character does not open another,
    // empty one. In "a\n\nb" the middle line still gets the font's height, because its newline
    // counts as a character.
    while (i < n) {
        auto line = std::make_shared<TTextLine>();
        float x = 0.0f;
        float pending = 0.0f;
        bool firstGlyph = true;
        float lead = 0.0f;
        const int lineStart = i;
        // Zero means that no usable space was seen. A space at position 0 therefore does not count
        // as a break opportunity.
        float lastSpaceX = 0.0f;
        int lastSpaceIndex = i;
        int hyphenIndex = -1;
        int hyphenRunEnd = 0;
        float hyphenX = 0.0f;
        float hyphenWidth = 0.0f;
        int slashIndex = -1;
        float slashX = 0.0f;
        bool lineDone = false;
        bool lineBreak = false;
        int pad = 0;
        bool alignmentChanged = false;
        uint8_t previousItalic = 0;

        while (!lineDone && i < n) {
            TTextRun run(markup, i, substitute ? fallback : nullptr);
            // Remembers how deep the font stack was when the run began, so that a line break
            // inside or before later runs can go back to it.
            run.fontDepth = markup.fontDepth;
            run.startX = QuarterToPixels(x);
            int characters = 0;
            float lastShift = 0.0f;
            // An italic run leans right: entering one leaves room for its
            // slanted foot, leaving one for the slanted top of the last.
            if (run.italic != previousItalic && run.font) {
                lastShift =
                    run.scale / 3.0f * (previousItalic ? run.font->GetAscent() : run.font->GetDescent());
                x += lastShift;
            }
            previousItalic = run.italic;

            // The loop runs while end is kOpen. That is -2 because a run that closes before index
            // 0 gets -1 as its end. Branches that step back set i to the last character used up,
            // since the ++i at the bottom moves on to the next one to read; the tag branch leaves
            // by break and so skips that step.
            while (run.end == TTextRun::kOpen && i < n) {
                if (i > run.start) {
                    lastShift = 0.0f;
                }
                bool cursor = false;
                int tagLength = 0;
                int tab = 0;
                if (markup.ParseTag(m_text, i, tagLength, lineBreak, pad, cursor, alignmentChanged, tab)) {
                    run.tabPosition = tab;
                    // lastShift is non-zero only while i is still at the run's start. A cursor tag
                    // directly after a change of italic thus takes the lean off again, and one
                    // after a character changes nothing.
                    if (cursor) {
                        x -= lastShift;
                    }
                    // A cursor or a line break counts as a character, so that a line holding
                    // nothing else keeps the height of its font.
                    if (cursor || lineBreak) {
                        ++characters;
                    }
                    run.end = i - 1;
                    run.cursor = cursor ? 1 : 0;
                    i += tagLength;
                    if (alignmentChanged || lineBreak) {
                        lineDone = true;
                    }
                    if (tab != 0) {
                        x = static_cast<float>(tab);
                    }
                    break;
                }

                ++characters;
                // Where the character starts: a backslash before it. A
                // character handed on to the next run or line is read again
                // from here, so an escaped '<' never comes back as a tag.
                const int charStart = i;
                unsigned c = m_text.CharAt(i);
                if (c == '\\' && i + 1 < n) {
                    c = m_text.CharAt(++i);
                }
                if (c == ' ') {
                    // Taken before the space is measured, so x is the end of the last word's ink.
                    // The space also forgets an earlier soft hyphen, as it is the later and better
                    // place to break.
                    lastSpaceX = x;
                    lastSpaceIndex = i;
                    hyphenIndex = -1;
                }
                const float xBefore = x;
                bool placed = false;
                if (!run.font) {
                    LogLine(
                        Format("ERROR: FONT missing in text when attempting to render string %s.", m_text));
                } else if (run.requestedFont && run.requestedFont->FindGlyph(c) >= 0) {
                    // The requested font has this one again: it starts the
                    // next run.
                    run.end = charStart - 1;
                    i = charStart - 1;
                    substitute = false;
                } else if (int g = run.font->FindGlyph(c); g < 0) {
                    if (fallback && fallback->FindGlyph(c) >= 0) {
                        // The run's end may include the missing character: drawing skips
                        // characters that the run's font lacks. If the fallback lacks it too, the
                        // character takes no width and the run goes on.
                        run.end = i;
                        i = charStart - 1;
                        substitute = true;
                    }
                } else {
                    placed = true;
                    x += pending;
                    float advance = run.font->GetAdvance(g);
                    // A wide outline needs room on both sides of the glyph, converted here to font
                    // units. An outline of 2 pixels at scale 0.1 adds 2 * 2 * 4 / 0.1 = 160 units,
                    // which is 16 quarter pixels or 2 pixels a side. DrawRun must add the same
                    // amount.
                    if (markup.wideOutline == 1 && run.scale > 0.0f) {
                        advance += 2.0f * markup.outlineSize * 4.0f / run.scale;
                    }
                    const float inkRight = run.font->GetMaxX(g);
                    // An advance of 500 with ink up to 450 at scale 0.1 moves x by 45 and holds
                    // back 5. Ink that reaches past the advance leaves nothing to hold back.
                    if (advance >= inkRight) {
                        x += inkRight * run.scale;
                        pending = (advance - inkRight) * run.scale;
                    } else {
                        x += advance * run.scale;
                        pending = 0.0f;
                    }
                    if (c == kSoftHyphen) {
                        hyphenWidth = std::min(advance, inkRight) * run.scale;
                    }
                    if (firstGlyph) {
                        lead = 4.0f - run.font->GetMinX(g) * run.scale;
                        x += lead;
                        firstGlyph = false;
                    }
                }

                if (c == '\n') {
                    run.end = i - 1;
                    lineDone = true;
                } else if (!(m_flags & kNoWrap) && int64_t{RoundToInt(x + 4.0f)} > int64_t{4} * m_width) {
                    lineDone = true;
                    if (hyphenIndex >= 0) {
                        // Break at the soft hyphen and show it.
                        x = hyphenX;
                        i = hyphenIndex;
                        // Runs laid out after the hyphen are thrown away until the one that it
                        // closed is back in hand. Their text is read again for the next line.
                        while (run.end != hyphenRunEnd && !line->runs.empty()) {
                            run = line->runs.back();
                            line->runs.pop_back();
                        }
                        run.end = hyphenIndex;
                        // Font tags behind the break will be parsed a second time, so the stack
                        // returns to the depth at which the kept run began. The slash and space
                        // breaks do the same.
                        markup.fontDepth = run.fontDepth;
                        characters = 1;
                    } else if (lastSpaceX == 0.0f && slashIndex >= 0) {
                        // A word longer than the line with a slash in it (a
                        // path) breaks after its last slash that fits, so
                        // that no name is cut in two.
                        x = slashX;
                        i = slashIndex;
                        run.end = slashIndex;
                        // The slash may lie in an earlier run, so runs that start behind it are
                        // dropped. The one that holds it is cut right after it.
                        while (run.start > slashIndex && !line->runs.empty()) {
                            run = line->runs.back();
                            line->runs.pop_back();
                            run.end = slashIndex;
                            characters = 1;
                        }
                        markup.fontDepth = run.fontDepth;
                    } else if (lastSpaceX == 0.0f) {
                        // No break opportunity: the character that overflowed
                        // starts the next line, unless it is the line's first
                        // (an escaped space there must not send the line back
                        // to where it started, for ever).
                        if (charStart != lineStart) {
                            i = charStart - 1;
                            x = xBefore;
                        }
                        run.end = i;
                    } else {
                        // Break at the last space, which is dropped.
                        x = lastSpaceX;
                        i = lastSpaceIndex;
                        run.end = lastSpaceIndex - 1;
                        while (run.start > lastSpaceIndex && !line->runs.empty()) {
                            run = line->runs.back();
                            line->runs.pop_back();
                            run.end = lastSpaceIndex - 1;
                            characters = 1;
                        }
                        markup.fontDepth = run.fontDepth;
                    }
                } else if (c == '/' && placed && charStart != lineStart) {
                    slashX = x;
                    slashIndex = i;
                } else if (c == kSoftHyphen && placed) {
                    // A soft hyphen is drawn only where the line breaks.
                    hyphenX = x;
                    // The next glyph closes up over the hidden hyphen, while hyphenX keeps the
                    // position with the hyphen for a break. The run ends before it and the next
                    // starts after it, so neither draws it unless the break extends the first run.
                    // A hyphen that overflows the line itself never gets here.
                    x -= hyphenWidth;
                    run.end = i - 1;
                    hyphenRunEnd = run.end;
                    hyphenIndex = i;
                }
                if (run.end == TTextRun::kOpen && i >= n - 1) {
                    run.end = i;
                }
                ++i;
            }
            if (run.end == TTextRun::kOpen) {
                run.end = i - 1;
            }

            run.endX = QuarterToPixels(x);
            // A run made only of a tag must not raise the line, even if its font is larger than
            // the text around it.
            if (characters == 0) {
                run.size = 0;
                run.baseline = 0;
            }
            line->height = std::max(line->height, run.size);
            if (markup.wideOutline == 1) {
                line->widestOutline = std::max(line->widestOutline, run.outlineSize);
            }
            line->baseline = std::max(line->baseline, run.baseline);
            line->runs.push_back(std::move(run));
        }

        line->height = SaturateToInt(
            static_cast<double>(int64_t{line->height} + pad + TruncToInt(2.0f * line->widestOutline)));
        const int32_t w = QuarterToPixels(x);
        int alignment = markupAlignment;
        if (alignment == TTextMarkupState::kAlignDefault) {
            // With both flags set, centring wins over right alignment.
            alignment = (m_flags & kCentre)  ? TTextMarkupState::kAlignCentre
                        : (m_flags & kRight) ? TTextMarkupState::kAlignRight
                                             : TTextMarkupState::kAlignLeft;
        }
        if (alignment == TTextMarkupState::kAlignCentre) {
            line->x = m_width / 2;
            line->xOffset = -static_cast<float>(w) / 2.0f;
        } else if (alignment == TTextMarkupState::kAlignRight) {
            line->x = m_width - 1;
            line->xOffset = -static_cast<float>(w);
        }
        // The lead cancels the first glyph's own left bearing. With an ink start of 20 units at
        // scale 0.1 the lead is 2, the offset grows by 1 pixel and the bearing adds 0.5, so at
        // scale 1 the ink starts 1.5 pixels in, whatever the glyph.
        line->xOffset += lead * 0.25f + 0.5f;
        if (alignmentChanged) {
            markupAlignment = markup.GetCurrentAlignment();
        }

        // This is the smallest anchor, not the left edge of the ink: for centred lines it is half
        // the width. GetTextBounds works out the drawn edges.
        left = std::min(left, line->x);
        right =
            std::max(right, TruncToInt(static_cast<float>(line->x) + line->xOffset + static_cast<float>(w)));
        total += line->height;
        m_lines.push_back(std::move(line));
    }

    // Anchor and offset are kept apart because drawing scales only the offset. In a box of 100
    // with 40 pixels of lines, middle gives 50 and -20, bottom gives 100 and -40. Line spacing is
    // not part of the total.
    if (m_flags & kMiddle) {
        m_extent[1] = m_height / 2;
        m_yOffset = -static_cast<float>(total) / 2.0f;
    } else if (m_flags & kBottom) {
        m_extent[1] = m_height;
        m_yOffset = -static_cast<float>(total);
    } else {
        m_extent[1] = 0;
        m_yOffset = 0.0f;
    }
    m_extent[0] = left == INT32_MAX ? 0 : left;
    m_extent[2] = right;
    m_extent[3] = SaturateToInt(static_cast<double>(total));
}

} // namespace QL50
