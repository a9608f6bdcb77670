#include "core/text/glyph_pages.h"

#include "core/renderer/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace QL50 {
namespace {

TSpanKey Key(TShapeId shape)
{
    TSpanKey key;
    key.shape = shape;
    key.scaleX = key.scaleY = 1.0f;
    key.cosine = 1.0f;
    return key;
}

TSpanRecord Span(int x1, int x2, int row, int level, int cell = 3)
{
    TSpanRecord span;
    span.x1 = int16_t(x1);
    span.x2 = int16_t(x2);
    span.row = int16_t(row);
    span.level = uint8_t(level);
    span.cell = uint8_t(cell);
    return span;
}

// A filled square of side pixels at the shape's origin.
std::vector<TSpanRecord> Square(int side)
{
    std::vector<TSpanRecord> spans;
    for (int row = 0; row < side; ++row)
        spans.push_back(Span(0, side, row, 15));
    return spans;
}

uint32_t Texel(const TGlyphPages& pages, const TGlyphPages::TGlyph& glyph, const TGlyphPages::TPiece& piece,
               int column, int row)
{
    const uint32_t* pixels = pages.GetPixels(glyph.page);
    return pixels[size_t(piece.v + row - piece.row) * size_t(pages.GetPageSize()) +
                  size_t(piece.u + column - piece.column)];
}

TEST(GlyphPagesTest, ABakedShapeHoldsTheRampsOpaqueAlphaPerLevel)
{
    struct Case
    {
        int level;
        uint32_t alpha;
    };
    // What the rasteriser's ramp gives an opaque colour: 255 x (k + 1) / 16.
    const Case cases[] = {{0, 15}, {3, 63}, {7, 127}, {14, 239}, {15, 255}};
    TGlyphPages pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::vector<TSpanRecord> spans = {Span(-2, 3, -1, c.level), Span(1, 2, 0, 15)};
        const TGlyphPages::TGlyph* glyph = pages.Add(Key(TShapeId(100 + c.level)), spans, nullptr, nullptr);
        ASSERT_NE(glyph, nullptr);
        ASSERT_EQ(glyph->page, 0);
        ASSERT_EQ(glyph->pieces.size(), 1u);
        const TGlyphPages::TPiece& piece = glyph->pieces[0];
        EXPECT_EQ(piece.column, -2);
        EXPECT_EQ(piece.row, -1);
        EXPECT_EQ(piece.width, 5);
        EXPECT_EQ(piece.height, 2);
        for (int column = -2; column < 3; ++column)
            EXPECT_EQ(Texel(pages, *glyph, piece, column, -1), c.alpha << 24 | 0xFFFFFFu);
        // Uncovered texels stay clear; covered ones are white.
        EXPECT_EQ(Texel(pages, *glyph, piece, 0, 0), 0u);
        EXPECT_EQ(Texel(pages, *glyph, piece, 1, 0), 0xFFFFFFFFu);
    }
}

