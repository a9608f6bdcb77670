/*
 * Keeps the calls of a frame as one run of bytes and compares two such frames to find the boxes of
 * pixels where they may differ. PutBytes, PutBlock and Keep fill the record, and Reader takes the
 * bytes back in the same order. Compare walks the calls of two records side by side; where two
 * draws differ, JoinChangedTriangles narrows the damage to single triangles through their Shape,
 * and Join keeps the list of boxes short. Where a place cannot be worked out, a larger box is
 * taken.
 */
#include "host/gpu/frame_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host::gpu {

void FrameRecord::Box::Add(const Box& other)
{
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

// Adds a box while keeping the list free of boxes that meet and no longer than kMostBoxes. A
// merged box may cover pixels that neither part had, so the damage can grow too large but loses
// nothing.
void FrameRecord::Join(std::vector<Box>* boxes, Box box)
{
    if (box.Empty())
        return;
    // A software rasteriser works tile by tile: a box that adds less than
    // a tile's pixels costs less than a box more to go through.
    constexpr long long kNear = 64 * 64;
    for (size_t i = 0; i < boxes->size();) {
        const Box& other = (*boxes)[i];
        Box both = other;
        both.Add(box);
        // Two 10x10 boxes 40 pixels apart in a row add 60 * 10 - 200 = 400 pixels and merge; at
        // (0, 0) and (100, 100) they would add 110 * 110 - 200 = 11900 and stay apart.
        if (other.Meets(box) || both.Area() - other.Area() - box.Area() <= kNear) {
            box = both;
            boxes->erase(boxes->begin() + long(i));
            // The grown box may now meet boxes already passed, so the search starts over; each
            // merge shortens the list, so it ends.
            i = 0;
        } else {
            ++i;
        }
    }
    boxes->push_back(box);
    if (boxes->size() <= kMostBoxes)
        return;
    // Too many boxes: the pair whose union adds the fewest pixels becomes one. A least of -1
    // stands for no pair yet, which no real pair gives, since those left each add more than kNear.
    size_t first = 0;
    size_t second = 1;
    long long least = -1;
    for (size_t i = 0; i < boxes->size(); ++i) {
        for (size_t j = i + 1; j < boxes->size(); ++j) {
            Box both = (*boxes)[i];
            both.Add((*boxes)[j]);
            const long long added = both.Area() - (*boxes)[i].Area() - (*boxes)[j].Area();
            if (least < 0 || added < least) {
                least = added;
                first = i;
                second = j;
            }
        }
    }
    Box both = (*boxes)[first];
    both.Add((*boxes)[second]);
    // second is above first, so erasing it before the other leaves first's index good.
    boxes->erase(boxes->begin() + long(second));
    boxes->erase(boxes->begin() + long(first));
    Join(boxes, both);
}

void FrameRecord::Shape::Open(float bounds[4])
{
    bounds[0] = bounds[1] = std::numeric_limits<float>::max();
    bounds[2] = bounds[3] = std::numeric_limits<float>::lowest();
}

// Widens bounds (left, top, right, bottom) by the place of one vertex, whose first three floats
// are its position. False means the place is unknown, and bounds are then untouched.
bool FrameRecord::Shape::Reach(const uint8_t* vertex, float bounds[4]) const
{
    if (!placed)
        return false;
    float p[3];
    std::memcpy(p, vertex, sizeof p);
    float x = p[0];
    float y = p[1];
    if (!screen) {
        const auto& m = transform.m;
        float c[4];
        for (int j = 0; j < 4; ++j)
            c[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
        // At or behind the eye the vertex may reach anywhere.
        if (!(c[3] > 1e-6f))
            return false;
        // Clip space -1..1 maps onto the viewport, with y turned over: with x at 0 and a width of
        // 640, c[0] / c[3] = 0.5 lands on 480.
        x = float(viewport.x) + (c[0] / c[3] + 1.0f) * 0.5f * float(viewport.width);
        y = float(viewport.y) + (1.0f - c[1] / c[3]) * 0.5f * float(viewport.height);
    }
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    bounds[0] = std::min(bounds[0], x);
    bounds[1] = std::min(bounds[1], y);
    bounds[2] = std::max(bounds[2], x);
    bounds[3] = std::max(bounds[3], y);
    return true;
}

// Does for a whole batch what Reach does for one vertex, where possible without transforming each.
// On false, bounds may already be partly widened and must not be used.
bool FrameRecord::Shape::ReachAll(const uint8_t* first, uint32_t count, float bounds[4]) const
{
    if (!placed)
        return false;
    const auto& m = transform.m;
    // A fourth column that is not 0 in these rows makes w differ from vertex to vertex, so the
    // corners of the untransformed box would not bound the result and each vertex goes through
    // Reach.
    if (!screen && (m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f)) {
        for (uint32_t i = 0; i < count; ++i) {
            if (!Reach(first + size_t(i) * stride, bounds))
                return false;
        }
        return true;
    }
    if (count == 0)
        return true;
    // Every vertex of a busy batch passes here: a plain pass of comparisons
    // the compiler keeps in registers, a coordinate that is not finite
    // showing in the sum of the coordinates times zero.
    const int axes = screen ? 2 : 3;
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                     std::numeric_limits<float>::lowest()};
    float unbounded = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, first + size_t(i) * stride, sizeof p);
        for (int j = 0; j < axes; ++j) {
            low[j] = std::min(low[j], p[j]);
            high[j] = std::max(high[j], p[j]);
            unbounded += p[j] * 0.0f;
        }
    }
    // Infinity or NaN times 0 is NaN and stays in the sum, while the min and max above pass a NaN
    // by without a trace.
    if (unbounded != 0.0f || std::isnan(unbounded))
        return false;
    if (screen) {
        bounds[0] = std::min(bounds[0], low[0]);
        bounds[1] = std::min(bounds[1], low[1]);
        bounds[2] = std::max(bounds[2], high[0]);
        bounds[3] = std::max(bounds[3], high[1]);
        return true;
    }
    // The transform keeps lines parallel, so the vertices land within the
    // places of their box's corners.
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks one axis: 5 is high x, low y, high z.
        const float p[3] = {corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                            corner & 4 ? high[2] : low[2]};
        if (!Reach(reinterpret_cast<const uint8_t*>(p), bounds))
            return false;
    }
    return true;
}

