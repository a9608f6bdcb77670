#pragma once

#include "core/text/span_cache.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace QL50 {

class TTexture;

// Rasterised shapes kept as coverage in texture pages, so that a glyph drawn
// again is one textured quad instead of a quad per span. A shape's spans
// are baked per colour cell: each cell it uses gets a rectangle of the page
// whose texels are white with the cell's coverage as alpha, and is drawn
// with the cell's colour as the vertex colour. The texel alpha for a level
// is what the rasteriser's ramp gives a fully opaque colour, so opaque text
// comes out exactly as the spans would draw it.
//
// Pages are packed in shelves and never compacted: when every page is full
// and the cap is reached, the page used longest ago is emptied whole, with
// every shape on it. Pixels live in memory and go to the page's texture
// when it is next drawn, so a page can always be given a new texture (after
// a device reset, say) from what it holds.
class TGlyphPages
{
public:
    static constexpr int kPageSize = 512;
    static constexpr int kDefaultPageLimit = 4;

    // One cell's rectangle of a shape: it lies at (column, row) from the
    // shape's pixel position, and at (u, v) on its page.
    struct TPiece
    {
        int16_t column = 0;
        int16_t row = 0;
        uint16_t u = 0;
        uint16_t v = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t cell = 0;
    };
    struct TGlyph
    {
        // -1 for a shape that only its spans can draw.
        int page = -1;
        // In cell order, the order the spans draw in.
        std::vector<TPiece> pieces;
    };

    // Where a page's texture comes from: a dynamic texture with alpha of that
    // size, or empty when none can be made.
    using TPageFactory = std::shared_ptr<TTexture> (*)(int width, int height);

    explicit TGlyphPages(int pageLimit = kDefaultPageLimit, int pageSize = kPageSize);
    ~TGlyphPages();

    TGlyphPages(const TGlyphPages&) = delete;
    TGlyphPages& operator=(const TGlyphPages&) = delete;

    // The shape's place on a page, which now counts as used; null when
    // absent.
    const TGlyph* Find(const TSpanKey& key);
    // Bakes a shape that Find did not know from its spans. A shape that
    // cannot be kept (too large for a page, or with overlapping spans of one
    // cell, which only spans draw right) is remembered on no page. Emptying
    // a page calls beforeEvict first, so that draws that still read it go
    // out.
    const TGlyph* Add(const TSpanKey& key, const std::vector<TSpanRecord>& spans, void (*beforeEvict)(void*),
                      void* context);

    // The page's texture, made on first need by the factory; empty when the
    // factory gives none. With upload, every pixel baked so far is in it.
    std::shared_ptr<TTexture> GetTexture(int page, TPageFactory factory, bool upload);

    // Forgets every shape and page (the device was reset: textures are made
    // anew and filled from the span cache on the next draws).
    void Clear();
    // Textures only: the pages keep their shapes and fill new textures from
    // their pixels.
    void DropTextures();

    // A page's pixels in memory, rows of GetPageSize() texels; null for no
    // such page.
    const uint32_t* GetPixels(int page) const;

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetPageLimit() const { return m_pageLimit; }
    int GetPageSize() const { return m_pageSize; }
    size_t GetShapeCount() const { return m_index.size(); }
    uint64_t GetEvictionCount() const { return m_evictions; }

private:
    struct TPage
    {
        std::vector<uint32_t> pixels;
        std::shared_ptr<TTexture> texture;
        // Rows of pixels changed since the texture was last written.
        int dirtyTop = 0;
        int dirtyBottom = 0;
        // The page was emptied since: texels that draws used have changed.
        bool emptied = false;
        // Shelves: the current one starts at shelfTop and is shelfHeight tall;
        // shelfX is where the next rectangle of it goes.
        int shelfTop = 0;
        int shelfHeight = 0;
        int shelfX = 0;
        uint64_t lastUse = 0;
        std::vector<TSpanKey> shapes;
    };

    // A free rectangle of w x h on some page, emptying one when needed.
    bool Place(int width, int height, int* page, int* x, int* y, void (*beforeEvict)(void*), void* context);
    static bool PlaceOnPage(TPage& page, int size, int width, int height, int* x, int* y);
    void EmptyPage(int page);

    int m_pageLimit;
    int m_pageSize;
    std::vector<TPage> m_pages;
    std::unordered_map<TSpanKey, TGlyph, TSpanKeyHash> m_index;
    // The shapes kept on no page, forgotten together when they grow many.
    std::vector<TSpanKey> m_pageless;
    uint64_t m_clock = 0;
    uint64_t m_evictions = 0;
};

} // namespace QL50
