// Calibration of the rasteriser's line offsets against the running device:
// test spans are drawn with every candidate offset into an off-screen
// texture, which is read back to keep the candidate whose pixels came out
// exactly right.

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/text/vn_mini_vec_draw.h"

#include <algorithm>

namespace QL50 {

namespace {

TCalibrationTargetFactory g_targetFactory = nullptr;

// All combinations of 4 left, 4 right and 8 vertical offsets. Each candidate takes four columns of
// the target, so 512 of its 800 are used.
constexpr int kCandidates = 128;
constexpr int kTargetWidth = 800;
constexpr int kTargetHeight = 512;
// More blank candidates than this suggest a device that drops large line
// batches: calibration tries once more with small ones.
constexpr int kTooManyBlank = 75;

// Unpacks k as two bits for x1, two for x2 and three for y. For example, k = 45 gives 1, 1, 5,
// which SetLineOffsets turns into -0.75, -0.75 and 1.25.
void SetCandidate(TVnMiniVecDraw& drawer, int k)
{
    drawer.SetLineOffsets(k >> 5, (k >> 3) & 3, k & 7);
}

} // namespace

void SetCalibrationTargetFactory(TCalibrationTargetFactory factory)
{
    g_targetFactory = factory;
}

void TVnMiniVecDraw::SetLineOffsets(int a, int b, int c)
{
    m_lineOffsetX1 = static_cast<float>(a) * 0.25f - 1.0f;
    m_lineOffsetX2 = static_cast<float>(b) * 0.25f - 1.0f;
    m_lineOffsetY = static_cast<float>(c) * 0.25f;
}

// Coordinates are in quarter pixels, x2 inclusive. The span is split into a partly covered first
// pixel, a full middle run and a partly covered last pixel. For example, x1 = 5 and x2 = 14 draw
// pixel 1 at level 2, pixel 2 at level 3 and pixel 3 at level 2.
void TVnMiniVecDraw::DrawTestSpan(int x1, int x2, int y)
{
    if (!m_calibrating) {
        return;
    }
    // A span adds up to three lines of two vertices each, so room for six is made before the first
    // one.
    if (m_vertexCapacity - 2 * static_cast<int>(m_batch.size()) < 6) {
        Flush();
    }
    const uint32_t* direct = m_directColours[m_currentSlot];
    const int row = y >> 2;
    auto line = [&](int first, int last, int number) {
        AddSpanToBatch(first, last + 1, row, direct[std::clamp(number, 0, 3)]);
    };
    const int p1 = x1 >> 2;
    const int p2 = x2 >> 2;
    if (p1 == p2) {
        line(p1, p1, (x2 & 3) - (x1 & 3));
        return;
    }
    line(p1, p1, 3 - (x1 & 3));
    if (p2 - p1 > 1) {
        line(p1 + 1, p2 - 1, 3);
    }
    line(p2, p2, x2 & 3);
}

// Reads the locked target with the alpha masked off, so opaque black counts as unlit. Outside the
// target, or with no pixels locked, the result is 0 as well.
uint32_t TVnMiniVecDraw::GetPixel(int x, int y) const
{
    if (!m_pixels || x < 0 || y < 0 || x >= m_targetWidth || y >= m_targetHeight) {
        return 0;
    }
    return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_targetPitch) + static_cast<size_t>(x)] &
           0x00FFFFFFu;
}