// Turns bounds into whole pixels within clip, rounding outwards: 10.3 to 20.5 becomes 8 to 23. A
// shape well to one side of clip gets both edges clamped to the same value, so it holds no pixels.
FrameRecord::Box FrameRecord::Shape::Bounded(const float bounds[4]) const
{
    // A margin for the half-pixel shifts, the rules at pixel centres and
    // filtering at the edges.
    constexpr float kMargin = 2.0f;
    // Clamped as a float before the cast, since turning a float beyond int's range into an int is
    // undefined.
    auto inside = [](float value, int low, int high) {
        return int(std::clamp(value, float(low), float(high)));
    };
    Box box;
    box.left = inside(std::floor(bounds[0] - kMargin), clip.left, clip.right);
    box.top = inside(std::floor(bounds[1] - kMargin), clip.top, clip.bottom);
    box.right = inside(std::ceil(bounds[2] + kMargin), clip.left, clip.right);
    box.bottom = inside(std::ceil(bounds[3] + kMargin), clip.top, clip.bottom);
    return box;
}

// Adds up what each box shares with the given one, which is right only while the boxes do not
// overlap, as Join leaves them.
bool FrameRecord::Cover(const std::vector<Box>& boxes, const Box& box)
{
    long long covered = 0;
    for (const Box& each : boxes) {
        const Box both{std::max(each.left, box.left), std::max(each.top, box.top),
                       std::min(each.right, box.right), std::min(each.bottom, box.bottom)};
        covered += both.Area();
    }
    return covered >= box.Area();
}

