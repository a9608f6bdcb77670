/*
 * Keeps rasterised spans in a list ordered by use, with a hash index of iterators into it. Find
 * moves a hit to the front, Insert adds there, and Trim drops entries from the back. Both
 * containers and m_bytes must change together.
 */
#include "core/text/span_cache.h"

#include <cstring>

namespace QL50 {

namespace {

// By bits, 0.0 and -0.0 are different keys, while a NaN still matches itself and can be found
// again.
uint32_t Bits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

} // namespace

bool TSpanKey::operator==(const TSpanKey& o) const
{
    return shape == o.shape && xPhase == o.xPhase && yPhase == o.yPhase && italic == o.italic &&
           Bits(scaleX) == Bits(o.scaleX) && Bits(scaleY) == Bits(o.scaleY) &&
           Bits(stroke[0]) == Bits(o.stroke[0]) && Bits(stroke[1]) == Bits(o.stroke[1]) &&
           Bits(cosine) == Bits(o.cosine) && Bits(sine) == Bits(o.sine);
}

size_t TSpanKeyHash::operator()(const TSpanKey& key) const
{
    // A multiply-and-fold mix of the key's fields, five words in all: cheap
    // next to the replay that every lookup leads to.
    uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    mix(key.shape);
    // Each field has eight bits of its own, so no two combinations overlap.
    mix(uint64_t(key.xPhase) | uint64_t(key.yPhase) << 8 | uint64_t(key.italic) << 16);
    mix(uint64_t(Bits(key.scaleX)) | uint64_t(Bits(key.scaleY)) << 32);
    mix(uint64_t(Bits(key.stroke[0])) | uint64_t(Bits(key.stroke[1])) << 32);
    mix(uint64_t(Bits(key.cosine)) | uint64_t(Bits(key.sine)) << 32);
    return static_cast<size_t>(h);
}

size_t TSpanCache::BytesOf(const Entry& entry)
{
    // The list node, the index entry and the vector's heap block.
    constexpr size_t kOverhead = sizeof(Entry) + 2 * sizeof(void*) + sizeof(TSpanKey) + 4 * sizeof(void*);
    return kOverhead + entry.spans.capacity() * sizeof(TSpanRecord);
}

const std::vector<TSpanRecord>* TSpanCache::Find(const TSpanKey& key)
{
    auto found = m_index.find(key);
    if (found == m_index.end()) {
        return nullptr;
    }
    // Splicing relinks the node without moving it, so the iterators in the index stay valid.
    m_order.splice(m_order.begin(), m_order, found->second);
    return &found->second->spans;
}

void TSpanCache::Insert(const TSpanKey& key, std::vector<TSpanRecord> spans)
{
    auto existing = m_index.find(key);
    if (existing != m_index.end()) {
        // Subtracted while the entry still exists, because its size is read from its vector.
        m_bytes -= BytesOf(*existing->second);
        m_order.erase(existing->second);
        m_index.erase(existing);
    }
    // The size counts capacity, so spare room goes before the entry is measured.
    spans.shrink_to_fit();
    m_order.push_front(Entry{key, std::move(spans)});
    m_index[key] = m_order.begin();
    m_bytes += BytesOf(m_order.front());
    Trim();
}

void TSpanCache::SetByteLimit(size_t byteLimit)
{
    m_byteLimit = byteLimit;
    Trim();
}

void TSpanCache::Trim()
{
    while (m_bytes > m_byteLimit && m_order.size() > 1) {
        const Entry& oldest = m_order.back();
        m_bytes -= BytesOf(oldest);
        // The key lives in the list node, so the index entry has to go before the node does.
        m_index.erase(oldest.key);
        m_order.pop_back();
    }
}

void TSpanCache::Clear()
{
    m_index.clear();
    m_order.clear();
    m_bytes = 0;
}

} // namespace QL50
