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
        if (other.Meets(box) || both.Area() - other.Area() - box.Area() <= kNear) {
            box = both;
            boxes->erase(boxes->begin() + long(i));
            i = 0;
        } else {
            ++i;
        }
    }
    boxes->push_back(box);
    if (boxes->size() <= kMostBoxes)
        return;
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
    boxes->erase(boxes->begin() + long(second));
    boxes->erase(boxes->begin() + long(first));
    Join(boxes, both);
}

void FrameRecord::Shape::Open(float bounds[4])
{
    bounds[0] = bounds[1] = std::numeric_limits<float>::max();
    bounds[2] = bounds[3] = std::numeric_limits<float>::lowest();
}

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

FrameRecord::Box FrameRecord::Shape::Bounded(const float bounds[4]) const
{
    // A margin for the half-pixel shifts, the rules at pixel centres and
    // filtering at the edges.
    constexpr float kMargin = 2.0f;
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

FrameRecord::Difference FrameRecord::Compare(const FrameRecord& shown, std::vector<Box>* damage) const
{
    damage->clear();
    if (m_calls.size() != shown.m_calls.size())
        return Difference::kAll;
    auto same = [this, &shown](size_t from, size_t to, size_t shownFrom, size_t shownTo) {
        return to - from == shownTo - shownFrom &&
               std::equal(m_bytes.begin() + long(from), m_bytes.begin() + long(to),
                          shown.m_bytes.begin() + long(shownFrom));
    };
    // The settings the frame starts from.
    const size_t first = m_calls.empty() ? m_bytes.size() : m_calls[0].at;
    const size_t shownFirst = shown.m_calls.empty() ? shown.m_bytes.size() : shown.m_calls[0].at;
    if (!same(0, first, 0, shownFirst))
        return Difference::kAll;
    for (size_t i = 0; i < m_calls.size(); ++i) {
        const CallStart& call = m_calls[i];
        const CallStart& before = shown.m_calls[i];
        const size_t end = i + 1 < m_calls.size() ? m_calls[i + 1].at : m_bytes.size();
        const size_t shownEnd = i + 1 < shown.m_calls.size() ? shown.m_calls[i + 1].at : shown.m_bytes.size();
        if (same(call.at, end, before.at, shownEnd))
            continue;
        // A setting or a clear that differs may change every pixel after it.
        if (!call.draw || !before.draw)
            return Difference::kAll;
        if (!JoinChangedTriangles(call, end, shown, before, shownEnd, damage)) {
            Join(damage, call.box);
            Join(damage, before.box);
        }
    }
    return damage->empty() ? Difference::kNone : Difference::kWithin;
}

bool FrameRecord::JoinChangedTriangles(const CallStart& call, size_t end, const FrameRecord& shown,
                                       const CallStart& before, size_t shownEnd,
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
    for (uint32_t triangle = 0; triangle < either; ++triangle) {
        if (triangle < both) {
            bool same = true;
            for (uint32_t corner = 0; corner < 3 && same; ++corner)
                same = std::memcmp(vertex(*this, now, triangle, corner),
                                   vertex(shown, then, triangle, corner), now.stride) == 0;
            if (same)
                continue;
        }
        if (triangle < now.triangleCount)
            Join(damage, box(*this, now, triangle));
        if (triangle < then.triangleCount)
            Join(damage, box(shown, then, triangle));
    }
    return true;
}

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
    span.box = call->box;
    span.end = call + 1 != m_calls.end() ? (call + 1)->at : m_bytes.size();
    return span;
}

void FrameRecord::Reset()
{
    m_calls.clear();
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

const uint8_t* FrameRecord::Reader::Bytes(size_t bytes)
{
    const uint8_t* at = m_record.m_bytes.data() + m_at;
    m_at += bytes;
    return at;
}

} // namespace host::gpu
