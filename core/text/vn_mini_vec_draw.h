#pragma once

#include "core/platform/color.h"
#include "core/renderer/vertex_array.h"
#include "core/text/glyph_pages.h"
#include "core/text/span_cache.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {

class TTexture;
class TVectorFont;

// The shape rasteriser behind all text: draws the command streams of vector
// fonts (and small boxes built on the spot) anti-aliased, in software, at
// four samples per pixel each way, and hands every run of equally covered
// pixels of a row to the renderer as one span. The spans of a rasterised
// shape are kept in a span cache, so a glyph drawn again at the same phase,
// scale, strokes, slant and rotation is only replayed. Drawing to the
// screen, shapes are also baked into glyph pages (once a page factory is
// installed) and drawn as one textured quad per colour cell, in batches of
// one page: a paragraph is then a draw or two instead of thousands of
// one-row quads.
//
// Instead of the screen it can draw into a texture, which it locks and
// blends into in software (plain, copying, or merging alpha).
//
// Coordinates: shapes are in font units; scaleX and scaleY turn them into
// quarter pixels; DrawShape positions are quarter pixels from the pixel
// origin given to BeginShapes.
class TVnMiniVecDraw
{
public:
    static constexpr int kColourSlots = 256;
    static constexpr int kCells = 4;
    static constexpr int kRampSize = 32;
    // Spans further than this many pixels left or right of a shape's origin
    // are clipped.
    static constexpr int kReach = 1600;
    static constexpr int kDefaultVertexCapacity = 256;
    static constexpr int kReducedVertexCapacity = 64;

    // Creates and calibrates the rasteriser on first use.
    static TVnMiniVecDraw* GetInstance();
    // Null when none exists.
    static TVnMiniVecDraw* FindInstance();
    static void DestroyInstance();

    // An uncalibrated rasteriser; the program uses GetInstance.
    explicit TVnMiniVecDraw(size_t spanCacheBytes = TSpanCache::kDefaultByteLimit);
    virtual ~TVnMiniVecDraw();

    TVnMiniVecDraw(const TVnMiniVecDraw&) = delete;
    TVnMiniVecDraw& operator=(const TVnMiniVecDraw&) = delete;

    // Slots 255 and 254 colour the two strokes, slot 1 a glyph's fill, the
    // others a shape's own colours. alpha multiplies the colour's alpha.
    void SetColour(int slot, const TColor& colour, float alpha);
    // Sets the origin (pixels) of the shapes that follow. A target that
    // differs from the current one finishes that one and is locked for
    // drawing into; without a target the shapes go to the renderer.
    bool BeginShapes(float x, float y, const std::shared_ptr<TTexture>& target);
    // Draws the stream at (x, y) quarter pixels from the origin; id names
    // the stream's content for the span cache.
    void DrawShape(const uint8_t* stream, TShapeId id, int x, int y);
    // Sends (or blends into the target) the batched spans and glyph quads.
    void Flush();
    // Flush, and lets go of a locked target.
    void Finish();

    // Finds the line offsets that make the device draw a span's pixels
    // exactly, by drawing test spans into an off-screen texture.
    void Calibrate();
    // Calibration only: a span drawn straight into the batch with the slot's
    // direct colours.
    void DrawTestSpan(int x1, int x2, int y);
    // The locked texture's pixel without its alpha; 0 outside it or without
    // a lock.
    uint32_t GetPixel(int x, int y) const;
    void SetLineOffsets(int a, int b, int c);

    float GetLineOffsetX1() const { return m_lineOffsetX1; }
    float GetLineOffsetX2() const { return m_lineOffsetX2; }
    float GetLineOffsetY() const { return m_lineOffsetY; }
    int GetVertexCapacity() const { return m_vertexCapacity; }
    bool IsCalibrating() const { return m_calibrating; }
    TSpanCache& GetSpanCache() { return m_spanCache; }
    TGlyphPages& GetGlyphPages() { return m_pages; }
    // How many shapes were rasterised rather than replayed.
    uint64_t GetRasterisedCount() const { return m_rasterised; }

    // The state of the next DrawShape.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
    // Pixels; 0 for none. Stroke 0 draws with slot 255, stroke 1 with 254.
    float strokeWidth[2] = {0.0f, 0.0f};
    uint8_t italic = 0;
    // Drawing into a target: replace the pixels, or merge alpha.
    uint8_t copyPixels = 0;
    uint8_t mergeAlpha = 0;
    // Lock targets write-only, which clears them.
    uint8_t clearTargetOnLock = 0;

private:
    struct TEdge
    {
        float x1, y1, x2, y2;
        int32_t nextInBucket;
        float x;
        float slope;
        // Stroke layers: 1 when the edge ran upwards. Fill layers: the slot.
        uint8_t colour;
        uint8_t layer;
    };
    struct TCell
    {
        uint32_t ramp[kRampSize];
    };
    // One batched span: pixels [c1, c2) of a row.
    struct TBatchSpan
    {
        int32_t c1, c2, row;
        uint32_t colour;
    };

    static int CellOfSlot(int slot);

    bool LockTarget(const std::shared_ptr<TTexture>& texture, int mode);
    void UnlockTarget();