// kNone means no pixel differs, kWithin that changes lie in the damage boxes, and kAll that no
// limit is known, with damage left empty. Without damage it stops at the first difference.
// firstDifferent gets the byte offset of the first call that differs, 0 when the starting settings
// do, or the size of the bytes when all is alike.
FrameRecord::Difference FrameRecord::Compare(const FrameRecord& shown, const Box& whole,
                                             std::vector<Box>* damage, size_t* firstDifferent) const
{
    if (damage != nullptr)
        damage->clear();
    if (firstDifferent != nullptr)
        *firstDifferent = 0;
    if (damage == nullptr && m_calls.size() != shown.m_calls.size())
        return Difference::kAll;
    auto end = [](const FrameRecord& record, size_t i) {
        return i + 1 < record.m_calls.size() ? record.m_calls[i + 1].at : record.m_bytes.size();
    };
    auto same = [this, &shown](size_t from, size_t to, size_t shownFrom, size_t shownTo) {
        return to - from == shownTo - shownFrom &&
               std::equal(m_bytes.begin() + long(from), m_bytes.begin() + long(to),
                          shown.m_bytes.begin() + long(shownFrom));
    };
    auto sameCall = [&](size_t i, size_t j) {
        return same(m_calls[i].at, end(*this, i), shown.m_calls[j].at, end(shown, j));
    };
    // The settings the frame starts from.
    const size_t first = m_calls.empty() ? m_bytes.size() : m_calls[0].at;
    const size_t shownFirst = shown.m_calls.empty() ? shown.m_bytes.size() : shown.m_calls[0].at;
    if (!same(0, first, 0, shownFirst))
        return Difference::kAll;
    // Both frames make the same calls other than draws, in the same order,
    // so each draw of one meets the same settings as the draw of the other
    // that stands at its place; a draw that only one of them makes (a
    // batch of sparkles that came or went) changes the pixels of its box.
    const size_t calls = m_calls.size();
    const size_t shownCalls = shown.m_calls.size();
    size_t i = 0;
    size_t j = 0;
    bool differed = false;
    while (i < calls || j < shownCalls) {
        if (i < calls && j < shownCalls && sameCall(i, j)) {
            ++i;
            ++j;
            continue;
        }
        // Every call before the first that differs is alike in both.
        if (firstDifferent != nullptr && !differed)
            *firstDifferent = i < calls ? m_calls[i].at : m_bytes.size();
        differed = true;
        if (damage == nullptr)
            return Difference::kAll;
        const bool draw = i < calls && m_calls[i].draw;
        const bool shownDraw = j < shownCalls && shown.m_calls[j].draw;
        if (draw && shownDraw) {
            // Looking one call ahead tells a draw that came or went from one that changed: with A
            // B C now and A C before, only B's box is joined. Two new draws in a row may not be
            // recognised, which costs larger damage but misses no pixels.
            if (i + 1 < calls && sameCall(i + 1, j)) {
                Join(damage, m_calls[i++].box);
            } else if (j + 1 < shownCalls && sameCall(i, j + 1)) {
                Join(damage, shown.m_calls[j++].box);
            } else {
                const CallStart& call = m_calls[i];
                const CallStart& before = shown.m_calls[j];
                if (!JoinChangedTriangles(call, end(*this, i), shown, before, end(shown, j), whole, damage)) {
                    Join(damage, call.box);
                    Join(damage, before.box);
                }
                ++i;
                ++j;
            }
        } else if (draw) {
            Join(damage, m_calls[i++].box);
        } else if (shownDraw) {
            Join(damage, shown.m_calls[j++].box);
        } else {
            // A setting or a clear that differs may change every pixel after
            // it.
            damage->clear();
            return Difference::kAll;
        }
        // A frame that changes everywhere is drawn whole, at no cost more
        // than its calls.
        if (!whole.Empty() && Cover(*damage, whole)) {
            damage->clear();
            return Difference::kAll;
        }
    }
    if (firstDifferent != nullptr && !differed)
        *firstDifferent = m_bytes.size();
    // Draws may differ and still leave no damage, where their boxes are empty; that counts as no
    // difference.
    return damage == nullptr || damage->empty() ? Difference::kNone : Difference::kWithin;
}