void TVnMiniVecDraw::Calibrate()
{
    // Calibration follows every device reset, which may have taken the
    // pages' textures: they are baked again, from the span cache.
    Flush();
    m_glyphPage = -1;
    m_pages.Clear();
    m_calibrating = true;
    std::shared_ptr<TTexture> texture =
        g_targetFactory ? g_targetFactory(kTargetWidth, kTargetHeight) : nullptr;
    // Without a target the line offsets stay as they were, though the glyph pages have already
    // been emptied.
    if (!texture) {
        m_calibrating = false;
        return;
    }
    const bool debug = GetSettingBool(str("debugtextcalibration"));
    TRenderer* renderer = TRenderer::GetInstance();
    int blank = 0;
    int best = -1;
    uint32_t bestScore = 0;

    if (renderer->BeginRenderTarget(texture)) {
        const TRect band(0, 0, kTargetWidth, 4);
        const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
        renderer->FillRect(&band, &black);
        const bool in2d = renderer->Begin2d();
        SetColour(0, TColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f);
        m_currentSlot = 0;
        m_currentCell = CellOfSlot(0);
        BeginShapes(0.0f, 0.0f, nullptr);
        for (int k = 0; k < kCandidates; ++k) {
            // The vertices keep the offsets they were made with.
            SetCandidate(*this, k);
            // The two spans light one pixel each, (1 + 4k, 1) and (2 + 4k, 2). For k = 3 these are
            // (13, 1) and (14, 2). The diagonal step lets the probes around them reveal a shift or
            // a wrong length on either axis.
            DrawTestSpan(4 + 16 * k, 7 + 16 * k, 4);
            DrawTestSpan(8 + 16 * k, 11 + 16 * k, 8);
        }
        Finish();
        if (in2d) {
            renderer->End2d();
        }
        renderer->EndRenderTarget();
        if (debug) {
            LogLine(str("TEXT CALIBRATION pass 1"));
        }

        if (LockTarget(texture, 1)) {
            for (int k = 0; k < kCandidates; ++k) {
                // Nothing is drawn here: the offsets are set again so that the log lines can print
                // them. This leaves the last candidate in place, which is why the code after the
                // loop has to set the offsets whether or not a winner was found.
                SetCandidate(*this, k);
                const int x = 1 + 4 * k;
                const uint32_t p[8] = {GetPixel(x - 1, 1), GetPixel(x, 1),    GetPixel(x + 1, 1),
                                       GetPixel(x, 0),     GetPixel(x, 2),    GetPixel(x + 1, 2),
                                       GetPixel(x + 2, 2), GetPixel(x + 1, 3)};
                if (debug) {
                    LogLine(
                        Format("TEXT CALIBRATION PIXELS x1: %f x2: %f y: %f: %08x %08x %08x %08x %08x %08x "
                               "%08x %08x",
                               m_lineOffsetX1, m_lineOffsetX2, m_lineOffsetY, p[0], p[1], p[2], p[3], p[4],
                               p[5], p[6], p[7]));
                }
                if (std::all_of(std::begin(p), std::end(p), [](uint32_t v) { return v == 0; })) {
                    ++blank;
                }
                // Exactly the two test pixels lit: probes 2 and 6.
                if (p[1] && p[5] && !p[0] && !p[2] && !p[3] && !p[4] && !p[6] && !p[7]) {
                    if (debug) {
                        LogLine(Format("TEXT CALIBRATION SUCCESS: %f %f %f", m_lineOffsetX1, m_lineOffsetX2,
                                       m_lineOffsetY));
                    }
                    // Sums the packed colours of both lit pixels, so brighter results rank higher;
                    // two white ones give 0x1FFFFFE, well within 32 bits. On a tie the lowest k
                    // stays.
                    const uint32_t score = p[1] + p[5];
                    if (score > bestScore) {
                        bestScore = score;
                        best = k;
                    }
                }
            }
            UnlockTarget();
        }
    }

    if (best >= 0) {
        SetCandidate(*this, best);
    } else {
        // The fallback when no candidate passed or the target could not be drawn or locked: -0.75,
        // -0.75 and 0.25. In the latter cases blank is still 0, so no second try follows.
        SetLineOffsets(1, 1, 1);
        // The capacity test ends the recursion: the second run already has the reduced capacity
        // and cannot start a third.
        if (blank > kTooManyBlank && m_vertexCapacity != kReducedVertexCapacity) {
            m_calibrating = false;
            m_vertexCapacity = kReducedVertexCapacity;
            // Lets go of this run's reference to the target before the nested run asks the factory
            // for another.
            texture.reset();
            Calibrate();
            return;
        }
    }

    if (TWindowManager* manager = GetWindowManager()) {
        if (TWindow* screen = manager->GetRoot()) {
            const TColor clear(0.0f, 0.0f, 0.0f, 0.0f);
            renderer->FillRect(&screen->GetRect(), &clear);
        }
    }
}

} // namespace QL50
