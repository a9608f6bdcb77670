/*
 * Holds an "MVC4" vector font in memory and answers questions about its glyphs straight from the
 * file's bytes. The constructor runs Check before anything else, and the later reads have no
 * bounds checks of their own because they rely on it. It then copies out the sorted code points
 * for the binary search and derives ascent, descent and fit scales, in that order. A font that is
 * refused keeps a problem text and no glyphs, so lookups find nothing and the metrics fall back to
 * defaults.
 */
#include "core/text/vector_font.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace QL50 {

namespace {

// Builds the value from single bytes, low byte first, so neither the host's byte order nor the
// pointer's alignment matters: 34 12 in hex gives 0x1234.
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Atomic, so fonts made on different threads get different numbers. The first is 1, which leaves 0
// unused until the counter wraps.
uint32_t NextSerial()
{
    static std::atomic<uint32_t> serial{0};
    return ++serial;
}

} // namespace

// Coordinates take two bytes each, so a point is 4 bytes and a curve with its control point 8. The
// -1 for an unknown opcode makes IsValidStream refuse the stream, as its length cannot be known.
int MiniVec::OperandBytes(uint8_t opcode)
{
    switch (opcode) {
    case kNewStyleGroup:
    case kEnd:
        return 0;
    case kFirstFill:
    case kSecondFill:
        return 1;
    case kMoveTo:
    case kLineTo:
        return 4;
    case kCurveTo:
        return 8;
    case kDefineColour:
        return 3;
    default:
        return -1;
    }
}

bool MiniVec::IsValidStream(const uint8_t* data, size_t size, size_t offset)
{
    int groups = 0;
    int coloursDefined = 0;
    int groupBase = 0;
    while (offset < size) {
        const uint8_t opcode = data[offset];
        const int operands = OperandBytes(opcode);
        // The loop condition keeps offset below size, so this unsigned subtraction cannot wrap.
        if (operands < 0 || size - offset - 1 < static_cast<size_t>(operands)) {
            return false;
        }
        const uint8_t* args = data + offset + 1;
        switch (opcode) {
        case kEnd:
            return true;
        case kNewStyleGroup:
            // The rasteriser has room for two fill layers.
            if (++groups > 1) {
                return false;
            }
            // Fill indices in the new group count from the colours defined before it. With 3
            // defined, index 252 reaches 255 and passes, while 253 makes 256 and is refused. Index
            // 0 is exempt from the check.
            groupBase = coloursDefined;
            break;
        case kFirstFill:
        case kSecondFill:
            if (args[0] != 0 && groupBase + args[0] > 255) {
                return false;
            }
            break;
        case kDefineColour:
            if (++coloursDefined > 255) {
                return false;
            }
            break;
        default:
            break;
        }
        offset += 1 + static_cast<size_t>(operands);
    }
    // The data ran out before an end opcode, so a reader would have run past it.
    return false;
}

TVectorFont::TVectorFont(std::vector<uint8_t> bytes) : m_data(std::move(bytes)), m_serial(NextSerial())
{
    m_problem = Check();
    if (m_problem) {
        return;
    }
    m_glyphCount = ReadU16(m_data.data() + 4);
    m_codes.resize(static_cast<size_t>(m_glyphCount));
    for (int i = 0; i < m_glyphCount; ++i) {
        m_codes[static_cast<size_t>(i)] = RecordWord(i, 0);
    }

    // Y grows downwards, so a top above the baseline is negative: -24 gives an ascent of 24. The
    // lookup needs the codes filled in above.
    m_ascent = -GetTop(FindGlyph('W'));
    // The underscore sits lower than any letter in many fonts; letting it
    // set the descent would push every line's baseline up.
    for (int i = 0; i < m_glyphCount && m_codes[static_cast<size_t>(i)] < 128; ++i) {
        if (m_codes[static_cast<size_t>(i)] != '_') {
            m_descent = std::max(m_descent, GetBottom(i));
        }
    }
    // The fit scales divide by a value built on the ascent. The font is emptied here so that it
    // behaves like one that failed Check.
    if (m_ascent <= 0.0f) {
        m_problem = "'W' does not rise above the baseline";
        m_glyphCount = 0;
        m_codes.clear();
        m_ascent = m_descent = 0.0f;
        return;
    }

    const float a = m_ascent + GetMargin(true);
    const float d = m_descent + GetMargin(false);
    m_fitScales.resize(static_cast<size_t>(m_glyphCount));
    for (int i = 0; i < m_glyphCount; ++i) {
        const float u = -GetTop(i);
        const float v = GetBottom(i);
        // A glyph that fits keeps scale 1; otherwise the worse overshoot decides. With a = 30 and
        // d = 10, a glyph reaching 36 up and 5 down has ratios 1.2 and 0.5 and gets 1 / 1.2, about
        // 0.83.
        m_fitScales[static_cast<size_t>(i)] = u <= a && v <= d ? 1.0f : 1.0f / std::max(u / a, v / d);
    }
}

