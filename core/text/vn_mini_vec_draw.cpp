/*
 * Draws outline command streams as anti-aliased shapes. BeginShapes fixes the origin, its
 * quarter-pixel phase and an optional texture target; each DrawShape then takes the shape from a
 * glyph page, replays cached spans or rasterises it. Rasterising turns commands into edges sorted
 * by subrow, scans them into coverage counted in quarter pixels both ways, and turns each pixel
 * row into spans. Spans and glyph quads wait in two queues, and adding to one empties the other so
 * that drawing order holds. Flush sends them to the device or blends them into the locked texture;
 * Finish must end drawing into a texture, as it unlocks it.
 */
#include "core/text/vn_mini_vec_draw.h"

#include "core/platform/engine_services.h"
#include "core/renderer/basic_effect.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/window_manager.h"
#include "core/text/font_cache.h"
#include "core/text/text_layout_units.h"
#include "core/text/vector_font.h"

#include <algorithm>
#include <cmath>

namespace QL50 {

namespace {

TVnMiniVecDraw* g_instance = nullptr;
TGlyphPages::TPageFactory g_pageFactory = nullptr;

// Glyph quads per draw: their indices stay within 16 bits.
constexpr size_t kMaxGlyphQuads = 16000;

// Columns of a coverage row: kReach pixels each side of the shape. The rows
// hold two bytes more for the differences that close a span at the edge.
constexpr int kColumns = 2 * TVnMiniVecDraw::kReach;
constexpr int kQuarterReach = 4 * TVnMiniVecDraw::kReach;
// Subrows of the edge table per unit of scaleY, and the most it may hold:
// enough for shapes reaching 8192 pixels above or below their origin.
constexpr int kRowsPerScale = 1024;
constexpr int kMaxTableRows = 65536;
// Edge ends beyond this many quarter pixels are held there, which keeps
// every later sum within int range; such spans are clipped anyway.
constexpr float kFarQuarter = 1 << 26;

// Builds the little-endian value byte by byte, so the stream needs no alignment, and the cast
// brings back the sign: bytes 0x80 0xFF give -128, which ReadCoordinate turns into -1.0.
int16_t ReadShort(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

float ReadCoordinate(const uint8_t* p)
{
    return static_cast<float>(ReadShort(p)) / MiniVec::kUnit;
}

// Rounds towards minus infinity where plain division rounds towards zero: -1 gives -1 and -5 gives
// -2. Without it the pixels on both sides of the origin would merge into one.
int FloorDiv4(int v)
{
    return v >= 0 ? v / 4 : -((-v + 3) / 4);
}

// The matching remainder, 0 to 3 for negative values too: -1 gives 3, the last subrow of the pixel
// row above.
int Mod4(int v)
{
    return v - 4 * FloorDiv4(v);
}

} // namespace

TShapeId GlyphShapeId(const TVectorFont& font, int glyph)
{
    return (static_cast<uint64_t>(font.GetSerial()) << 32) | static_cast<uint32_t>(glyph);
}

// Each measure goes through uint16_t first; a negative top would otherwise spread its sign bits
// over the width. Measures that differ by a multiple of 65536 would share an id.
TShapeId BoxShapeId(int width, int top, int bottom)
{
    // Font serials never reach the top bit, so boxes and glyphs never meet.
    return (uint64_t(1) << 63) | (static_cast<uint64_t>(static_cast<uint16_t>(width)) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(top)) << 16) | static_cast<uint16_t>(bottom);
}

// The stream defines no colour, so the box takes whatever SetColour last put into slot 1. The last
// line returns to the starting corner because the rasteriser does not close outlines.
std::vector<uint8_t> BuildBoxStream(int width, int top, int bottom)
{
    std::vector<uint8_t> stream = {MiniVec::kFirstFill, 1};
    auto point = [&stream](uint8_t opcode, int x, int y) {
        stream.push_back(opcode);
        for (int v : {x, y}) {
            // The limits keep the product within 16 bits: -256 * 128 is -32768 and 255 * 128 is
            // 32640.
            const int16_t stored = static_cast<int16_t>(std::clamp(v, -256, 255) * 128);
            stream.push_back(static_cast<uint8_t>(stored & 0xFF));
            stream.push_back(static_cast<uint8_t>((stored >> 8) & 0xFF));
        }
    };
    point(MiniVec::kMoveTo, 0, top);
    point(MiniVec::kLineTo, width, top);
    point(MiniVec::kLineTo, width, bottom);
    point(MiniVec::kLineTo, 0, bottom);
    point(MiniVec::kLineTo, 0, top);
    stream.push_back(MiniVec::kEnd);
    return stream;
}

TVnMiniVecDraw* TVnMiniVecDraw::GetInstance()
{
    if (!g_instance) {
        g_instance = new TVnMiniVecDraw();
        // The pointer is stored before calibrating, so a call to GetInstance during calibration
        // gets this drawer and does not create a second one.
        g_instance->Calibrate();
    }
    return g_instance;
}

TVnMiniVecDraw* TVnMiniVecDraw::FindInstance()
{
    return g_instance;
}

void TVnMiniVecDraw::DestroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

TVnMiniVecDraw::TVnMiniVecDraw(size_t spanCacheBytes) : m_spanCache(spanCacheBytes)
{
    m_batch.reserve(static_cast<size_t>(m_vertexCapacity / 2));
    m_edges.reserve(512);
    for (auto& row : m_coverage) {
        row.assign(kColumns + 2, 0);
    }
    // An empty column range, lowest above highest, so that the first AddSpan sets both ends.
    // EmitRow restores the same state after each row.
    m_lowestColumn = kColumns - 1;
    m_highestColumn = 0;
}

TVnMiniVecDraw::~TVnMiniVecDraw()
{
    UnlockTarget();
    m_target.reset();
}

// Slots 255 and 254 are the two strokes and have a cell each, as does fill slot 1. The remaining
// slots share cell 2, which holds the ramp of whichever was set last.
int TVnMiniVecDraw::CellOfSlot(int slot)
{
    switch (slot) {
    case 255:
        return 0;
    case 254:
        return 1;
    case 1:
        return 3;
    default:
        return 2;
    }
}

void TVnMiniVecDraw::SetColour(int slot, const TColor& colour, float alpha)
{
    slot = std::clamp(slot, 0, kColourSlots - 1);
    const int a = std::clamp(TruncToInt(colour.a * 255.0f * alpha), 0, 255);
    TColor32 packed(colour);
    static const int kDirect[4] = {17, 40, 73, 128};
    for (int k = 0; k < 4; ++k) {
        packed.SetAlpha(static_cast<uint8_t>(a * kDirect[k] / 256));
        m_directColours[slot][k] = packed.argb;
    }
    // Entry k serves a pixel covered by k + 1 of its 16 samples.
    TCell& cell = m_cells[CellOfSlot(slot)];
    for (int k = 0; k < kRampSize; ++k) {
        // For a = 255, entry 0 gets alpha 15, entry 7 gets 127 and entry 15 gets 255, the full
        // alpha. Entries from 16 on give 254.
        packed.SetAlpha(static_cast<uint8_t>(k < 16 ? a * 16 * (k + 1) / 256 : a * 255 / 256));
        cell.ramp[k] = packed.argb;
    }
}

// Splits the origin into whole pixels and quarters: x = 10.75 gives origin 10 and phase 3. Passing
// the same target again keeps its lock. The result is true even when the lock fails; Flush then
// throws the spans away.
bool TVnMiniVecDraw::BeginShapes(float x, float y, const std::shared_ptr<TTexture>& target)
{
    if (!target) {
        TRenderer::GetInstance()->GetDefault2dEffect()->SetTexture(nullptr);
    }
    m_originX = TruncToInt(x);
    m_originY = TruncToInt(y);
    m_phaseX = TruncToInt(4.0f * x) % 4;
    m_phaseY = TruncToInt(4.0f * y) % 4;
    if (target != m_target) {
        if (m_target) {
            // Finish must run while m_target is still the old texture, since that decides where
            // the queued spans go.
            Finish();
        }
        m_target = target;
        if (m_target) {
            LockTarget(m_target, clearTargetOnLock ? 2 : 0);
        }
    }
    return true;
}

// The pitch is counted in pixels, not bytes, as it steps a uint32_t pointer. The members are set
// only after both checks have passed, so a non-null m_pixels means that the target can be written.
bool TVnMiniVecDraw::LockTarget(const std::shared_ptr<TTexture>& texture, int mode)
{
    void* bits = nullptr;
    int pitch = 0;
    if (!texture->Lock(&bits, &pitch, mode)) {
        return false;
    }
    if (!bits || pitch < texture->GetWidth()) {
        texture->Unlock();
        return false;
    }
    m_locked = texture.get();
    m_pixels = static_cast<uint32_t*>(bits);
    m_targetPitch = pitch;
    m_targetWidth = texture->GetWidth();
    m_targetHeight = texture->GetHeight();
    return true;
}

void TVnMiniVecDraw::UnlockTarget()
{
    if (m_locked) {
        m_locked->Unlock();
    }
    m_locked = nullptr;
    m_pixels = nullptr;
    m_targetWidth = m_targetHeight = m_targetPitch = 0;
}

void TVnMiniVecDraw::DrawShape(const uint8_t* stream, TShapeId id, int x, int y)
{
    if (!stream) {
        return;
    }
    // x and y are quarter pixels from the origin, and the origin's own phase is added to them. A
    // sum of 13 puts the shape in pixel 3 with phase 1.
    x += m_phaseX;
    y += m_phaseY;
    m_shapeX = FloorDiv4(x);
    m_shapeY = y;

    // The key holds what changes the spans: the outline, the quarter-pixel phase, scale, pens,
    // slant and rotation. Whole-pixel moves and colours stay out, as spans store relative
    // positions and a cell number. A new setting that alters the edges must be added here.
    TSpanKey key;
    key.shape = id;
    key.xPhase = static_cast<uint8_t>(x & 3);
    key.yPhase = static_cast<uint8_t>(y & 3);
    key.scaleX = scaleX;
    key.scaleY = scaleY;
    key.stroke[0] = strokeWidth[0];
    key.stroke[1] = strokeWidth[1];
    key.italic = italic;
    key.cosine = cosine;
    key.sine = sine;
    // When the page route returns false it has queued nothing, though it may have filled the span
    // cache, which the lookup below then finds.
    if (CanUseGlyphPages() && DrawFromGlyphPages(key, stream, x, y)) {
        return;
    }
    if (const std::vector<TSpanRecord>* spans = m_spanCache.Find(key)) {
        ReplaySpans(*spans, x, y);
        return;
    }

    m_recorded.clear();
    Rasterise(stream, x, y);
    m_spanCache.Insert(key, std::move(m_recorded));
    m_recorded = std::vector<TSpanRecord>();
    ++m_rasterised;
}

void TVnMiniVecDraw::PrepareEdgeTable()
{
    // A scaleY of 2.5 gives 3 * 1024 = 3072 rows, with the origin at row 1536. The table grows
    // when needed, and its entries need no clearing here because ScanConvert sets each bucket back
    // to -1 as it reads it.
    const int rows = std::clamp(TruncToInt(scaleY + 1.0f), 1, kMaxTableRows / kRowsPerScale) * kRowsPerScale;
    if (static_cast<int>(m_buckets.size()) < rows) {
        size_t capacity = std::max<size_t>(m_buckets.size(), 4096);
        while (capacity < static_cast<size_t>(rows)) {
            capacity *= 2;
        }
        m_buckets.assign(capacity, -1);
    }
    m_tableRows = rows;
    m_originRow = rows / 2;
}

// Reads the commands into edges and scan-converts them at the end. A
// command the rasteriser cannot draw (an unknown opcode, a second style
// group) ends the shape there.
void TVnMiniVecDraw::Rasterise(const uint8_t* stream, int x, int y)
{
    PrepareEdgeTable();
    SetColour(0, TColor(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    m_edges.clear();
    m_lowestRow = 99999;
    m_highestRow = -99999;
    int coloursDefined = 0;
    int groupBase = 0;
    int groups = 0;
    uint8_t fills[2] = {0, 0};
    // Layers 0 and 1 belong to the strokes; fills start at layer 2 and move to 3 after a style
    // group, where they cover the earlier ones.
    int fillLayer = 2;
    float px = 0.0f;
    float py = 0.0f;

    for (const uint8_t* p = stream;;) {
        const uint8_t opcode = *p;
        // Without a known operand length the next opcode cannot be found, so an invalid one has to
        // stop the loop. The edges gathered up to then are still drawn.
        if (opcode == MiniVec::kEnd || MiniVec::OperandBytes(opcode) < 0 ||
            (opcode == MiniVec::kNewStyleGroup && groups > 0)) {
            break;
        }
        const uint8_t* args = p + 1;
        p = args + MiniVec::OperandBytes(opcode);
        switch (opcode) {
        case MiniVec::kNewStyleGroup:
            ++groups;
            groupBase = coloursDefined;
            ++fillLayer;
            fills[0] = fills[1] = 0;
            break;
        case MiniVec::kFirstFill:
        case MiniVec::kSecondFill:
            // Fill 2 in a group that starts after 10 colours names slot 12. Zero stays zero,
            // meaning no fill, and is not moved by the base.
            fills[opcode - MiniVec::kFirstFill] =
                args[0] ? static_cast<uint8_t>(std::min(args[0] + groupBase, kColourSlots - 1)) : 0;
            break;
        case MiniVec::kMoveTo:
            px = ReadCoordinate(args);
            py = ReadCoordinate(args + 2);
            break;
        case MiniVec::kLineTo: {
            const float nx = ReadCoordinate(args);
            const float ny = ReadCoordinate(args + 2);
            AddSegment(px, py, nx, ny, fills[0], fills[1], fillLayer);
            px = nx;
            py = ny;
            break;
        }
        case MiniVec::kCurveTo: {
            const float cx = ReadCoordinate(args);
            const float cy = ReadCoordinate(args + 2);
            const float ex = ReadCoordinate(args + 4);
            const float ey = ReadCoordinate(args + 6);
            // Three straight pieces are smooth enough at text sizes.
            float fromX = px;
            float fromY = py;
            // The quadratic curve is evaluated at thirds. Going from 0 with control 9 back to 0,
            // the points are 4, 4 and 0.
            for (int step = 1; step <= 3; ++step) {
                const float t = static_cast<float>(step) / 3.0f;
                const float nx = px + 2.0f * (cx - px) * t + (ex - 2.0f * cx + px) * t * t;
                const float ny = py + 2.0f * (cy - py) * t + (ey - 2.0f * cy + py) * t * t;
                AddSegment(fromX, fromY, nx, ny, fills[0], fills[1], fillLayer);
                fromX = nx;
                fromY = ny;
            }
            px = ex;
            py = ey;
            break;
        }
        case MiniVec::kDefineColour:
            if (coloursDefined < kColourSlots - 1) {
                ++coloursDefined;
                SetColour(coloursDefined, TColor(int(args[0]), int(args[1]), int(args[2]), 255), 1.0f);
            }
            break;
        default:
            break;
        }
    }
    ScanConvert(x, y);
}

// A segment gives one fill edge and, for each pen in use, a stroke. A zero width ends the loop, so
// the second pen works only when the first has a width. When both fills are set the first one
// wins.
void TVnMiniVecDraw::AddSegment(float x1, float y1, float x2, float y2, uint8_t firstFill, uint8_t secondFill,
                                int layer)
{
    for (int slot = 0; slot < 2 && strokeWidth[slot] != 0.0f; ++slot) {
        AddStroke(x1, y1, x2, y2, slot);
    }
    AddEdge(x1, y1, x2, y2, firstFill ? firstFill : secondFill, layer);
}

// A stroke is a capsule around the segment: a polygon of two half circles,
// with more points for thicker pens. All capsules of a stroke run the same
// way round, so where they overlap they merge by the non-zero rule.
void TVnMiniVecDraw::AddStroke(float x1, float y1, float x2, float y2, int slot)
{
    const float w = strokeWidth[slot];
    // The polygon points are divided by the scales below, so a zero or infinite scale cannot be
    // used.
    if (!(scaleX != 0.0f && scaleY != 0.0f && std::isfinite(scaleX) && std::isfinite(scaleY)) ||
        !std::isfinite(w)) {
        return;
    }
    // In quarter pixels, so a pen of width 2 reaches 8 quarters, or 2 pixels, to each side of the
    // segment.
    const float radius = 4.0f * w;
    // The direction is measured after scaling, and each point is divided by the scale again
    // because AddEdge multiplies by it. That keeps the pen round when the two scales differ.
    float dx = (x2 - x1) * scaleX;
    float dy = (y2 - y1) * scaleY;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        // A segment of no length has no direction; pointing it to the right still gives a round
        // dot.
        dx = 1.0f;
        dy = 0.0f;
    }
    // The left side of the direction, with y growing downwards.
    const float nx = dy;
    const float ny = -dx;
    const int pointsPerEnd = w <= 2.0f ? 3 : w <= 4.0f ? 5 : 7;
    const float step = 3.14159265358979f / static_cast<float>(pointsPerEnd - 1);

    float polygon[14][2];
    int count = 0;
    // Round the back of the start, from the left side to the right...
    for (int k = 0; k < pointsPerEnd; ++k) {
        // Runs from 90 to 270 degrees, measured from the direction of the segment: with three
        // points, the left side, straight back and the right side.
        const float phi = 1.57079632679f + step * static_cast<float>(k);
        const float ux = dx * std::cos(phi) + nx * std::sin(phi);
        const float uy = dy * std::cos(phi) + ny * std::sin(phi);
        polygon[count][0] = x1 + radius * ux / scaleX;
        polygon[count][1] = y1 + radius * uy / scaleY;
        ++count;
    }
    // ...then round the front of the end back to the left side.
    for (int k = 0; k < pointsPerEnd; ++k) {
        const float phi = 4.71238898038f + step * static_cast<float>(k);
        const float ux = dx * std::cos(phi) + nx * std::sin(phi);
        const float uy = dy * std::cos(phi) + ny * std::sin(phi);
        polygon[count][0] = x2 + radius * ux / scaleX;
        polygon[count][1] = y2 + radius * uy / scaleY;
        ++count;
    }
    for (int k = 0; k < count; ++k) {
        const int next = (k + 1) % count;
        AddEdge(polygon[k][0], polygon[k][1], polygon[next][0], polygon[next][1], 1, slot);
    }
}

void TVnMiniVecDraw::AddEdge(float x1, float y1, float x2, float y2, uint8_t colour, int layer)
{
    // y is negative above the baseline, so a point 24 units up moves 8 to the right and the
    // baseline stays put. This has to precede scaling and rotation, as it works in font units.
    if (italic) {
        x1 -= y1 / 3.0f;
        x2 -= y2 / 3.0f;
    }
    x1 *= scaleX;
    x2 *= scaleX;
    y1 *= scaleY;
    y2 *= scaleY;
    if (sine != 0.0f) {
        const float rx1 = x1 * cosine - y1 * sine;
        const float ry1 = x1 * sine + y1 * cosine;
        const float rx2 = x2 * cosine - y2 * sine;
        const float ry2 = x2 * sine + y2 * cosine;
        x1 = rx1;
        y1 = ry1;
        x2 = rx2;
        y2 = ry2;
    }
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) {
        return;
    }
    x1 = std::clamp(x1, -kFarQuarter, kFarQuarter);
    x2 = std::clamp(x2, -kFarQuarter, kFarQuarter);
    y1 = std::clamp(y1, -kFarQuarter, kFarQuarter);
    y2 = std::clamp(y2, -kFarQuarter, kFarQuarter);
    // Edges are stored from top to bottom; the flag keeps the original direction, which the
    // winding count of the strokes needs.
    const bool turned = y2 < y1;
    if (turned) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int startRow = static_cast<int>(std::floor(y1));
    const int endRow = static_cast<int>(std::floor(y2));
    // An edge from y 3.2 to 3.9 crosses no subrow line and never counts. Past this test y2 is
    // greater than y1, so the slope below is not a division by zero.
    if (startRow == endRow) {
        return;
    }
    // Edges that reach beyond the table are cut at its boundary rows, not
    // dropped, so that every row inside keeps its even-odd parity.
    const int firstRow = -m_originRow;
    const int lastRow = m_tableRows - 1 - m_originRow;
    if (endRow < firstRow || startRow > lastRow) {
        return;
    }
    const int bucketRow = std::max(startRow, firstRow);

    TEdge edge;
    edge.x1 = x1;
    edge.y1 = y1;
    edge.x2 = x2;
    edge.y2 = y2;
    edge.x = 0.0f;
    edge.slope = (x2 - x1) / (y2 - y1);
    edge.colour = layer < 2 ? (turned ? 1 : 0) : colour;
    edge.layer = static_cast<uint8_t>(layer);
    int32_t& head = m_buckets[static_cast<size_t>(bucketRow + m_originRow)];
    edge.nextInBucket = head;
    head = static_cast<int32_t>(m_edges.size());
    m_edges.push_back(edge);
    m_lowestRow = std::min(m_lowestRow, bucketRow);
    m_highestRow = std::max(m_highestRow, std::min(endRow, lastRow));
}

void TVnMiniVecDraw::ScanConvert(int x, int y)
{
    const int phaseX = x & 3;
    std::vector<int32_t>& active = m_active;
    active.clear();
    for (int sy = m_lowestRow; sy <= m_highestRow; ++sy) {
        // a. Edges that ended leave; the others step down one subrow.
        size_t kept = 0;
        for (int32_t index : active) {
            TEdge& edge = m_edges[static_cast<size_t>(index)];
            if (edge.y2 < static_cast<float>(sy)) {
                continue;
            }
            edge.x += edge.slope;
            active[kept++] = index;
        }
        active.resize(kept);
        // b. Edges that start here join.
        int32_t& head = m_buckets[static_cast<size_t>(sy + m_originRow)];
        for (int32_t index = head; index >= 0;) {
            TEdge& edge = m_edges[static_cast<size_t>(index)];
            // Computed from the edge's real start, so an edge cut at the top of the table still
            // enters at the right place. From then on each row just adds the slope.
            edge.x = edge.x1 + (static_cast<float>(sy) - edge.y1) * edge.slope + static_cast<float>(phaseX);
            active.push_back(index);
            index = edge.nextInBucket;
        }
        // Leaves the table empty for the next shape, which PrepareEdgeTable relies on.
        head = -1;
        // Nearly sorted from the row before: insertion sort.
        for (size_t i = 1; i < active.size(); ++i) {
            const int32_t index = active[i];
            const float ex = m_edges[static_cast<size_t>(index)].x;
            size_t j = i;
            for (; j > 0 && m_edges[static_cast<size_t>(active[j - 1])].x > ex; --j) {
                active[j] = active[j - 1];
            }
            active[j] = index;
        }

        // c. The pixel row of this subrow.
        m_pixelRow = FloorDiv4(sy + y) + m_originY;

        // d. Walk the edges left to right; the highest layer with a colour
        // gives the style between two edges.
        int winding[2] = {0, 0};
        int layerColour[4] = {0, 0, 0, 0};
        int spanStart = 0;
        int spanEnd = 0;
        for (int32_t index : active) {
            const TEdge& edge = m_edges[static_cast<size_t>(index)];
            // An edge counts on the rows after y1 up to and including y2. Where one edge ends and
            // the next begins on the same row, only one of them counts, so the row's parity holds.
            if (!(edge.y1 < static_cast<float>(sy))) {
                continue;
            }
            int style = 0;
            for (int layer = 3; layer >= 0; --layer) {
                if (layerColour[layer] != 0) {
                    style = layerColour[layer];
                    break;
                }
            }
            // Far edges are held at twice the reach, still outside the coverage row, so AddSpan
            // clips them without large numbers.
            const int ex = std::clamp(RoundToInt(edge.x), -2 * kQuarterReach, 2 * kQuarterReach);
            // The style is what lies between the previous edge and this one. For a box with edges
            // at 4 and 12, the first finds no style and sets the start to 4; the second finds the
            // box's fill and moves the end to 12, and the step after the loop adds columns 4 to
            // 11.
            if (style == 0) {
                if (spanEnd > spanStart) {
                    AddSpan(spanStart, spanEnd - 1);
                }
                spanStart = ex;
            } else if (style != m_currentSlot) {
                if (spanEnd > spanStart) {
                    AddSpan(spanStart, spanEnd - 1);
                }
                m_currentSlot = style;
                m_currentCell = CellOfSlot(style);
                spanStart = spanEnd;
            }
            spanEnd = ex;

            // Strokes count directions, so overlapping capsules of a pen stay filled until the
            // count returns to zero; slot 255 or 254 follows from the layer. Fills switch on and
            // off at each edge.
            if (edge.layer < 2) {
                winding[edge.layer] += edge.colour ? 1 : -1;
                layerColour[edge.layer] = winding[edge.layer] != 0 ? 255 - edge.layer : 0;
            } else {
                layerColour[edge.layer] = layerColour[edge.layer] == 0 ? edge.colour : 0;
            }
        }
        if (spanEnd > spanStart) {
            AddSpan(spanStart, spanEnd - 1);
        }
        // The last of the four subrows completes a pixel row; the call after the loop handles a
        // final row that stops earlier.
        if (Mod4(sy + y) == 3) {
            EmitRow();
        }
    }
    EmitRow();
}

// Accumulates the coverage of quarter-pixel columns x1 to x2 (inclusive) in
// the current cell's difference row: four byte updates whatever the length.
void TVnMiniVecDraw::AddSpan(int x1, int x2)
{
    // Leaving the offset aside, x1 = 5 and x2 = 10 give a = 1, b = 2, first = 1 and last = 3. The
    // changes are +3 at column 1, +1 and -1 at column 2 and -3 at column 3, so the running sum is
    // 3, 3, 0: three quarters of both pixels.
    int a = (x1 + kQuarterReach) >> 2;
    int b = (x2 + kQuarterReach + 1) >> 2;
    if (b < 0 || a >= kColumns) {
        return;
    }
    b = std::min(b, kColumns - 1);
    a = std::max(a, 0);
    std::vector<uint8_t>& row = m_coverage[m_currentCell];
    const int first = x1 & 3;
    const int last = (x2 + 1) & 3;
    row[static_cast<size_t>(a)] = static_cast<uint8_t>(row[static_cast<size_t>(a)] + 4 - first);
    row[static_cast<size_t>(a + 1)] = static_cast<uint8_t>(row[static_cast<size_t>(a + 1)] + first);
    row[static_cast<size_t>(b)] = static_cast<uint8_t>(row[static_cast<size_t>(b)] + last - 4);
    row[static_cast<size_t>(b + 1)] = static_cast<uint8_t>(row[static_cast<size_t>(b + 1)] - last);
    m_lowestColumn = std::min(m_lowestColumn, a);
    m_highestColumn = std::max(m_highestColumn, b + 1);
    m_dirty[m_currentCell] = true;
}

// Turns the accumulated row into spans: each run of columns with the same
// coverage becomes one span (and one cache record when recording).
void TVnMiniVecDraw::EmitRow()
{
    const int base = m_originX + m_shapeX - kReach;
    // m_shapeY is in quarter pixels while m_shapeX is already in whole pixels, hence the division
    // for the row alone.
    const int relativeRow = m_pixelRow - (m_originY + FloorDiv4(m_shapeY));
    // Cells go out in order, so both strokes lie under the fills.
    for (int cell = 0; cell < kCells; ++cell) {
        if (!m_dirty[cell]) {
            continue;
        }
        m_dirty[cell] = false;
        std::vector<uint8_t>& row = m_coverage[cell];
        // Starting at -1 makes the sum the number of covered samples minus one, which is the ramp
        // index of SetColour: 16 samples give 15, and -1 means nothing to draw.
        int8_t sum = -1;
        int runLevel = -1;
        int runStart = 0;
        auto emit = [&](int end) {
            if (runLevel < 0) {
                return;
            }
            m_recorded.push_back(TSpanRecord{static_cast<int16_t>(runStart - kReach),
                                             static_cast<int16_t>(end - kReach),
                                             static_cast<int16_t>(relativeRow),
                                             static_cast<uint8_t>(runLevel), static_cast<uint8_t>(cell)});
            if (m_emitSpans) {
                AddSpanToBatch(base + runStart, base + end, m_pixelRow,
                               m_cells[cell].ramp[std::min(runLevel, kRampSize - 1)]);
            }
        };
        for (int column = m_lowestColumn; column <= m_highestColumn; ++column) {
            sum = static_cast<int8_t>(sum + static_cast<int8_t>(row[static_cast<size_t>(column)]));
            row[static_cast<size_t>(column)] = 0;
            if (sum != runLevel) {
                emit(column);
                runLevel = sum;
                runStart = column;
            }
        }
        emit(m_highestColumn + 1);
    }
    m_lowestColumn = kColumns - 1;
    m_highestColumn = 0;
}

// The records hold offsets from the shape's own pixel, and the colours come from the present
// ramps, so one recording serves other places and colours.
void TVnMiniVecDraw::ReplaySpans(const std::vector<TSpanRecord>& spans, int x, int y)
{
    const int column = m_originX + FloorDiv4(x);
    const int row = m_originY + FloorDiv4(y);
    for (const TSpanRecord& span : spans) {
        AddSpanToBatch(column + span.x1, column + span.x2, row + span.row,
                       m_cells[span.cell & (kCells - 1)].ramp[std::min<int>(span.level, kRampSize - 1)]);
    }
}

// column2 is one past the last pixel. A span takes two vertices of the capacity; when they do not
// fit, the queue is flushed first.
void TVnMiniVecDraw::AddSpanToBatch(int column1, int column2, int row, uint32_t colour)
{
    // Spans and glyph quads go out in the order they were drawn.
    if (!m_glyphIndices.empty()) {
        DrawGlyphBatch();
    }
    if (2 * (static_cast<int>(m_batch.size()) + 1) > m_vertexCapacity) {
        Flush();
    }
    // Field by field: a span assembled elsewhere and copied whole stalls on
    // store forwarding, and this runs once for every span drawn.
    TBatchSpan& span = m_batch.emplace_back();
    span.c1 = column1;
    span.c2 = column2;
    span.row = row;
    span.colour = colour;
}

void TVnMiniVecDraw::Flush()
{
    DrawGlyphBatch();
    if (m_batch.empty()) {
        return;
    }
    if (m_target) {
        // A target that could not be locked takes nothing.
        if (m_pixels) {
            CompositeToTarget();
        }
    } else {
        DrawBatch();
    }
    // Cleared also when the target could not be locked, so dropped spans do not come back later.
    m_batch.clear();
}

// Each span goes to the device as a quad over exactly its pixels, whatever
// the device does with the ends of lines. Pre-transformed positions put
// pixel centres on whole numbers, so pixel edges lie half a pixel off them.
void TVnMiniVecDraw::DrawBatch()
{
    m_quads.resize(6 * m_batch.size());
    TScreenVertex* out = m_quads.data();
    for (const TBatchSpan& span : m_batch) {
        if (span.c2 <= span.c1) {
            continue;
        }
        // Columns 10 to 12 become 9.5 to 11.5, which covers the centres of pixels 10 and 11.
        const float left = static_cast<float>(span.c1) - 0.5f;
        const float right = static_cast<float>(span.c2) - 0.5f;
        const float top = static_cast<float>(span.row) - 0.5f;
        const float bottom = top + 1.0f;
        // Two triangles: top left, top right, bottom right; top left,
        // bottom right, bottom left.
        const float corners[6][2] = {{left, top}, {right, top},    {right, bottom},
                                     {left, top}, {right, bottom}, {left, bottom}};
        for (const auto& corner : corners) {
            out->x = corner[0];
            out->y = corner[1];
            out->z = 0.1f;
            out->rhw = 0.5f;
            out->color = span.colour;
            out->u = 0.0f;
            out->v = 0.0f;
            ++out;
        }
    }
    const int count = static_cast<int>(out - m_quads.data());
    if (count == 0) {
        return;
    }
    TVertexArray vertices = TVertexArray::FromScreenVertices(m_quads.data(), count);
    TRenderer::GetInstance()->DrawVertices(kTriangleList, vertices);
}

bool TVnMiniVecDraw::CanUseGlyphPages() const
{
    // Calibration draws its test spans straight into the batch, never
    // through here.
    if (m_target || !g_pageFactory) {
        return false;
    }
    const std::shared_ptr<T2dEffect> effect = TRenderer::GetInstance()->GetDefault2dEffect();
    const int mode = effect ? effect->GetBlendMode() : -1;
    return mode == TEffect::kBlendNormal || mode == TEffect::kBlendAdditiveAlpha;
}

bool TVnMiniVecDraw::DrawFromGlyphPages(const TSpanKey& key, const uint8_t* stream, int x, int y)
{
    const TGlyphPages::TGlyph* glyph = m_pages.Find(key);
    if (!glyph) {
        const std::vector<TSpanRecord>* spans = m_spanCache.Find(key);
        if (!spans) {
            m_recorded.clear();
            // Recording without drawing: the quads added below show the shape, and spans as well
            // would draw it twice.
            m_emitSpans = false;
            Rasterise(stream, x, y);
            m_emitSpans = true;
            ++m_rasterised;
            m_spanCache.Insert(key, std::move(m_recorded));
            m_recorded = std::vector<TSpanRecord>();
            // The recording was moved into the cache, so it has to be looked up again; if the
            // cache did not keep it, the caller rasterises once more.
            spans = m_spanCache.Find(key);
            if (!spans) {
                return false;
            }
        }
        glyph = m_pages.Add(key, *spans, &FlushBeforeEviction, this);
    }
    if (!glyph || glyph->page < 0 || !m_pages.GetTexture(glyph->page, g_pageFactory, false)) {
        return false;
    }
    AddGlyphToBatch(*glyph, x, y);
    return true;
}

void TVnMiniVecDraw::FlushBeforeEviction(void* drawer)
{
    // Quads already queued read the page that is about to be emptied: they
    // reach the device first.
    static_cast<TVnMiniVecDraw*>(drawer)->DrawGlyphBatch();
    TRenderer::GetInstance()->Flush();
}

void TVnMiniVecDraw::AddGlyphToBatch(const TGlyphPages::TGlyph& glyph, int x, int y)
{
    if (!m_batch.empty()) {
        Flush();
    }
    // One draw reads one page. 16000 quads have 64000 vertices, below the 65536 that a 16-bit
    // index can reach.
    if (glyph.page != m_glyphPage || m_glyphIndices.size() / 6 + glyph.pieces.size() > kMaxGlyphQuads) {
        DrawGlyphBatch();
        m_glyphPage = glyph.page;
    }
    // Where ReplaySpans puts the same shape.
    const int column = m_originX + FloorDiv4(x);
    const int row = m_originY + FloorDiv4(y);
    const float texel = 1.0f / static_cast<float>(m_pages.GetPageSize());
    for (const TGlyphPages::TPiece& piece : glyph.pieces) {
        const float left = static_cast<float>(column + piece.column) - 0.5f;
        const float top = static_cast<float>(row + piece.row) - 0.5f;
        const float right = left + static_cast<float>(piece.width);
        const float bottom = top + static_cast<float>(piece.height);
        const float u1 = static_cast<float>(piece.u) * texel;
        const float v1 = static_cast<float>(piece.v) * texel;
        const float u2 = static_cast<float>(piece.u + piece.width) * texel;
        const float v2 = static_cast<float>(piece.v + piece.height) * texel;
        // The cell's full colour: the texels hold the coverage.
        const uint32_t colour = m_cells[piece.cell & (kCells - 1)].ramp[15];
        const uint16_t first = static_cast<uint16_t>(m_glyphVertices.size());
        const float corners[4][4] = {
            {left, top, u1, v1}, {right, top, u2, v1}, {right, bottom, u2, v2}, {left, bottom, u1, v2}};
        for (const auto& corner : corners) {
            TScreenVertex& vertex = m_glyphVertices.emplace_back();
            vertex.x = corner[0];
            vertex.y = corner[1];
            vertex.z = 0.1f;
            vertex.rhw = 0.5f;
            vertex.color = colour;
            vertex.u = corner[2];
            vertex.v = corner[3];
        }
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            m_glyphIndices.push_back(static_cast<uint16_t>(first + corner));
        }
    }
}