    void Rasterise(const uint8_t* stream, int x, int y);
    void PrepareEdgeTable();
    void AddSegment(float x1, float y1, float x2, float y2, uint8_t firstFill, uint8_t secondFill, int layer);
    void AddEdge(float x1, float y1, float x2, float y2, uint8_t colour, int layer);
    void AddStroke(float x1, float y1, float x2, float y2, int slot);
    void ScanConvert(int x, int y);
    void AddSpan(int x1, int x2);
    void EmitRow();
    void ReplaySpans(const std::vector<TSpanRecord>& spans, int x, int y);
    void AddSpanToBatch(int column1, int column2, int row, uint32_t colour);
    void DrawBatch();
    // Whether the shapes that follow may be drawn from glyph pages: to the
    // screen, with a blend that scales the colour by alpha, where a texel's
    // coverage times the colour's alpha is what the span would blend.
    bool CanUseGlyphPages() const;
    // Draws the shape from its glyph page; false when it has none.
    bool DrawFromGlyphPages(const TSpanKey& key, const uint8_t* stream, int x, int y);
    void AddGlyphToBatch(const TGlyphPages::TGlyph& glyph, int x, int y);
    void DrawGlyphBatch();
    static void FlushBeforeEviction(void* drawer);
    void CompositeToTarget();

    // Output batch. Its capacity is counted in vertices, two per span;
    // calibration lowers it for devices that drop large batches.
    int m_vertexCapacity = kDefaultVertexCapacity;
    std::vector<TBatchSpan> m_batch;
    std::vector<TScreenVertex> m_quads;

    // Where the device puts the ends and the row of a span drawn as a line.
    // Spans are drawn as quads over their exact pixels, so these only record
    // what calibration found.
    float m_lineOffsetX1 = 0.25f;
    float m_lineOffsetX2 = 0.25f;
    float m_lineOffsetY = 0.25f;

    uint32_t m_directColours[kColourSlots][4] = {};
    TCell m_cells[kCells] = {};
    int m_currentSlot = 0;
    int m_currentCell = 2;

    // Origin in pixels, its quarter-pixel phase and the shape's pixel
    // position.
    int m_originX = 0;
    int m_originY = 0;
    int m_phaseX = 0;
    int m_phaseY = 0;
    int m_shapeX = 0;
    int m_shapeY = 0;

    // Edges and the table of subrow buckets, with the origin row in its
    // middle; shapes reaching beyond the table are cut at its edges.
    std::vector<TEdge> m_edges;
    std::vector<int32_t> m_buckets;
    // The edges crossing the current subrow, in x order.
    std::vector<int32_t> m_active;
    int m_tableRows = 0;
    int m_originRow = 0;
    int m_lowestRow = 0;
    int m_highestRow = 0;

    // Coverage differences per cell over the columns around the shape.
    std::vector<uint8_t> m_coverage[kCells];
    bool m_dirty[kCells] = {};
    int m_lowestColumn = 0;
    int m_highestColumn = 0;
    int m_pixelRow = 0;

    TSpanCache m_spanCache;
    // The spans of the shape being rasterised, for the cache.
    std::vector<TSpanRecord> m_recorded;
    // Rasterising only for the caches: nothing goes to the batch.
    bool m_emitSpans = true;

    TGlyphPages m_pages;
    // Glyph quads waiting to be drawn, all from one page, four vertices and
    // six indices each.
    std::vector<TScreenVertex> m_glyphVertices;
    std::vector<uint16_t> m_glyphIndices;
    int m_glyphPage = -1;
    uint64_t m_rasterised = 0;

    std::shared_ptr<TTexture> m_target;
    uint32_t* m_pixels = nullptr;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_targetPitch = 0;
    // The texture that m_pixels belongs to (the target, or the calibration
    // texture while it is read).
    TTexture* m_locked = nullptr;

    bool m_calibrating = false;
};

// The span cache's name for glyph g of a font.
TShapeId GlyphShapeId(const TVectorFont& font, int glyph);
// The span cache's name for a box made by BuildBoxStream.
TShapeId BoxShapeId(int width, int top, int bottom);
// A filled box from x 0 to width and y from top to bottom (font units):
// fill 1, a closed rectangle, end.
std::vector<uint8_t> BuildBoxStream(int width, int top, int bottom);

// Where calibration gets its off-screen texture: a render target of that
// size with alpha, or empty when none can be made. Until one is installed
// calibration finds nothing to draw into and keeps its offsets.
using TCalibrationTargetFactory = std::shared_ptr<TTexture> (*)(int width, int height);
void SetCalibrationTargetFactory(TCalibrationTargetFactory factory);

// Where glyph pages get their textures: a dynamic texture with alpha of that
// size. Until one is installed every shape is drawn as spans.
void SetGlyphPageFactory(TGlyphPages::TPageFactory factory);
TGlyphPages::TPageFactory GetGlyphPageFactory();

// Fills the platform's text slots: the rasteriser is made with the first
// display mode, calibrated after every device reset, and released, with the
// font cache, at the platform's exit. Calibration then draws into render
// targets made by TTexture::Create.
void InstallTextServices();

} // namespace QL50
