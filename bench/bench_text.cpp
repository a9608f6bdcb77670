// Text per frame: a 2,000-character paragraph laid out and drawn with the
// built-in vector font, on the first frame (every glyph rasterised) and in
// steady state (glyphs replayed from the span cache). The baselines do the
// same with FreeType: rendering every glyph bitmap, and blending bitmaps
// rendered beforehand into a frame. Each pair takes turns batch by batch in
// the same run (bench/interleaved.h); "ratio" is the engine's thread CPU
// time over FreeType's, the rounds' median, "wall_ratio" the same in wall
// time, and each side's characters a second are beside them.
//
// The span cache's memory is followed over 1,000 frames of slowly zooming
// text, against the same cache without a limit.
#include "core/renderer/null_render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/vertex_array.h"
#include "core/text/font_cache.h"
#include "core/text/text_graphic.h"
#include "core/text/vn_mini_vec_draw.h"

#include "bench/interleaved.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QL50;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSize = 16;
constexpr const char* kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A device that takes every call and draws nothing, so that only the
// engine's own work is measured.
class NullDevice final : public TNullRenderDevice
{
public:
    bool BeginRenderTarget(const std::shared_ptr<TTexture>&) override { return true; }
    unsigned GetMaxPrimitiveCount() const override { return 1 << 20; }
    void DrawPrimitive(int, TVertexArray& vertices) override { benchmark::DoNotOptimize(vertices.GetData()); }
    void DrawIndexedPrimitive(int, TVertexArray& vertices, const uint16_t*, unsigned) override
    {
        benchmark::DoNotOptimize(vertices.GetData());
    }
};

// 2,000 characters of prose with the odd tag, as dialogs and journals show.
std::string Paragraph()
{
    const std::string words =
        "The lantern swung over the harbour while <b>Captain Velmor</b> read the map again; every "
        "island on it was drawn by a different hand, and <i>none</i> of them agreed about the reef. ";
    std::string text;
    while (text.size() < 2000)
        text += words;
    text.resize(2000);
    return text;
}

struct Scene
{
    Scene()
    {
        TRenderer::CreateInstance(std::make_unique<NullDevice>());
        renderer = TRenderer::GetInstance();
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", "1024");
        renderer->SetOption("height", "768");
        text = Paragraph();
    }
    ~Scene()
    {
        TVnMiniVecDraw::DestroyInstance();
        GetFontCache().Clear();
        TRenderer::DestroyInstance();
    }

    // One frame: lay the paragraph out and draw it.
    void Frame(TTextGraphic& graphic)
    {
        graphic.Layout();
        renderer->BeginDraw();
        renderer->Begin2d();
        graphic.Draw(TVec2(8.0f, 8.0f), -1, 1.0f, 1.0f, nullptr);
        renderer->End2d();
        renderer->EndDraw(true);
    }

    TRenderer* renderer = nullptr;
    std::string text;
};

std::unique_ptr<TTextGraphic> MakeGraphic(const std::string& text)
{
    const TColor ink(20, 20, 20, 255);
    return TTextGraphic::Create(str(text.c_str()), kWidth - 16, kHeight - 16, 0, str(), kSize, &ink);
}

struct FreeType
{
    FreeType()
    {
        ready = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kTtf, 0, &face) == 0 &&
                FT_Set_Pixel_Sizes(face, 0, kSize) == 0;
    }
    ~FreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool ready = false;
};

// Each pair takes turns batch by batch; a batch is some frames of each side.
constexpr int kRounds = 31;
constexpr std::chrono::seconds kTimeLimit{20};

// Reports the ratios, and each side's characters a second as they were
// drawn in its median batch.
void ReportText(benchmark::State& state, const bench::Interleaved& result, int framesPerBatch,
                size_t characters)
{
    result.Report(state);
    const double perBatch = double(framesPerBatch) * double(characters);
    state.counters["engine_chars_per_s"] = perBatch / bench::Interleaved::Quantile(result.side, 0.5);
    state.counters["freetype_chars_per_s"] = perBatch / bench::Interleaved::Quantile(result.baseline, 0.5);
}

// The first frame, every glyph rasterised by a new rasteriser with an empty
// span cache, against every glyph rendered to an anti-aliased bitmap by
// FreeType. Only the frames are timed, not the new rasterisers.
constexpr int kFirstFramesPerBatch = 4;

void BM_TextFirstFrameAgainstFreeTypeRenderEveryGlyph(benchmark::State& state)
{
    FreeType ft;
    if (!ft.ready) {
        state.SkipWithError("FreeType cannot load the font");
        return;
    }
    Scene scene;
    auto graphic = MakeGraphic(scene.text);
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(
            [&](bench::BatchClock& clock) {
                for (int frame = 0; frame < kFirstFramesPerBatch; ++frame) {
                    TVnMiniVecDraw::DestroyInstance();
                    TVnMiniVecDraw::GetInstance();
                    clock.Time([&] { scene.Frame(*graphic); });
                }
            },
            [&](bench::BatchClock& clock) {
                clock.Time([&] {
                    for (int frame = 0; frame < kFirstFramesPerBatch; ++frame)
                        for (unsigned char c : scene.text) {
                            FT_Load_Char(ft.face, c, FT_LOAD_RENDER);
                            benchmark::DoNotOptimize(ft.face->glyph->bitmap.buffer);
                        }
                });
            },
            kRounds, kTimeLimit);
    ReportText(state, result, kFirstFramesPerBatch, scene.text.size());
}
BENCHMARK(BM_TextFirstFrameAgainstFreeTypeRenderEveryGlyph)->Iterations(1)->Unit(benchmark::kMillisecond);

