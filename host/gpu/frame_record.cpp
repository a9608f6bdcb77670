#include "host/gpu/frame_record.h"

#include <algorithm>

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

FrameRecord::Difference FrameRecord::Compare(const FrameRecord& shown, Box* damage) const
{
    *damage = Box();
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
        damage->Add(call.box);
        damage->Add(before.box);
    }
    return damage->Empty() ? Difference::kNone : Difference::kWithin;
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
}

void FrameRecord::PutBytes(const void* data, size_t bytes)
{
    const auto* first = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), first, first + bytes);
}

void FrameRecord::PutBlock(const void* data, size_t bytes)
{
    Put(uint64_t(bytes));
    m_bytes.resize(Aligned(m_bytes.size()), 0);
    PutBytes(data, bytes);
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