// Narrows two differing draws down to the triangles that changed. False means they cannot be
// matched triangle by triangle; damage is then untouched, and Compare joins both whole boxes.
bool FrameRecord::JoinChangedTriangles(const CallStart& call, size_t end, const FrameRecord& shown,
                                       const CallStart& before, size_t shownEnd, const Box& whole,
                                       std::vector<Box>* damage) const
{
    if (call.shape == kNoShape || before.shape == kNoShape)
        return false;
    const Shape& now = m_shapes[call.shape];
    const Shape& then = shown.m_shapes[before.shape];
    // Both draws lay their triangles out alike, with the same contents:
    // every other setting is the same, since only draws differ.
    if (!now.placed || !then.placed || !now.triangles || !then.triangles || now.indexed != then.indexed ||
        now.screen != then.screen || now.stride != then.stride ||
        std::memcmp(&now.transform, &then.transform, sizeof now.transform) != 0 ||
        std::memcmp(&now.viewport, &then.viewport, sizeof now.viewport) != 0 ||
        now.clip.left != then.clip.left || now.clip.top != then.clip.top ||
        now.clip.right != then.clip.right || now.clip.bottom != then.clip.bottom)
        return false;
    if (end - now.contents != shownEnd - then.contents ||
        !std::equal(m_bytes.begin() + long(now.contents), m_bytes.begin() + long(end),
                    shown.m_bytes.begin() + long(then.contents)))
        return false;
    auto vertex = [](const FrameRecord& record, const Shape& shape, uint32_t triangle, uint32_t corner) {
        // Triangle 2, corner 1 is entry 7: vertex 7 itself, or in an indexed draw the 16-bit index
        // at byte 14, which names the vertex.
        size_t index = size_t(triangle) * 3 + corner;
        if (shape.indexed) {
            uint16_t value;
            std::memcpy(&value, record.m_bytes.data() + shape.indices + index * 2, sizeof value);
            index = value;
        }
        return record.m_bytes.data() + shape.vertices + index * shape.stride;
    };
    auto box = [&vertex](const FrameRecord& record, const Shape& shape, uint32_t triangle) {
        float bounds[4];
        Shape::Open(bounds);
        for (uint32_t corner = 0; corner < 3; ++corner) {
            if (!shape.Reach(vertex(record, shape, triangle, corner), bounds))
                return shape.clip;
        }
        return shape.Bounded(bounds);
    };
    const uint32_t both = std::min(now.triangleCount, then.triangleCount);
    const uint32_t either = std::max(now.triangleCount, then.triangleCount);
    // Where many triangles move, the boxes soon cover the draws, or the
    // whole: no triangle after that can add a pixel.
    constexpr uint32_t kJoinsBetweenLooks = 8;
    uint32_t joins = 0;
    for (uint32_t triangle = 0; triangle < either; ++triangle) {
        if (joins >= kJoinsBetweenLooks) {
            joins = 0;
            if ((Cover(*damage, call.box) && Cover(*damage, before.box)) ||
                (!whole.Empty() && Cover(*damage, whole)))
                return true;
        }
        // Triangles are matched by their place in the draw and over all stride bytes, so a new
        // colour counts as much as a new position. Past the shorter draw there is nothing to
        // match, and each triangle is joined.
        if (triangle < both) {
            bool same = true;
            for (uint32_t corner = 0; corner < 3 && same; ++corner)
                same = std::memcmp(vertex(*this, now, triangle, corner),
                                   vertex(shown, then, triangle, corner), now.stride) == 0;
            if (same)
                continue;
        }
        ++joins;
        // Both places change: the pixels the triangle covers now and those it covered before.
        if (triangle < now.triangleCount)
            Join(damage, box(*this, now, triangle));
        if (triangle < then.triangleCount)
            Join(damage, box(shown, then, triangle));
    }
    return true;
}