// The steady state, glyphs replayed from the span cache, against bitmaps
// FreeType rendered beforehand, blended into a frame along the lines of the
// paragraph.
constexpr int kSteadyFramesPerBatch = 40;

void BM_TextSteadyFrameAgainstFreeTypeBlendCachedGlyphs(benchmark::State& state)
{
    FreeType ft;
    if (!ft.ready) {
        state.SkipWithError("FreeType cannot load the font");
        return;
    }
    Scene scene;
    auto graphic = MakeGraphic(scene.text);
    scene.Frame(*graphic);
    struct Bitmap
    {
        int left, top, width, rows, advance;
        std::vector<uint8_t> alpha;
    };
    std::map<unsigned char, Bitmap> cache;
    const std::string& text = scene.text;
    for (unsigned char c : text) {
        if (cache.count(c) || FT_Load_Char(ft.face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = ft.face->glyph;
        Bitmap b{g->bitmap_left,      g->bitmap_top,          int(g->bitmap.width),
                 int(g->bitmap.rows), int(g->advance.x >> 6), {}};
        for (int y = 0; y < b.rows; ++y)
            b.alpha.insert(b.alpha.end(), g->bitmap.buffer + y * g->bitmap.pitch,
                           g->bitmap.buffer + y * g->bitmap.pitch + b.width);
        cache.emplace(c, std::move(b));
    }
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    const auto blendFrame = [&] {
        int x = 8;
        int baseline = 8 + kSize;
        for (unsigned char c : text) {
            const Bitmap& b = cache[c];
            if (x + b.advance > kWidth - 8) {
                x = 8;
                baseline += kSize;
            }
            for (int y = 0; y < b.rows; ++y) {
                const int py = baseline - b.top + y;
                if (py < 0 || py >= kHeight)
                    continue;
                uint32_t* row = &frame[size_t(py) * kWidth];
                for (int i = 0; i < b.width; ++i) {
                    const int px = x + b.left + i;
                    const unsigned a = b.alpha[size_t(y) * size_t(b.width) + size_t(i)];
                    if (a == 0 || px < 0 || px >= kWidth)
                        continue;
                    const unsigned d = row[px] & 0xFF;
                    const unsigned v = (20 * a + d * (255 - a)) / 255;
                    row[px] = 0xFF000000u | v << 16 | v << 8 | v;
                }
            }
            x += b.advance;
        }
        benchmark::DoNotOptimize(frame.data());
    };
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(
            [&](bench::BatchClock& clock) {
                clock.Time([&] {
                    for (int i = 0; i < kSteadyFramesPerBatch; ++i)
                        scene.Frame(*graphic);
                });
            },
            [&](bench::BatchClock& clock) {
                clock.Time([&] {
                    for (int i = 0; i < kSteadyFramesPerBatch; ++i)
                        blendFrame();
                });
            },
            kRounds, kTimeLimit);
    ReportText(state, result, kSteadyFramesPerBatch, text.size());
}
BENCHMARK(BM_TextSteadyFrameAgainstFreeTypeBlendCachedGlyphs)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1,000 frames of the paragraph drawn a thousandth larger each frame, so
// that every frame rasterises new shapes. Argument 0 keeps the engine's
// limit on the span cache, 1 lifts it.
void SpanCacheWhileZooming(benchmark::State& state)
{
    Scene scene;
    auto graphic = MakeGraphic(scene.text);
    size_t peak = 0;
    size_t last = 0;
    for (auto _ : state) {
        TVnMiniVecDraw::DestroyInstance();
        TSpanCache& cache = TVnMiniVecDraw::GetInstance()->GetSpanCache();
        if (state.range(0) != 0)
            cache.SetByteLimit(std::numeric_limits<size_t>::max());
        peak = 0;
        for (int frame = 0; frame < 1000; ++frame) {
            scene.renderer->BeginDraw();
            scene.renderer->Begin2d();
            graphic->Draw(TVec2(8.0f, 8.0f), -1, 1.0f + 0.001f * float(frame), 1.0f, nullptr);
            scene.renderer->End2d();
            scene.renderer->EndDraw(true);
            peak = std::max(peak, cache.GetByteSize());
        }
        last = cache.GetByteSize();
    }
    state.counters["cache_kB_after_1000"] = double(last) / 1024.0;
    state.counters["cache_kB_peak"] = double(peak) / 1024.0;
    state.counters["limit_kB"] = double(TSpanCache::kDefaultByteLimit) / 1024.0;
}
BENCHMARK(SpanCacheWhileZooming)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
