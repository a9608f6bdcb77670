#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace QL50 {

// What a command stream draws, as the span cache tells shapes apart: the
// same identity must always stand for the same stream content. Glyphs are
// named by their font's serial and glyph index, boxes by their measures.
using TShapeId = uint64_t;

// Everything that decides the spans of a rasterised shape.
struct TSpanKey
{
    TShapeId shape = 0;
    uint8_t xPhase = 0;
    uint8_t yPhase = 0;
    uint8_t italic = 0;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float stroke[2] = {0.0f, 0.0f};
    float cosine = 0.0f;
    float sine = 0.0f;

    // Floats compare by their bits, as the rasteriser's results would differ
    // for any different bits.
    bool operator==(const TSpanKey& other) const;
};

struct TSpanKeyHash
{
    size_t operator()(const TSpanKey& key) const;
};

// One run of equally covered pixels of a shape: columns [x1, x2) relative to
// the shape's pixel x, a row relative to its pixel row, the coverage level
// (0-15: 1-16 of 16 samples) and the colour cell.
struct TSpanRecord
{
    int16_t x1 = 0;
    int16_t x2 = 0;
    int16_t row = 0;
    uint8_t level = 0;
    uint8_t cell = 0;
};

// The spans of rasterised shapes, so that a shape drawn again is replayed
// instead of rasterised. Bounded: beyond its byte limit the shapes used
// longest ago go first, so text that zooms or turns from frame to frame
// cannot grow it without end.
class TSpanCache
{
public:
    static constexpr size_t kDefaultByteLimit = 4u << 20;

    explicit TSpanCache(size_t byteLimit = kDefaultByteLimit) : m_byteLimit(byteLimit) {}

    TSpanCache(const TSpanCache&) = delete;
    TSpanCache& operator=(const TSpanCache&) = delete;

    // The shape's spans, now the most recently used; null when absent.
    const std::vector<TSpanRecord>* Find(const TSpanKey& key);
    // Keeps the spans of a shape that Find did not know. The newest shape
    // stays even when it alone passes the limit.
    void Insert(const TSpanKey& key, std::vector<TSpanRecord> spans);
    void Clear();
    // A lower limit drops the least recently used shapes at once.
    void SetByteLimit(size_t byteLimit);

    // The memory the cache holds for its shapes, bookkeeping included.
    size_t GetByteSize() const { return m_bytes; }
    size_t GetShapeCount() const { return m_order.size(); }
    size_t GetByteLimit() const { return m_byteLimit; }

private:
    struct Entry
    {
        TSpanKey key;
        std::vector<TSpanRecord> spans;
    };
    using Order = std::list<Entry>;

    static size_t BytesOf(const Entry& entry);
    void Trim();

    size_t m_byteLimit;
    size_t m_bytes = 0;
    // Most recently used first.
    Order m_order;
    std::unordered_map<TSpanKey, Order::iterator, TSpanKeyHash> m_index;
};

} // namespace QL50