void TVnMiniVecDraw::DrawGlyphBatch()
{
    if (m_glyphIndices.empty()) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    const std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    const std::shared_ptr<TTexture> page = m_pages.GetTexture(m_glyphPage, g_pageFactory, true);
    if (effect && page) {
        // Texels sit exactly on pixels; a linear filter would only mix in
        // the neighbours' coverage through the half-pixel tie shift.
        const int filter = effect->GetTextureFilter();
        effect->SetTexture(page);
        effect->SetTextureFilter(TBasicEffect::kFilterPoint);
        TVertexArray vertices = TVertexArray::FromScreenVertices(m_glyphVertices.data(),
                                                                 static_cast<int>(m_glyphVertices.size()));
        renderer->DrawIndexedVertices(kTriangleList, vertices, m_glyphIndices.data(),
                                      static_cast<unsigned>(m_glyphIndices.size()));
        // Puts the shared effect back into the state that spans expect, as they are drawn without
        // a texture.
        effect->SetTexture(nullptr);
        effect->SetTextureFilter(filter);
    }
    m_glyphVertices.clear();
    m_glyphIndices.clear();
}

void TVnMiniVecDraw::CompositeToTarget()
{
    for (const TBatchSpan& span : m_batch) {
        if (span.row < 0 || span.row >= m_targetHeight || span.c1 >= m_targetWidth) {
            continue;
        }
        const TColor32 source(span.colour);
        const int as = source.GetAlpha();
        // Skipping a source alpha of zero also keeps the divisor in merge above zero when the
        // target pixel is fully transparent.
        if (mergeAlpha && as == 0) {
            continue;
        }
        uint32_t* row = m_pixels + static_cast<size_t>(span.row) * static_cast<size_t>(m_targetPitch);
        const int c2 = std::min(span.c2, m_targetWidth);
        for (int c = std::max(span.c1, 0); c < c2; ++c) {
            TColor32 pixel(row[c]);
            if (mergeAlpha) {
                const int ad = pixel.GetAlpha();
                const int sum = ad + as;
                // An average weighted by both alphas: 0 at alpha 64 and 200 at alpha 192 give 150,
                // and the new alpha is 256 held at 255.
                auto merge = [&](uint8_t d, uint8_t s) {
                    return static_cast<uint8_t>((d * ad + s * as) / sum);
                };
                pixel = TColor32(
                    merge(pixel.GetRed(), source.GetRed()), merge(pixel.GetGreen(), source.GetGreen()),
                    merge(pixel.GetBlue(), source.GetBlue()), static_cast<uint8_t>(std::min(sum, 255)));
            } else if (copyPixels) {
                pixel = source;
            } else {
                // Ordinary blending that keeps the target's alpha: 200 at alpha 128 over 100 gives
                // 38300 / 255 = 150.
                auto blend = [&](uint8_t d, uint8_t s) {
                    return static_cast<uint8_t>((d * (255 - as) + s * as) / 255);
                };
                pixel = TColor32(blend(pixel.GetRed(), source.GetRed()),
                                 blend(pixel.GetGreen(), source.GetGreen()),
                                 blend(pixel.GetBlue(), source.GetBlue()), pixel.GetAlpha());
            }
            row[c] = pixel.argb;
        }
    }
}