// offset must be the very start of a call; otherwise the span runs to the end of the record with
// its other fields as made. The search needs m_calls sorted by at.
FrameRecord::CallSpan FrameRecord::CallAt(size_t offset) const
{
    const auto call = std::lower_bound(m_calls.begin(), m_calls.end(), offset,
                                       [](const CallStart& start, size_t at) { return start.at < at; });
    CallSpan span;
    if (call == m_calls.end() || call->at != offset) {
        span.end = m_bytes.size();
        return span;
    }
    span.draw = call->draw;
    span.colourOnly = call->colourOnly;
    span.box = call->box;
    span.end = call + 1 != m_calls.end() ? (call + 1)->at : m_bytes.size();
    return span;
}

namespace {

bool Holds(const FrameRecord::Box& outer, const FrameRecord::Box& box)
{
    return !box.Empty() && outer.left <= box.left && outer.top <= box.top && box.right <= outer.right &&
           box.bottom <= outer.bottom;
}

} // namespace

// Looks from the back for the latest cover at or after offset that holds the whole box, and
// answers offset when there is none. Stopping at the first earlier cover needs m_covers in order
// of at.
size_t FrameRecord::CoveredFrom(size_t offset, const Box& box) const
{
    for (auto cover = m_covers.rbegin(); cover != m_covers.rend() && cover->at >= offset; ++cover)
        if (Holds(cover->box, box))
            return cover->at;
    return offset;
}

// from is included and to is not, so a cover that starts at to does not count.
bool FrameRecord::Covers(size_t from, size_t to, const Box& box) const
{
    for (const CoverStart& cover : m_covers)
        if (cover.at >= from && cover.at < to && Holds(cover.box, box))
            return true;
    return false;
}

// Everything goes at once, since calls and shapes hold offsets into m_bytes and kept textures are
// known by their index.
void FrameRecord::Reset()
{
    m_calls.clear();
    m_covers.clear();
    m_bytes.clear();
    m_textures.clear();
    m_cubes.clear();
    m_shapes.clear();
}

void FrameRecord::PutBytes(const void* data, size_t bytes)
{
    const auto* first = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), first, first + bytes);
}

// Puts the length, zeros up to the alignment, then the data, and answers where the data starts. An
// offset stays good when m_bytes grows, where a pointer might not. Reader::Block has to take the
// same steps in the same order.
size_t FrameRecord::PutBlock(const void* data, size_t bytes)
{
    Put(uint64_t(bytes));
    m_bytes.resize(Aligned(m_bytes.size()), 0);
    const size_t at = m_bytes.size();
    PutBytes(data, bytes);
    return at;
}

uint32_t FrameRecord::Keep(const std::shared_ptr<Texture>& texture)
{
    m_textures.push_back(texture);
    return uint32_t(m_textures.size() - 1);
}

uint32_t FrameRecord::Keep(const std::shared_ptr<CubeTexture>& texture)
{
    m_cubes.push_back(texture);
    return uint32_t(m_cubes.size() - 1);
}

const uint8_t* FrameRecord::Reader::Block(size_t* bytes)
{
    *bytes = size_t(Get<uint64_t>());
    m_at = Aligned(m_at);
    return Bytes(*bytes);
}

// Points into the record itself, so the pointer is good only until the record is added to or
// reset. The caller must ask for no more than was put.
const uint8_t* FrameRecord::Reader::Bytes(size_t bytes)
{
    const uint8_t* at = m_record.m_bytes.data() + m_at;
    m_at += bytes;
    return at;
}

} // namespace host::gpu
