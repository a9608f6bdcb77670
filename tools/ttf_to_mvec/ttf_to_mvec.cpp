// ttf_to_mvec: converts a TrueType font into an "MVC4" vector font.
//
//   ttf_to_mvec <font.ttf> <out.mvec>     writes the font file
//   ttf_to_mvec --cpp <font.ttf> <out.cpp> writes C++ source that defines
//                                         the engine's built-in font
//
// Glyphs are taken for the code points the engine's text expects (printable
// ASCII, Latin-1, Latin Extended-A, spacing modifiers, Greek, Cyrillic,
// general punctuation, currency and letter-like symbols) where the font has
// them, so that players' names in those scripts can be typed and shown. TrueType's quadratic contours
// map onto the format's curve commands one to one; y is flipped to the
// format's downward axis; one em becomes 64 font units unless some glyph
// would then leave the format's 16-bit coordinates, in which case everything
// is scaled down to fit.

#include "core/text/vector_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace QL50;

constexpr double kFontUnitsPerEm = 64.0;
// The largest value a signed 16-bit coordinate can hold.
constexpr double kMaxStored = 32767.0;

// First and last code point of each range, both included. The ranges ascend without overlapping,
// so each code point is visited once and the glyph records come out sorted by code.
const unsigned kRanges[][2] = {
    {0x20, 0x7E},   {0xA1, 0xFF},     {0x100, 0x17F},   {0x2C6, 0x2C6},   {0x2DC, 0x2DC},   {0x370, 0x3FF},
    {0x400, 0x4FF}, {0x200E, 0x2027}, {0x202A, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x2183},
};

// One glyph as it will be stored. The box and advance are in scaled units with y pointing down, so
// top is the smaller of the two vertical bounds.
struct Glyph
{
    unsigned code = 0;
    int minX = 0, maxX = 0, top = 0, bottom = 0, advance = 0;
    std::vector<uint8_t> stream;
};

// The state handed to the outline callbacks through FreeType's user pointer. It appends to a
// stream it does not own. The current point stays in unscaled, unflipped font units, because
// CubicTo needs a curve's start and FreeType does not pass it.
struct Writer
{
    std::vector<uint8_t>* out;
    double scale;
    FT_Vector current{0, 0};

    void Byte(int v) { out->push_back(static_cast<uint8_t>(v)); }
    // Flips, scales and rounds one value, then writes it low byte first. With a scale of 0.5, a y
    // of 700 becomes -350, stored as A2 FE.
    void Coordinate(FT_Pos v, bool flip)
    {
        const long stored = std::lround((flip ? -v : v) * scale);
        const int16_t s = static_cast<int16_t>(std::clamp(stored, -32768L, 32767L));
        Byte(s & 0xFF);
        Byte((s >> 8) & 0xFF);
    }
    void Point(const FT_Vector& p)
    {
        Coordinate(p.x, false);
        Coordinate(p.y, true);
    }
};

// Like the other callbacks, returns 0 to let FT_Outline_Decompose go on; any other value would end
// the walk.
int MoveTo(const FT_Vector* to, void* user)
{
    auto* w = static_cast<Writer*>(user);
    w->Byte(MiniVec::kMoveTo);
    w->Point(*to);
    w->current = *to;
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* w = static_cast<Writer*>(user);
    w->Byte(MiniVec::kLineTo);
    w->Point(*to);
    w->current = *to;
    return 0;
}

// The control point goes before the end point, making nine bytes with the command.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* w = static_cast<Writer*>(user);
    w->Byte(MiniVec::kCurveTo);
    w->Point(*control);
    w->Point(*to);
    w->current = *to;
    return 0;
}

// TrueType has no cubic curves; other outline fonts get each cubic as two
// quadratics split at its middle, which is close enough at text sizes.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* w = static_cast<Writer*>(user);
    // Copied before the first ConicTo call, which moves the current point.
    const FT_Vector p0 = w->current;
    auto mid = [](FT_Pos a, FT_Pos b) { return (a + b) / 2; };
    // The cubic's point at its middle. From (0,0) to (80,0) with controls (0,80) and (80,80), this
    // gives m = (40,60), q1 = (0,40) and q2 = (80,40).
    const FT_Vector m{(p0.x + 3 * c1->x + 3 * c2->x + to->x) / 8, (p0.y + 3 * c1->y + 3 * c2->y + to->y) / 8};
    const FT_Vector q1{mid(p0.x, c1->x), mid(p0.y, c1->y)};
    const FT_Vector q2{mid(c2->x, to->x), mid(c2->y, to->y)};
    ConicTo(&q1, &m, user);
    return ConicTo(&q2, to, user);
}

// Loads a glyph into the face's single slot, replacing the one before, so callers must finish with
// an outline before the next call. Index 0 means the font lacks the character. Without scaling,
// coordinates arrive in design units and no size has to be set.
bool LoadGlyph(FT_Face face, unsigned code)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    return index != 0 &&
           FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
           face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

// The largest coordinate magnitude of all glyphs, in font design units.
double LargestExtent(FT_Face face)
{
    // Starting above zero keeps the division in Convert valid even when no glyph loads.
    double largest = 1.0;
    for (const auto& range : kRanges) {
        for (unsigned code = range[0]; code <= range[1]; ++code) {
            if (!LoadGlyph(face, code)) {
                continue;
            }
            const FT_Outline& outline = face->glyph->outline;
            for (int i = 0; i < outline.n_points; ++i) {
                // Control points count as well as points on the curve, since both are written as
                // 16-bit coordinates.
                largest = std::max({largest, std::fabs(double(outline.points[i].x)),
                                    std::fabs(double(outline.points[i].y))});
            }
            largest = std::max(largest, std::fabs(double(face->glyph->metrics.horiAdvance)));
        }
    }
    return largest;
}

