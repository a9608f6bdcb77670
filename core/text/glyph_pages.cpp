#include "core/text/glyph_pages.h"

#include "core/renderer/texture.h"

#include <algorithm>
#include <cstring>

namespace QL50 {

namespace {

constexpr int kCells = 4;
// Shapes kept on no page are few (strokes that overlap their own cell,
// shapes larger than a page); text that zooms could still make them many.
constexpr size_t kMaxPageless = 1024;

// The alpha the rasteriser's ramp gives coverage level k of an opaque
// colour; the vertex colour's alpha multiplies it in the blend.
uint32_t TexelOfLevel(int level)
{
    const uint32_t alpha = level < 16 ? uint32_t(255 * 16 * (level + 1) / 256) : uint32_t(255 * 255 / 256);
    return alpha << 24 | 0x00FFFFFFu;
}

} // namespace

TGlyphPages::TGlyphPages(int pageLimit, int pageSize)
    : m_pageLimit(std::max(pageLimit, 1)), m_pageSize(std::max(pageSize, 16))
{
}

TGlyphPages::~TGlyphPages() = default;

const TGlyphPages::TGlyph* TGlyphPages::Find(const TSpanKey& key)
{
    auto found = m_index.find(key);
    if (found == m_index.end())
        return nullptr;
    if (found->second.page >= 0)
        m_pages[size_t(found->second.page)].lastUse = ++m_clock;
    return &found->second;
}

const TGlyphPages::TGlyph* TGlyphPages::Add(const TSpanKey& key, const std::vector<TSpanRecord>& spans,
                                            void (*beforeEvict)(void*), void* context)
{
    if (m_pageless.size() >= kMaxPageless) {
        for (const TSpanKey& pageless : m_pageless)
            m_index.erase(pageless);
        m_pageless.clear();
    }
    auto keepPageless = [&]() -> const TGlyph* {
        m_pageless.push_back(key);
        TGlyph& glyph = m_index[key];
        glyph = TGlyph();
        return &glyph;
    };

    // The bounds of each cell's spans.
    int left[kCells], right[kCells], top[kCells], bottom[kCells];
    bool used[kCells] = {};
    for (const TSpanRecord& span : spans) {
        if (span.x2 <= span.x1)
            continue;
        const int cell = span.cell & (kCells - 1);
        if (!used[cell]) {
            used[cell] = true;
            left[cell] = span.x1;
            right[cell] = span.x2;
            top[cell] = span.row;
            bottom[cell] = span.row + 1;
        } else {
            left[cell] = std::min<int>(left[cell], span.x1);
            right[cell] = std::max<int>(right[cell], span.x2);
            top[cell] = std::min<int>(top[cell], span.row);
            bottom[cell] = std::max<int>(bottom[cell], span.row + 1);
        }
    }
    // Side by side on one shelf, a texel of space around each, so that the
    // shape's pieces share a page and so a batch.
    int width = 0;
    int height = 0;
    for (int cell = 0; cell < kCells; ++cell) {
        if (!used[cell])
            continue;
        width += right[cell] - left[cell] + 1;
        height = std::max(height, bottom[cell] - top[cell] + 1);
    }
    if (width == 0 || width > m_pageSize || height > m_pageSize)
        return keepPageless();
    int page = 0;
    int x = 0;
    int y = 0;
    if (!Place(width, height, &page, &x, &y, beforeEvict, context))
        return keepPageless();

    TPage& target = m_pages[size_t(page)];
    TGlyph glyph;
    glyph.page = page;
    int u[kCells] = {};
    for (int cell = 0; cell < kCells; ++cell) {
        if (!used[cell])
            continue;
        TPiece piece;
        piece.column = int16_t(left[cell]);
        piece.row = int16_t(top[cell]);
        piece.u = uint16_t(x);
        piece.v = uint16_t(y);
        piece.width = uint16_t(right[cell] - left[cell]);
        piece.height = uint16_t(bottom[cell] - top[cell]);
        piece.cell = uint8_t(cell);
        u[cell] = x;
        x += piece.width + 1;
        glyph.pieces.push_back(piece);
    }
    bool overlaps = false;
    for (const TSpanRecord& span : spans) {
        if (span.x2 <= span.x1)
            continue;
        const int cell = span.cell & (kCells - 1);
        uint32_t* row = target.pixels.data() + size_t(y + span.row - top[cell]) * size_t(m_pageSize) +
                        size_t(u[cell] + span.x1 - left[cell]);
        const uint32_t texel = TexelOfLevel(span.level);
        for (int column = 0; column < span.x2 - span.x1; ++column) {
            overlaps = overlaps || row[column] != 0;
            row[column] = texel;
        }
    }
    target.dirtyTop = std::min(target.dirtyTop, y);
    target.dirtyBottom = std::max(target.dirtyBottom, y + height);
    if (overlaps) {
        // The rectangle stays taken: it is given back with its page.
        return keepPageless();
    }
    target.shapes.push_back(key);
    target.lastUse = ++m_clock;
    TGlyph& kept = m_index[key];
    kept = std::move(glyph);
    return &kept;
}

bool TGlyphPages::PlaceOnPage(TPage& page, int size, int width, int height, int* x, int* y)
{
    if (page.shelfX + width > size) {
        page.shelfTop += page.shelfHeight;
        page.shelfHeight = 0;
        page.shelfX = 0;
    }
    const int shelfHeight = std::max(page.shelfHeight, height);
    if (page.shelfX + width > size || page.shelfTop + shelfHeight > size)
        return false;
    *x = page.shelfX;
    *y = page.shelfTop;
    page.shelfX += width;
    page.shelfHeight = shelfHeight;
    return true;
}

bool TGlyphPages::Place(int width, int height, int* page, int* x, int* y, void (*beforeEvict)(void*),
                        void* context)
{
    // Only the newest page has room: the ones before it filled up.
    if (!m_pages.empty() && PlaceOnPage(m_pages.back(), m_pageSize, width, height, x, y)) {
        *page = int(m_pages.size()) - 1;
        return true;
    }
    if (int(m_pages.size()) < m_pageLimit) {
        TPage fresh;
        fresh.pixels.assign(size_t(m_pageSize) * size_t(m_pageSize), 0);
        fresh.dirtyTop = 0;
        fresh.dirtyBottom = m_pageSize;
        m_pages.push_back(std::move(fresh));
        *page = int(m_pages.size()) - 1;
        return PlaceOnPage(m_pages.back(), m_pageSize, width, height, x, y);
    }
    size_t oldest = 0;
    for (size_t i = 1; i < m_pages.size(); ++i) {
        if (m_pages[i].lastUse < m_pages[oldest].lastUse)
            oldest = i;
    }
    if (beforeEvict)
        beforeEvict(context);
    EmptyPage(int(oldest));
    // The emptied page becomes the newest, the one with room.
    std::rotate(m_pages.begin() + std::ptrdiff_t(oldest), m_pages.begin() + std::ptrdiff_t(oldest) + 1,
                m_pages.end());
    for (auto& entry : m_index) {
        if (entry.second.page > int(oldest))
            --entry.second.page;
    }
    *page = int(m_pages.size()) - 1;
    return PlaceOnPage(m_pages.back(), m_pageSize, width, height, x, y);
}

void TGlyphPages::EmptyPage(int index)
{
    TPage& page = m_pages[size_t(index)];
    for (const TSpanKey& key : page.shapes)
        m_index.erase(key);
    page.shapes.clear();
    std::fill(page.pixels.begin(), page.pixels.end(), 0u);
    page.shelfTop = page.shelfHeight = page.shelfX = 0;
    page.dirtyTop = 0;
    page.dirtyBottom = m_pageSize;
    page.emptied = true;
    ++m_evictions;
}

std::shared_ptr<TTexture> TGlyphPages::GetTexture(int index, TPageFactory factory, bool upload)
{
    if (index < 0 || index >= int(m_pages.size()))
        return nullptr;
    TPage& page = m_pages[size_t(index)];
    if (!page.texture) {
        if (!factory)
            return nullptr;
        page.texture = factory(m_pageSize, m_pageSize);
        if (!page.texture)
            return nullptr;
        page.dirtyTop = 0;
        page.dirtyBottom = m_pageSize;
        page.emptied = false;
    }
    if (!upload || page.dirtyBottom <= page.dirtyTop)
        return page.texture;
    // Shapes only ever go to rectangles no draw has used, and the texels
    // around them keep their values, so the draws made so far need not go
    // out first; an emptied page changed texels that draws used.
    if (!page.emptied &&
        page.texture->AddRows(page.dirtyTop, page.dirtyBottom, page.pixels.data(), m_pageSize)) {
        page.dirtyTop = m_pageSize;
        page.dirtyBottom = 0;
        return page.texture;
    }
    void* bits = nullptr;
    int pitch = 0;
    // Write-only: the lock hands out blank pixels, so every row goes.
    if (page.texture->Lock(&bits, &pitch, 2)) {
        if (bits && pitch >= m_pageSize) {
            auto* out = static_cast<uint32_t*>(bits);
            for (int row = 0; row < m_pageSize; ++row)
                std::memcpy(out + size_t(row) * size_t(pitch), page.pixels.data() + size_t(row) * m_pageSize,
                            size_t(m_pageSize) * 4);
            page.dirtyTop = m_pageSize;
            page.dirtyBottom = 0;
            page.emptied = false;
        }
        page.texture->Unlock();
    }
    return page.texture;
}

const uint32_t* TGlyphPages::GetPixels(int page) const
{
    return page >= 0 && page < int(m_pages.size()) ? m_pages[size_t(page)].pixels.data() : nullptr;
}

void TGlyphPages::Clear()
{
    m_pages.clear();
    m_index.clear();
    m_pageless.clear();
}

void TGlyphPages::DropTextures()
{
    for (TPage& page : m_pages) {
        page.texture.reset();
        page.dirtyTop = 0;
        page.dirtyBottom = m_pageSize;
    }
}

} // namespace QL50
