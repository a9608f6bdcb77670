#pragma once

#include "core/platform/log.h"
#include "core/platform/log_capture_for_tests.h"
#include "core/text/vector_font.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QL50::text_testing {

// Builds command streams and "MVC4" files for tests. Coordinates are given
// in font units and stored times 128.
class TStreamBuilder
{
public:
    TStreamBuilder& Op(uint8_t opcode)
    {
        bytes.push_back(opcode);
        return *this;
    }
    TStreamBuilder& Fill(uint8_t index, bool first = true)
    {
        bytes.push_back(first ? MiniVec::kFirstFill : MiniVec::kSecondFill);
        bytes.push_back(index);
        return *this;
    }
    TStreamBuilder& Move(float x, float y) { return Point(MiniVec::kMoveTo, x, y); }
    TStreamBuilder& Line(float x, float y) { return Point(MiniVec::kLineTo, x, y); }
    TStreamBuilder& Curve(float cx, float cy, float x, float y)
    {
        Point(MiniVec::kCurveTo, cx, cy);
        Coordinate(x);
        return Coordinate(y);
    }
    // A closed rectangle path.
    TStreamBuilder& Rect(float left, float top, float right, float bottom)
    {
        return Move(left, top).Line(right, top).Line(right, bottom).Line(left, bottom).Line(left, top);
    }
    std::vector<uint8_t> End()
    {
        bytes.push_back(MiniVec::kEnd);
        return bytes;
    }

    std::vector<uint8_t> bytes;

private:
    TStreamBuilder& Point(uint8_t opcode, float x, float y)
    {
        bytes.push_back(opcode);
        Coordinate(x);
        return Coordinate(y);
    }
    TStreamBuilder& Coordinate(float v)
    {
        const int16_t s = static_cast<int16_t>(v * MiniVec::kUnit);
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        return *this;
    }
};

struct TTestGlyph
{
    unsigned code = 0;
    float minX = 0, maxX = 0, top = 0, bottom = 0, advance = 0;
    // Empty: a filled rectangle over the ink box (nothing when the box is
    // empty).
    std::vector<uint8_t> stream;
};

// A glyph whose ink is a filled box.
inline TTestGlyph BoxGlyph(unsigned code, float minX, float maxX, float top, float bottom, float advance)
{
    return TTestGlyph{code, minX, maxX, top, bottom, advance, {}};
}

// An "MVC4" file of the glyphs, which must come sorted by code point.
inline std::vector<uint8_t> MakeFontFile(const std::vector<TTestGlyph>& glyphs)
{
    std::vector<uint8_t> file = {'M', 'V', 'C', '4'};
    auto put16 = [&file](float units) {
        const int16_t v = static_cast<int16_t>(units * MiniVec::kUnit);
        file.push_back(static_cast<uint8_t>(v & 0xFF));
        file.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&file](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<uint8_t>(v >> shift));
    };
    file.push_back(static_cast<uint8_t>(glyphs.size() & 0xFF));
    file.push_back(static_cast<uint8_t>(glyphs.size() >> 8));
    file.resize(MiniVec::kHeaderSize, 0);
    std::vector<std::vector<uint8_t>> streams;
    uint32_t offset = static_cast<uint32_t>(MiniVec::kHeaderSize + glyphs.size() * MiniVec::kRecordSize);
    for (const TTestGlyph& g : glyphs) {
        std::vector<uint8_t> stream = g.stream;
        if (stream.empty()) {
            TStreamBuilder b;
            if (g.maxX > g.minX && g.bottom > g.top)
                b.Fill(1).Rect(g.minX, g.top, g.maxX, g.bottom);
            stream = b.End();
        }
        put32(g.code);
        put16(g.minX);
        put16(g.maxX);
        put16(g.top);
        put16(g.bottom);
        put16(g.advance);
        put32(offset);
        offset += static_cast<uint32_t>(stream.size());
        streams.push_back(std::move(stream));
    }
    for (const auto& s : streams)
        file.insert(file.end(), s.begin(), s.end());
    return file;
}

// The layout tests' font: ascent 24 and descent 8 font units, so that at
// size 40 one font unit is one pixel. Every letter and digit has a 10-unit
// advance with ink from 1 to 9 ('<' and '\\' too); ' ' advances 5 units,
// U+00AD 4 with ink 0 to 4; 'M' is a wide 30-unit letter; 'q' is absent
// (the built-in font has it). 'W' is 24 units tall, 'g' reaches 8 below the
// baseline.
inline std::vector<uint8_t> MakeLayoutFont()
{
    std::vector<TTestGlyph> glyphs;
    glyphs.push_back(BoxGlyph(' ', 0, 0, 0, 0, 5));
    glyphs.push_back(BoxGlyph('/', 1, 9, -16, 0, 10));
    for (unsigned c = '0'; c <= '9'; ++c)
        glyphs.push_back(BoxGlyph(c, 1, 9, -16, 0, 10));
    glyphs.push_back(BoxGlyph('<', 1, 9, -16, 0, 10));
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        if (c == 'M')
            glyphs.push_back(BoxGlyph(c, 1, 29, -16, 0, 30));
        else
            glyphs.push_back(BoxGlyph(c, 1, 9, c == 'W' ? -24 : -16, 0, 10));
    }
    glyphs.push_back(BoxGlyph('\\', 1, 9, -16, 0, 10));
    glyphs.push_back(BoxGlyph('_', 0, 10, 2, 12, 10));
    for (unsigned c = 'a'; c <= 'z'; ++c) {
        if (c != 'q')
            glyphs.push_back(BoxGlyph(c, 1, 9, -12, c == 'g' ? 8 : 0, 10));
    }
    glyphs.push_back(BoxGlyph(0xAD, 0, 4, -8, -6, 4));
    return MakeFontFile(glyphs);
}

} // namespace QL50::text_testing