TEST(GlyphPagesTest, EachColourCellGetsItsOwnPieceInCellOrder)
{
    TGlyphPages pages;
    // A stroke (cell 0) around a fill (cell 3), listed fill first.
    const std::vector<TSpanRecord> spans = {Span(1, 3, 1, 15, 3), Span(0, 4, 0, 9, 0), Span(0, 4, 2, 9, 0)};
    const TGlyphPages::TGlyph* glyph = pages.Add(Key(7), spans, nullptr, nullptr);
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(glyph->pieces.size(), 2u);
    EXPECT_EQ(glyph->pieces[0].cell, 0);
    EXPECT_EQ(glyph->pieces[0].height, 3);
    EXPECT_EQ(glyph->pieces[1].cell, 3);
    EXPECT_EQ(glyph->pieces[1].width, 2);
    EXPECT_EQ(glyph->pieces[1].height, 1);
    // Side by side, apart.
    EXPECT_GE(glyph->pieces[1].u, glyph->pieces[0].u + glyph->pieces[0].width + 1);
    EXPECT_EQ(Texel(pages, *glyph, glyph->pieces[0], 0, 1), 0u);
    EXPECT_EQ(Texel(pages, *glyph, glyph->pieces[1], 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pages.Find(Key(7)), glyph);
}

TEST(GlyphPagesTest, ShapesOnlySpansDrawRightAreKeptOnNoPage)
{
    struct Case
    {
        const char* what;
        std::vector<TSpanRecord> spans;
    };
    const Case cases[] = {
        {"overlapping spans of one cell", {Span(0, 4, 0, 15), Span(2, 6, 0, 7)}},
        {"larger than a page", {Span(0, 40, 0, 15)}},
        {"nothing to draw", {}},
    };
    TGlyphPages pages(2, 32);
    TShapeId id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TGlyphPages::TGlyph* glyph = pages.Add(Key(id), c.spans, nullptr, nullptr);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->page, -1);
        // Remembered, so that it is not baked again on every draw.
        ASSERT_NE(pages.Find(Key(id)), nullptr);
        EXPECT_EQ(pages.Find(Key(id))->page, -1);
        ++id;
    }
}

int g_evictions = 0;

void CountEviction(void*)
{
    ++g_evictions;
}

TEST(GlyphPagesTest, AtTheCapThePageUsedLongestAgoIsEmptied)
{
    // One 12 x 12 square fills a 16 x 16 page.
    TGlyphPages pages(2, 16);
    g_evictions = 0;
    ASSERT_EQ(pages.Add(Key(1), Square(12), &CountEviction, nullptr)->page, 0);
    ASSERT_EQ(pages.Add(Key(2), Square(12), &CountEviction, nullptr)->page, 1);
    EXPECT_EQ(g_evictions, 0);
    // Shape 1 drawn again: its page is the more recent.
    ASSERT_NE(pages.Find(Key(1)), nullptr);
    const TGlyphPages::TGlyph* third = pages.Add(Key(3), Square(12), &CountEviction, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_GE(third->page, 0);
    EXPECT_EQ(g_evictions, 1);
    EXPECT_EQ(pages.GetEvictionCount(), 1u);
    EXPECT_EQ(pages.GetPageCount(), 2);
    EXPECT_EQ(pages.Find(Key(2)), nullptr);
    const TGlyphPages::TGlyph* first = pages.Find(Key(1));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->page, pages.Find(Key(3))->page);
    // The survivor's pixels moved with its page.
    EXPECT_EQ(Texel(pages, *first, first->pieces[0], 5, 5), 0xFFFFFFFFu);
    const TGlyphPages::TGlyph* newest = pages.Find(Key(3));
    EXPECT_EQ(Texel(pages, *newest, newest->pieces[0], 11, 11), 0xFFFFFFFFu);
}

TEST(GlyphPagesTest, SmallShapesShareShelves)
{
    TGlyphPages pages(1, 32);
    // 5 x 5 squares take 6 x 6 with their gap: five to a shelf, five shelves.
    for (TShapeId id = 0; id < 25; ++id) {
        const TGlyphPages::TGlyph* glyph = pages.Add(Key(id), Square(5), nullptr, nullptr);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->page, 0) << id;
    }
    EXPECT_EQ(pages.GetEvictionCount(), 0u);
    EXPECT_EQ(pages.GetShapeCount(), 25u);
    pages.Clear();
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_EQ(pages.Find(Key(3)), nullptr);
}

// A page texture that tells how it was written: rows added ahead of the
// draws, or the whole page through a lock. It takes rows while `addsRows`.
class PageTexture final : public TTexture
{
public:
    explicit PageTexture(int size) : m_size(size), m_lockBuffer(size_t(size) * size_t(size)) {}

