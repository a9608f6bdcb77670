#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <vector>

namespace QL50 {

// The bytes of the "MVC4" vector font format, shared by the reader, the
// rasteriser and the tools that write fonts.
//
// All integers are little-endian. Header: magic "MVC4", a 16-bit glyph count
// and six unused bytes; then one 18-byte record per glyph, sorted by code
// point (code point u32; min x, max x, top, bottom, advance as s16; outline
// offset from the start of the file as u32); then the outline command
// streams. Coordinates are 1/128 font units; y grows downwards from the
// baseline.
namespace MiniVec {
constexpr int kHeaderSize = 12;
constexpr int kRecordSize = 18;
constexpr float kUnit = 128.0f;

enum Opcode : uint8_t
{
    kNewStyleGroup = 1, // later fills count from the colours defined so far
    kFirstFill = 2,     // u8 fill index (0 none)
    kSecondFill = 3,    // u8 fill index
    kMoveTo = 4,        // s16 x, s16 y
    kLineTo = 5,        // s16 x, s16 y
    kCurveTo = 6,       // s16 control x, y, s16 end x, y
    kDefineColour = 7,  // u8 red, green, blue
    kEnd = 8,
};

// Bytes of the operands that follow an opcode; -1 for an invalid opcode.
int OperandBytes(uint8_t opcode);
// Whether the stream starting at offset is a complete shape within the
// size: valid opcodes, operands inside the data, at most one style group,
// colour slots within 255, ending with kEnd.
bool IsValidStream(const uint8_t* data, size_t size, size_t offset);
} // namespace MiniVec

// A vector font: the whole file kept in memory, because glyph outlines are
// drawn straight from it, with a sorted code table for lookups and the fit
// factors that squeeze overtall glyphs into the line box.
//
// The file is checked when the font is made: a font whose header, records,
// outline offsets or command streams are broken, which lacks the 'W' that
// sets its ascent, or whose height is not positive, stays empty and invalid,
// so the font cache falls back to the default font.
class TVectorFont
{
public:
    // The share of a line height above the tallest capital, and below the
    // deepest descender; ascent plus descent take the rest.
    static constexpr float kTopMargin = 0.15f;
    static constexpr float kBottomMargin = 0.05f;

    explicit TVectorFont(std::vector<uint8_t> bytes);

    TVectorFont(const TVectorFont&) = delete;
    TVectorFont& operator=(const TVectorFont&) = delete;

    bool IsValid() const { return m_problem == nullptr; }
    // Why the file was refused; null for a valid font.
    const char* GetProblem() const { return m_problem; }
    // A number of its own for every font made in this process, never
    // reused; the span cache tells shapes of different fonts apart by it.
    uint32_t GetSerial() const { return m_serial; }

    int GetGlyphCount() const { return m_glyphCount; }
    // The glyph index, or -1.
    int FindGlyph(unsigned codePoint) const;
    unsigned GetCode(int index) const;

    float GetAscent() const { return m_ascent; }
    float GetDescent() const { return m_descent; }
    static float GetEmFraction() { return 1.0f - kTopMargin - kBottomMargin; }
    // In font units.
    float GetMargin(bool top) const;

    // 1 outside the glyph range.
    float GetFitScale(int index) const;
    // Font units; 0 outside the glyph range.
    float GetAdvance(int index) const;
    float GetMinX(int index) const;
    float GetMaxX(int index) const;
    float GetTop(int index) const;
    float GetBottom(int index) const;
    // The glyph's command stream; null outside the glyph range.
    const uint8_t* GetOutline(int index) const;

    bool IsBold() const { return m_bold != 0; }
    float GetBoldFactor() const { return m_boldFactor; }

private:
    const char* Check() const;
    int16_t RecordShort(int index, int offset) const;
    uint32_t RecordWord(int index, int offset) const;

    std::vector<uint8_t> m_data;
    int m_glyphCount = 0;
    std::vector<uint32_t> m_codes;
    std::vector<float> m_fitScales;
    float m_ascent = 0.0f;
    float m_descent = 0.0f;
    uint8_t m_bold = 0;
    float m_boldFactor = 1.0f;
    uint32_t m_serial = 0;
    const char* m_problem = nullptr;
};

} // namespace QL50
