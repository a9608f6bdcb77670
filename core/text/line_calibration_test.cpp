/*
 * Checks how TVnMiniVecDraw::Calibrate picks its line offsets, using a software device whose quads
 * land in memory where they can be read back. The fixture installs that device in the renderer and
 * MakeTarget as the source of calibration targets. Calibrate then draws its test spans through the
 * device into such a target and scores the resulting pixels. The tests vary the device's behaviour
 * through m_device and compare the chosen offsets, the vertex capacity, the number of targets
 * made, the recorded draws and the log text.
 */
#include "core/platform/settings.h"
#include "core/text/text_draw_test_support.h"
#include "core/text/vn_mini_vec_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace QL50 {
namespace {

using text_testing::TPixelTexture;
using text_testing::TPixelTextureHooks;

// A device that paints what it is given into the pixels of the render
// target: fills, and quads of pre-transformed vertices, with pixel centres
// on whole coordinates. Columns from brightFrom on come out twice as
// bright, as a device quirk the calibration must score.
class PaintingDevice : public FakeDevice
{
public:
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture) override
    {
        // The cast yields null for a texture of another kind, and both painting methods then leave
        // pixels alone.
        target = std::dynamic_pointer_cast<TPixelTexture>(texture);
        return FakeDevice::BeginRenderTarget(texture);
    }
    void EndRenderTarget() override
    {
        target.reset();
        FakeDevice::EndRenderTarget();
    }
    void FillRect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, const TColor& colour,
                  const std::shared_ptr<TTexture>& texture) override
    {
        FakeDevice::FillRect(left, top, right, bottom, colour, texture);
        if (texture || !target)
            return;
        for (uint32_t y = top; y < bottom && y < uint32_t(target->GetHeight()); ++y)
            for (uint32_t x = left; x < right && x < uint32_t(target->GetWidth()); ++x)
                target->At(int(x), int(y)) = TColor32(colour).argb;
    }
    void DrawPrimitive(int primitive, TVertexArray& vertices) override
    {
        // The base class sees the call before the filter below, so draws are recorded even when
        // paintQuads is off.
        FakeDevice::DrawPrimitive(primitive, vertices);
        if (!target || !paintQuads || vertices.GetKind() != kScreenVertex || primitive != kTriangleList)
            return;
        const auto* v = static_cast<const TScreenVertex*>(vertices.GetData());
        // Six vertices make one quad of two triangles. Its bounds are taken over all six, so their
        // order does not matter, and a trailing incomplete group is ignored.
        for (int i = 0; i + 5 < vertices.GetCount(); i += 6) {
            float minX = v[i].x, maxX = v[i].x, minY = v[i].y, maxY = v[i].y;
            for (int k = 1; k < 6; ++k) {
                minX = std::min(minX, v[i + k].x);
                maxX = std::max(maxX, v[i + k].x);
                minY = std::min(minY, v[i + k].y);
                maxY = std::max(maxY, v[i + k].y);
            }
            const TColor32 source(v[i].color);
            // Left and top edges are inclusive, right and bottom exclusive: a quad from x = 3.25
            // to 6.25 covers columns 4, 5 and 6, and so does one from 4 to 7.
            for (int y = int(std::ceil(minY)); float(y) < maxY; ++y) {
                for (int x = int(std::ceil(minX)); float(x) < maxX; ++x) {
                    if (x < 0 || y < 0 || x >= target->GetWidth() || y >= target->GetHeight())
                        continue;
                    // Doubling the alpha can exceed 255, so the destination weight and the sum are
                    // both clamped. A channel of 255 with alpha 127 over 0 gives 127, or 254 in a
                    // bright column.
                    const int a = source.GetAlpha() * (x >= brightFrom ? 2 : 1);
                    TColor32 pixel(target->At(x, y));
                    auto blend = [a](int d, int s) {
                        return uint8_t(std::min(255, (s * a + d * (255 - std::min(a, 255))) / 255));
                    };
                    target->At(x, y) = TColor32(blend(pixel.GetRed(), source.GetRed()),
                                                blend(pixel.GetGreen(), source.GetGreen()),
                                                blend(pixel.GetBlue(), source.GetBlue()), pixel.GetAlpha())
                                           .argb;
                }
            }
        }
    }

    std::shared_ptr<TPixelTexture> target;
    bool paintQuads = true;
    int brightFrom = INT_MAX;
};

// Counts calls of MakeTarget. The factory is a plain function without an object to hold state, so
// the count is global and SetUp must reset it.
int g_targetsMade = 0;

std::shared_ptr<TTexture> MakeTarget(int width, int height)
{
    ++g_targetsMade;
    // Whatever the texture held before: the calibration clears only what it
    // reads.
    auto texture = std::make_shared<TPixelTexture>(width, height, 0xFF808080);
    texture->renderTarget = true;
    return texture;
}

class LineCalibrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        g_targetsMade = 0;
        auto device = std::make_unique<PaintingDevice>();
        // The renderer takes ownership in the next statement, so the raw pointer is fetched first.
        // It is valid until TearDown destroys the renderer.
        m_device = device.get();
        m_renderer = TRenderer::CreateInstance(std::move(device));
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->SetOption("initcache", "1");
        m_renderer->SetOption("width", "1024");
        m_renderer->SetOption("height", "768");
        SetCalibrationTargetFactory(&MakeTarget);
    }
    void TearDown() override
    {
        // The factory and the settings outlive the fixture, so both are put back for the tests
        // that follow.
        SetCalibrationTargetFactory(nullptr);
        TRenderer::DestroyInstance();
        ClearSettings();
    }

    void ExpectOffsets(float x1, float x2, float y)
    {
        EXPECT_FLOAT_EQ(drawer.GetLineOffsetX1(), x1);
        EXPECT_FLOAT_EQ(drawer.GetLineOffsetX2(), x2);
        EXPECT_FLOAT_EQ(drawer.GetLineOffsetY(), y);
    }

    TPixelTextureHooks m_hooks;
    TLogCapture m_log;
    PaintingDevice* m_device = nullptr;
    TRenderer* m_renderer = nullptr;
    TVnMiniVecDraw drawer;
};

TEST_F(LineCalibrationTest, WithoutATextureTheOffsetsStay)
{
    SetCalibrationTargetFactory(nullptr);
    drawer.Calibrate();
    // These are the offsets a drawer has before any calibration, since SetUp does not touch them.
    ExpectOffsets(0.25f, 0.25f, 0.25f);
    EXPECT_FALSE(drawer.IsCalibrating());
    EXPECT_TRUE(m_device->draws.empty());
}

TEST_F(LineCalibrationTest, EqualScoresKeepTheFirstMatchingCandidate)
{
    drawer.Calibrate();
    // Every candidate lights exactly its two test pixels; the first wins.
    ExpectOffsets(-1.0f, -1.0f, 0.0f);
    EXPECT_EQ(drawer.GetVertexCapacity(), TVnMiniVecDraw::kDefaultVertexCapacity);
    EXPECT_EQ(g_targetsMade, 1);
    // The flag is still set after Calibrate has returned; it does not mark just the duration of
    // the call.
    EXPECT_TRUE(drawer.IsCalibrating());
}

TEST_F(LineCalibrationTest, TheBrightestMatchWins)
{
    // Candidate 100 is the first whose test pixels (x = 401) come out
    // brighter: offsets (3 * 0.25 - 1, 0 * 0.25 - 1, 4 * 0.25).
    m_device->brightFrom = 400;
    drawer.Calibrate();
    ExpectOffsets(-0.25f, -1.0f, 1.0f);
}

TEST_F(LineCalibrationTest, ABlankDeviceIsTriedAgainWithSmallBatches)
{
    m_device->paintQuads = false;
    drawer.Calibrate();
    // No candidate can match on a blank target, so these are the fallback offsets, distinct from
    // the 0.25 a drawer starts with.
    ExpectOffsets(-0.75f, -0.75f, 0.25f);
    EXPECT_EQ(drawer.GetVertexCapacity(), TVnMiniVecDraw::kReducedVertexCapacity);
    EXPECT_EQ(g_targetsMade, 2);
    // A later calibration does not lower it again or retry.
    drawer.Calibrate();
    // One more target than before means a single pass this time, although the device is still
    // blank.
    EXPECT_EQ(g_targetsMade, 3);
}

TEST_F(LineCalibrationTest, EveryTestSpanReachesTheDevice)
{
    drawer.Calibrate();
    size_t spans = 0;
    // Spans are summed over all draws, so the total does not depend on how the drawer batches
    // them.
    for (const FakeDevice::Draw& draw : m_device->draws) {
        if (draw.kind == kScreenVertex)
            spans += size_t(draw.count) / 6;
    }
    EXPECT_EQ(spans, 256u);
}

TEST_F(LineCalibrationTest, LogsOnlyWhenAskedTo)
{
    drawer.Calibrate();
    EXPECT_EQ(m_log.Text().find("TEXT CALIBRATION"), std::string::npos);

    // The setting is changed between two calls on the same drawer, so it has to be read at
    // calibration time and not when the drawer is built.
    SetSetting("debugtextcalibration", "1");
    drawer.Calibrate();
    const std::string log = m_log.Text();
    EXPECT_NE(log.find("TEXT CALIBRATION pass 1"), std::string::npos);
    EXPECT_NE(
        log.find(
            "TEXT CALIBRATION PIXELS x1: -1.000000 x2: -1.000000 y: 0.000000: 00000000 007f7f7f 00000000 "
            "00000000 00000000 007f7f7f 00000000 00000000"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("TEXT CALIBRATION SUCCESS: -1.000000 -1.000000 0.000000"), std::string::npos);
}

TEST_F(LineCalibrationTest, TestSpansDrawOnlyWhileCalibrating)
{
    // A drawer of its own is needed because this one must never have been calibrated.
    TVnMiniVecDraw fresh;
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    fresh.BeginShapes(0.0f, 0.0f, nullptr);
    fresh.DrawTestSpan(4, 7, 4);
    fresh.Finish();
    m_renderer->End2d();
    m_renderer->EndDraw(true);
    EXPECT_TRUE(m_device->draws.empty());
}

} // namespace
} // namespace QL50