const char* TVectorFont::Check() const
{
    const size_t size = m_data.size();
    if (size < static_cast<size_t>(MiniVec::kHeaderSize) || std::memcmp(m_data.data(), "MVC4", 4) != 0) {
        return "not an MVC4 file";
    }
    const int count = ReadU16(m_data.data() + 4);
    if (count == 0) {
        return "no glyphs";
    }
    const size_t streams = MiniVec::kHeaderSize + static_cast<size_t>(count) * MiniVec::kRecordSize;
    // Has to pass before the loop below reads any record.
    if (streams > size) {
        return "glyph records run past the end";
    }
    bool hasW = false;
    for (int i = 0; i < count; ++i) {
        const uint32_t code = RecordWord(i, 0);
        // Refuses duplicates as well as wrong order, since FindGlyph's binary search needs
        // strictly rising codes.
        if (i > 0 && code <= RecordWord(i - 1, 0)) {
            return "glyph records out of order";
        }
        const uint32_t offset = RecordWord(i, 14);
        // An outline must start after the records and reach its end opcode inside the file, so
        // GetOutline can hand out a pointer without a length.
        if (offset < streams || offset >= size || !MiniVec::IsValidStream(m_data.data(), size, offset)) {
            return "broken outline";
        }
        hasW = hasW || code == 'W';
    }
    return hasW ? nullptr : "no 'W'";
}

// Does not check the index; the public getters do that before calling.
int16_t TVectorFont::RecordShort(int index, int offset) const
{
    return static_cast<int16_t>(ReadU16(m_data.data() + MiniVec::kHeaderSize +
                                        static_cast<size_t>(index) * MiniVec::kRecordSize + offset));
}

uint32_t TVectorFont::RecordWord(int index, int offset) const
{
    return ReadU32(m_data.data() + MiniVec::kHeaderSize + static_cast<size_t>(index) * MiniVec::kRecordSize +
                   offset);
}

// Returns -1 for a missing code point, which the getters accept and answer with their defaults.
int TVectorFont::FindGlyph(unsigned codePoint) const
{
    int low = 0;
    int high = m_glyphCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const uint32_t code = m_codes[static_cast<size_t>(middle)];
        if (code == codePoint) {
            return middle;
        }
        if (code < codePoint) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

unsigned TVectorFont::GetCode(int index) const
{
    return index >= 0 && index < m_glyphCount ? m_codes[static_cast<size_t>(index)] : 0;
}

// Dividing by the em fraction scales ascent plus descent up to the full em, and the margin is a
// share of that, in font units. The constructor must therefore set both values first.
float TVectorFont::GetMargin(bool top) const
{
    return (top ? kTopMargin : kBottomMargin) * (m_ascent + m_descent) / GetEmFraction();
}

float TVectorFont::GetFitScale(int index) const
{
    return index >= 0 && index < m_glyphCount ? m_fitScales[static_cast<size_t>(index)] : 1.0f;
}

float TVectorFont::GetMinX(int index) const
{
    return index >= 0 && index < m_glyphCount ? RecordShort(index, 4) / MiniVec::kUnit : 0.0f;
}

float TVectorFont::GetMaxX(int index) const
{
    return index >= 0 && index < m_glyphCount ? RecordShort(index, 6) / MiniVec::kUnit : 0.0f;
}

float TVectorFont::GetTop(int index) const
{
    return index >= 0 && index < m_glyphCount ? RecordShort(index, 8) / MiniVec::kUnit : 0.0f;
}

float TVectorFont::GetBottom(int index) const
{
    return index >= 0 && index < m_glyphCount ? RecordShort(index, 10) / MiniVec::kUnit : 0.0f;
}

float TVectorFont::GetAdvance(int index) const
{
    return index >= 0 && index < m_glyphCount ? RecordShort(index, 12) / MiniVec::kUnit : 0.0f;
}

// Points into the font's own bytes, so it is valid only while the font lives.
const uint8_t* TVectorFont::GetOutline(int index) const
{
    return index >= 0 && index < m_glyphCount ? m_data.data() + RecordWord(index, 14) : nullptr;
}

} // namespace QL50