// Goes through the ranges twice: first for the largest extent, which settles one scale for the
// whole font, then to record the glyphs. The file is laid out afterwards as header, records and
// streams, because each record needs the offset of its stream.
bool Convert(const char* path, std::vector<uint8_t>& file)
{
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "ttf_to_mvec: FreeType does not start\n");
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        std::fprintf(stderr, "ttf_to_mvec: cannot read %s\n", path);
        FT_Done_FreeType(library);
        return false;
    }

    double scale = kFontUnitsPerEm * MiniVec::kUnit / face->units_per_EM;
    // If the largest extent is 4000 design units, the scale is held to 32767 / 4000, about 8.19.
    // All glyphs share it and so keep their relative sizes.
    scale = std::min(scale, kMaxStored / LargestExtent(face));

    // Zeroed so that the shift and delta fields leave the points unchanged on their way to the
    // callbacks.
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;

    std::vector<Glyph> glyphs;
    for (const auto& range : kRanges) {
        for (unsigned code = range[0]; code <= range[1]; ++code) {
            if (!LoadGlyph(face, code)) {
                continue;
            }
            Glyph g;
            g.code = code;
            g.advance = static_cast<int>(std::lround(face->glyph->metrics.horiAdvance * scale));
            FT_Outline& outline = face->glyph->outline;
            // A space has no contours: it keeps a zero box and a stream of just the end mark, but
            // is still recorded for its advance.
            if (outline.n_contours > 0) {
                FT_BBox box;
                FT_Outline_Get_BBox(&outline, &box);
                // Rounded outward so the box never cuts into the shape. Flipping y swaps the
                // bounds: yMin -200 and yMax 700 at a scale of 0.5 give top -350 and bottom 100.
                g.minX = static_cast<int>(std::floor(box.xMin * scale));
                g.maxX = static_cast<int>(std::ceil(box.xMax * scale));
                g.top = static_cast<int>(std::floor(-box.yMax * scale));
                g.bottom = static_cast<int>(std::ceil(-box.yMin * scale));
                g.stream = {MiniVec::kFirstFill, 1};
                Writer writer{&g.stream, scale};
                FT_Outline_Decompose(&outline, &funcs, &writer);
            }
            g.stream.push_back(MiniVec::kEnd);
            glyphs.push_back(std::move(g));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    auto put16 = [&file](int v) {
        file.push_back(static_cast<uint8_t>(v & 0xFF));
        file.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&file](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    };
    file.assign({'M', 'V', 'C', '4'});
    // The ranges hold 996 code points, so the count fits in 16 bits.
    put16(static_cast<int>(glyphs.size()));
    file.resize(MiniVec::kHeaderSize, 0);
    // Offsets count from the start of the file. They are right only while kRecordSize equals the
    // 18 bytes written per record: code, five 16-bit values and offset.
    uint32_t offset = static_cast<uint32_t>(MiniVec::kHeaderSize + glyphs.size() * MiniVec::kRecordSize);
    for (const Glyph& g : glyphs) {
        put32(g.code);
        for (int v : {g.minX, g.maxX, g.top, g.bottom, g.advance})
            put16(v);
        put32(offset);
        offset += static_cast<uint32_t>(g.stream.size());
    }
    // Must follow the same order as the records, whose offsets were summed that way.
    for (const Glyph& g : glyphs)
        file.insert(file.end(), g.stream.begin(), g.stream.end());
    return true;
}

bool WriteSource(const std::vector<uint8_t>& bytes, const char* source, const char* path)
{
    std::ofstream out(path);
    // The extern declarations come first in the generated source because a namespace-scope const
    // is otherwise local to its file, and other files could not link to it.
    out << "// Generated by ttf_to_mvec from " << source << ": the outlines are that font's,\n"
        << "// under its licence (see content/fonts/fonts-licence.txt).\n"
        << "namespace QL50 {\n"
        << "extern const unsigned char kBuiltinFontData[];\n"
        << "extern const unsigned kBuiltinFontSize;\n"
        << "const unsigned kBuiltinFontSize = " << bytes.size() << ";\n"
        << "const unsigned char kBuiltinFontData[] = {\n";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast makes the stream print a number instead of a character.
        out << static_cast<int>(bytes[i]) << (i % 24 == 23 ? ",\n" : ",");
    }
    out << "\n};\n} // namespace QL50\n";
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    // The option counts only with exactly three arguments; with two, the first is taken as the
    // font's path whatever it says.
    const bool cpp = argc == 4 && std::strcmp(argv[1], "--cpp") == 0;
    if (argc != 3 && !cpp) {
        std::fprintf(stderr, "usage: ttf_to_mvec [--cpp] <font.ttf> <output>\n");
        return 2;
    }
    const char* input = argv[cpp ? 2 : 1];
    const char* output = argv[cpp ? 3 : 2];
    std::vector<uint8_t> bytes;
    if (!Convert(input, bytes)) {
        return 1;
    }
    bool written;
    if (cpp) {
        written = WriteSource(bytes, input, output);
    } else {
        // Opened only after the conversion has succeeded, so a bad font leaves an existing output
        // alone. Binary mode keeps Windows from expanding 0x0A bytes.
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written = static_cast<bool>(out);
    }
    if (!written) {
        std::fprintf(stderr, "ttf_to_mvec: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