    bool Load() override { return true; }
    int GetWidth() const override { return m_size; }
    int GetHeight() const override { return m_size; }
    str GetName() const override { return "page"; }
    bool IsSlow() const override { return false; }
    bool IsRenderTarget() const override { return false; }
    bool GetUVTransform(float*, bool*) const override { return false; }
    bool AddRows(int top, int bottom, const uint32_t*, int) override
    {
        if (!addsRows)
            return false;
        writes.emplace_back(top, bottom);
        return true;
    }
    bool Lock(void** bits, int* pitch, int) override
    {
        *bits = m_lockBuffer.data();
        *pitch = m_size;
        return true;
    }
    void Unlock() override { writes.emplace_back(-1, -1); }

    bool addsRows = true;
    // (top, bottom) of each write; (-1, -1) for a whole write through a lock.
    std::vector<std::pair<int, int>> writes;

private:
    int m_size;
    std::vector<uint32_t> m_lockBuffer;
};

std::shared_ptr<PageTexture> g_page;

std::shared_ptr<TTexture> MakePage(int width, int)
{
    g_page = std::make_shared<PageTexture>(width);
    return g_page;
}

// The rows written are the shape's, with at most its gap below.
void ExpectRowsOf(const TGlyphPages::TGlyph& glyph, std::pair<int, int> rows)
{
    const TGlyphPages::TPiece& piece = glyph.pieces[0];
    EXPECT_EQ(rows.first, piece.v);
    EXPECT_GE(rows.second, piece.v + piece.height);
    EXPECT_LE(rows.second, piece.v + piece.height + 1);
}

TEST(GlyphPagesTest, ShapesGoToTheTextureAsRowsAheadOfTheDrawsUntilThePageIsEmptied)
{
    using Writes = std::vector<std::pair<int, int>>;
    // One 12 x 12 square fills a 16 x 16 page; 5 x 5 ones share shelves.
    TGlyphPages pages(1, 16);
    ASSERT_EQ(pages.Add(Key(1), Square(5), nullptr, nullptr)->page, 0);
    ASSERT_TRUE(pages.GetTexture(0, &MakePage, true));
    // A new texture has been drawn by nothing: the whole page goes ahead.
    EXPECT_EQ(g_page->writes, (Writes{{0, 16}}));
    ASSERT_EQ(pages.GetTexture(0, &MakePage, true), g_page);
    EXPECT_EQ(g_page->writes.size(), 1u) << "nothing new, nothing written";
    // A new shape: only its rows.
    const TGlyphPages::TGlyph* second = pages.Add(Key(2), Square(5), nullptr, nullptr);
    ASSERT_EQ(second->page, 0);
    pages.GetTexture(0, &MakePage, true);
    ExpectRowsOf(*second, g_page->writes.back());
    // A texture that takes no rows is written whole.
    g_page->addsRows = false;
    pages.Add(Key(3), Square(3), nullptr, nullptr);
    pages.GetTexture(0, &MakePage, true);
    EXPECT_EQ(g_page->writes.back(), std::make_pair(-1, -1));
    // Emptied, the page's texels that draws used change: whole, through the
    // lock, even where rows could go ahead; after that rows again.
    g_page->addsRows = true;
    ASSERT_EQ(pages.Add(Key(4), Square(12), nullptr, nullptr)->page, 0);
    EXPECT_EQ(pages.GetEvictionCount(), 1u);
    const size_t before = g_page->writes.size();
    pages.GetTexture(0, &MakePage, true);
    ASSERT_EQ(g_page->writes.size(), before + 1);
    EXPECT_EQ(g_page->writes.back(), std::make_pair(-1, -1));
    const TGlyphPages::TGlyph* after = pages.Add(Key(5), Square(2), nullptr, nullptr);
    ASSERT_EQ(after->page, 0);
    pages.GetTexture(0, &MakePage, true);
    ExpectRowsOf(*after, g_page->writes.back());
    EXPECT_EQ(pages.GetEvictionCount(), 1u);
    g_page.reset();
}

} // namespace
} // namespace QL50