// Compositing needs the locked pixels, so the flush precedes the unlock. Without a target this
// only flushes.
void TVnMiniVecDraw::Finish()
{
    Flush();
    if (m_target) {
        UnlockTarget();
        if (TWindowManager* manager = GetWindowManager()) {
            manager->Invalidate();
        }
        m_target.reset();
    }
}

void SetGlyphPageFactory(TGlyphPages::TPageFactory factory)
{
    g_pageFactory = factory;
}

TGlyphPages::TPageFactory GetGlyphPageFactory()
{
    return g_pageFactory;
}

void InstallTextServices()
{
    // Both factories are set before the slots, since making a drawer through a slot calibrates it
    // at once.
    SetGlyphPageFactory([](int width, int height) { return TTexture::Create(width, height, true, 2); });
    // Calibration draws into a render target with alpha of the running
    // device.
    SetCalibrationTargetFactory(
        [](int width, int height) { return TTexture::Create(width, height, true, 1); });
    TEngineServices::Text& slots = EngineServices().text;
    slots.ensureVectorDrawer = [] { TVnMiniVecDraw::GetInstance(); };
    slots.calibrateVectorDrawer = [] {
        if (TVnMiniVecDraw* drawer = TVnMiniVecDraw::FindInstance()) {
            drawer->Calibrate();
        } else {
            TVnMiniVecDraw::GetInstance();
        }
    };
    // Drops the drawer with its span cache and pages, then clears the font cache; the next
    // ensureVectorDrawer call builds and calibrates a new drawer.
    slots.releaseVectorDrawer = [] {
        TVnMiniVecDraw::DestroyInstance();
        GetFontCache().Clear();
    };
}

} // namespace QL50
