/*
 * Checks the 2D particle renderer by drawing small collections through the test renderer and
 * examining what the fake device received. Fill makes records live, DrawFrame runs one complete
 * frame, and Quads turns the recorded device draws back into four-corner quads in drawing order,
 * whether or not they were indexed. The tests then compare positions, colours, blend mode,
 * batching, frame selection and the size of the shared pool with values worked out by hand.
 * Renderers are locals of each test, so the shared pool is released when a test ends.
 */
#include "core/text/2d_particle_renderer.h"

#include "core/platform/settings.h"
#include "core/renderer/effect_2d.h"
#include "core/renderer/renderer_test_support.h"
#include "core/text/lua_particle_system.h"
#include "core/text/particle_collection.h"
#include "core/text/particle_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace QL50;

namespace {

// One particle record as the 2D renderer reads it.
struct Particle
{
    TVec2 position;
    TVec2 up = TVec2(0.0f, -1.0f);
    float scale = 1.0f;
    TColor colour = TColor(1.0f, 1.0f, 1.0f, 1.0f);
    float frame = 0.0f;
};

// A quad as the device received it, corners in the renderer's order.
struct Quad
{
    T2dVertex corners[4];
    // Two quads with the same number went to the device together, which the frame tests use to see
    // where a batch was split.
    int draw; // which device draw it came in
};

class T2dParticleRendererTest : public RendererTest
{
protected:
    void TearDown() override
    {
        // Renderers read this setting when constructed, so it is put back for the tests that
        // follow and expect indexed drawing.
        SetSetting(str("brokenindexedverts"), str("0"));
        RendererTest::TearDown();
    }

    // Makes the particles live in order, the last one the newest.
    void Fill(TParticleCollection& particles, const std::vector<Particle>& values, int capacity = -1)
    {
        // Without an explicit capacity the collection is exactly full. A larger one leaves free
        // records, which matters because the renderer sizes its pool by capacity. A failed
        // assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(particles.Reserve(capacity < 0 ? int(values.size()) : capacity, 10));
        for (const Particle& p : values) {
            float* record = particles.TakeFree();
            ASSERT_NE(record, nullptr);
            // The layout must follow the renderer's record: position, up, scale, colour, frame.
            const float floats[10] = {p.position.x, p.position.y, p.up.x,     p.up.y,     p.scale,
                                      p.colour.r,   p.colour.g,   p.colour.b, p.colour.a, p.frame};
            std::copy(floats, floats + 10, record);
            particles.AddLive(record);
        }
    }

    // Draws within a frame and 2D drawing, so that what was batched reaches
    // the device.
    void DrawFrame(TParticleRenderer& renderer, const TVec3& origin, float opacity,
                   const TParticleCollection& particles)
    {
        ASSERT_TRUE(m_renderer->BeginDraw());
        ASSERT_TRUE(m_renderer->Begin2d());
        renderer.Draw(origin, opacity, particles);
        m_renderer->End2d();
        m_renderer->EndDraw();
    }

    // The quads of every device draw, in the order they were drawn.
    std::vector<Quad> Quads() const
    {
        // Each run of six entries is one quad. Non-indexed draws get the order 0, 1, 2 and so on,
        // so the same picking works for both kinds.
        std::vector<Quad> quads;
        for (size_t d = 0; d < m_device->draws.size(); ++d) {
            const FakeDevice::Draw& draw = m_device->draws[d];
            EXPECT_EQ(draw.primitive, int(kTriangleList));
            std::vector<int> order;
            if (draw.indexed) {
                order.assign(draw.indices.begin(), draw.indices.end());
            } else {
                for (int i = 0; i < draw.count; ++i) {
                    order.push_back(i);
                }
            }
            for (size_t t = 0; t + 6 <= order.size(); t += 6) {
                // The two triangles of a quad: corners 0, 1, 2 and 1, 3, 2.
                Quad quad;
                quad.draw = int(d);
                // Entries 0, 1, 2 and 4 of the six are the first appearances of corners 0, 1, 2
                // and 3.
                const int picks[4] = {order[t], order[t + 1], order[t + 2], order[t + 4]};
                for (int k = 0; k < 4; ++k) {
                    EXPECT_LT(picks[k], draw.count);
                    quad.corners[k] = draw.Vertex2d(picks[k]);
                }
                // Entries 3 and 5 repeat corners 1 and 2. Without indices they are separate
                // vertices, so this proves that both copies were written alike.
                EXPECT_EQ(std::memcmp(&draw.Vertex2d(order[t + 3]), &quad.corners[1], sizeof(T2dVertex)), 0);
                EXPECT_EQ(std::memcmp(&draw.Vertex2d(order[t + 5]), &quad.corners[2], sizeof(T2dVertex)), 0);
                quads.push_back(quad);
            }
        }
        return quads;
    }

    std::shared_ptr<TestTexture> Texture(int width, int height)
    {
        auto texture = std::make_shared<TestTexture>("particle.png", width, height);
        // Loaded at once, before the renderer asks for its width and height in SetTexture.
        texture->LoadNow();
        return texture;
    }
};

void ExpectCorners(const Quad& quad, const float expected[4][2], const char* label)
{
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(quad.corners[k].x, expected[k][0]) << label << " corner " << k;
        EXPECT_FLOAT_EQ(quad.corners[k].y, expected[k][1]) << label << " corner " << k;
    }
}

// The centre is (100, 50) less half a pixel, (99.5, 49.5). Half of 32 by 16 to each side gives x
// from 83.5 to 115.5 and y from 41.5 to 57.5.
TEST_F(T2dParticleRendererTest, ADefaultParticleIsTheTextureCentredHalfAPixelUpAndLeft)
{
    T2dParticleRenderer renderer;
    renderer.SetTexture(Texture(32, 16));
    TParticleCollection particles;
    Fill(particles, {Particle()});
    DrawFrame(renderer, TVec3(100, 50, 0), 1.0f, particles);

    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    const float corners[4][2] = {{83.5f, 41.5f}, {115.5f, 41.5f}, {83.5f, 57.5f}, {115.5f, 57.5f}};
    ExpectCorners(quads[0], corners, "default particle");
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(quads[0].corners[k].u, uv[k][0]);
        EXPECT_EQ(quads[0].corners[k].v, uv[k][1]);
        EXPECT_EQ(quads[0].corners[k].z, 0.0f);
        EXPECT_EQ(quads[0].corners[k].color, 0xFFFFFFFFu);
    }
    EXPECT_NE(m_device->draws[0].texture, nullptr);
}

// Uses the same 32 by 16 texture and centre (99.5, 49.5) throughout, so that only the up vector
// and the scale change the corners.
TEST_F(T2dParticleRendererTest, TheUpVectorTurnsAndScalesTheQuad)
{
    struct Case
    {
        const char* label;
        TVec2 up;
        float scale;
        float corners[4][2];
    };
    // For up (1, 0), corner 0 lies at x = 99.5 + 16 / 2 = 107.5 and y = 49.5 - 32 / 2 = 33.5.
    // Doubling the scale or the length of the up vector gives the same 64 by 32 quad, because the
    // vector is not normalised.
    const Case cases[] = {
        // A quarter turn: the width runs along (0, 1).
        {"up (1, 0)", TVec2(1, 0), 1.0f, {{107.5f, 33.5f}, {107.5f, 65.5f}, {91.5f, 33.5f}, {91.5f, 65.5f}}},
        {"scale 2", TVec2(0, -1), 2.0f, {{67.5f, 33.5f}, {131.5f, 33.5f}, {67.5f, 65.5f}, {131.5f, 65.5f}}},
        {"up (0, -2)",
         TVec2(0, -2),
         1.0f,
         {{67.5f, 33.5f}, {131.5f, 33.5f}, {67.5f, 65.5f}, {131.5f, 65.5f}}},
    };
    for (const Case& c : cases) {
        // Quads collects every recorded draw, so those of the previous case have to go first.
        m_device->draws.clear();
        T2dParticleRenderer renderer;
        renderer.SetTexture(Texture(32, 16));
        TParticleCollection particles;
        Particle p;
        p.up = c.up;
        p.scale = c.scale;
        Fill(particles, {p});
        DrawFrame(renderer, TVec3(100, 50, 0), 1.0f, particles);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 1u) << c.label;
        ExpectCorners(quads[0], c.corners, c.label);
    }
}

TEST_F(T2dParticleRendererTest, ColoursArePackedAndFadedByTheOpacity)
{
    T2dParticleRenderer renderer;
    TParticleCollection particles;
    Particle p;
    p.colour = TColor(1.0f, 0.5f, 0.25f, 1.0f);
    Fill(particles, {p});
    DrawFrame(renderer, TVec3(), 0.5f, particles);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    const TColor32 colour(quads[0].corners[0].color);
    // Only alpha is multiplied by the opacity: 255 * 0.5 = 127.5, cut to 127. Green 0.5 also
    // becomes 127 and blue 0.25 becomes 63, from 63.75, so packing truncates rather than rounds.
    EXPECT_EQ(colour.GetAlpha(), 127);
    EXPECT_EQ(colour.GetRed(), 255);
    EXPECT_EQ(colour.GetGreen(), 127);
    EXPECT_EQ(colour.GetBlue(), 63);
}

TEST_F(T2dParticleRendererTest, OlderParticlesAreDrawnOverNewerOnes)
{
    T2dParticleRenderer renderer;
    TParticleCollection particles;
    std::vector<Particle> values(3);
    for (int i = 0; i < 3; ++i) {
        values[size_t(i)].position = TVec2(float(10 * i), 0);
    }
    // Positions 0, 10 and 20 are added oldest first; the quads must come back as 20, 10, 0. The
    // capacity of 5 leaves two records unused, which must not be drawn.
    Fill(particles, values, 5);
    DrawFrame(renderer, TVec3(), 1.0f, particles);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    // Without a texture a quad is scale × 1 pixel.
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, 20 - 1.0f);
    EXPECT_FLOAT_EQ(quads[1].corners[0].x, 10 - 1.0f);
    EXPECT_FLOAT_EQ(quads[2].corners[0].x, 0 - 1.0f);
    // The quad is one pixel wide around -0.5, so its right edge falls on 0.
    EXPECT_FLOAT_EQ(quads[2].corners[3].x, 0.0f);
}

TEST_F(T2dParticleRendererTest, TheBlendModeHoldsForTheDrawOnly)
{
    T2dParticleRenderer renderer;
    // Option names are matched exactly, so this spelling is ignored and the mode stays 0.
    renderer.SetOption(str("BlendMode"), TVec4(3, 0, 0, 0));
    EXPECT_EQ(renderer.GetBlendMode(), 0);
    renderer.SetOption(str("blendmode"), TVec4(2.9f, 0, 0, 0));
    EXPECT_EQ(renderer.GetBlendMode(), 2);

    TParticleCollection particles;
    Fill(particles, {Particle()});
    DrawFrame(renderer, TVec3(), 1.0f, particles);
    ASSERT_EQ(m_device->draws.size(), 1u);
    EXPECT_EQ(m_device->draws[0].blendMode, 2);
    // The device draw used mode 2, yet the shared default effect is back at 0 afterwards.
    EXPECT_EQ(m_renderer->GetDefault2dEffect()->GetBlendMode(), 0);
    EXPECT_EQ(m_renderer->GetDefault2dEffect()->GetAlphaTest(), 1);
}

// The size starts at 1 by 1, and clearing the texture does not bring it back to that.
TEST_F(T2dParticleRendererTest, AnEmptyTextureKeepsTheLastKnownSize)
{
    T2dParticleRenderer renderer;
    EXPECT_EQ(renderer.GetTextureSize(), TVec2(1, 1));
    renderer.SetTexture(Texture(32, 16));
    renderer.SetTexture(nullptr);
    EXPECT_EQ(renderer.GetTextureSize(), TVec2(32, 16));
}

TEST_F(T2dParticleRendererTest, TheSharedPoolGrowsToTwiceTheNeed)
{
    // Holds only if no other renderer is alive, since the pool lasts as long as any instance does.
    ASSERT_EQ(T2dParticleRenderer::GetPoolCapacity(), 0);
    {
        T2dParticleRenderer renderer;
        T2dParticleRenderer other;
        // Pairs of particle capacity and expected pool size in vertices. Ten particles need 40 and
        // get 80, thirty get 240, and going back to ten keeps the 240 because the pool does not
        // shrink while in use.
        const int capacities[][2] = {{10, 80}, {30, 240}, {10, 240}};
        for (const auto& c : capacities) {
            TParticleCollection particles;
            Fill(particles, {Particle()}, c[0]);
            DrawFrame(renderer, TVec3(), 1.0f, particles);
            EXPECT_EQ(T2dParticleRenderer::GetPoolCapacity(), c[1]) << c[0];
        }
        TParticleCollection none;
        // With capacity 0, Draw returns before it touches the pool or the effect, so no frame has
        // to be open here.
        ASSERT_TRUE(none.Reserve(0, 10));
        renderer.Draw(TVec3(), 1.0f, none);
        EXPECT_EQ(T2dParticleRenderer::GetPoolCapacity(), 240);
    }
    // Both renderers have left the scope, so the last destructor has emptied the pool.
    EXPECT_EQ(T2dParticleRenderer::GetPoolCapacity(), 0);
}

TEST_F(T2dParticleRendererTest, WithoutIndexedDrawingEachParticleIsSixVertices)
{
    // Must come before the renderer is constructed, as the layout is chosen there.
    SetSetting(str("brokenindexedverts"), str("1"));
    T2dParticleRenderer renderer;
    renderer.SetTexture(Texture(32, 16));
    TParticleCollection particles;
    Particle second;
    second.position = TVec2(100, 0);
    Fill(particles, {Particle(), second}, 10);
    DrawFrame(renderer, TVec3(100, 50, 0), 1.0f, particles);

    // Capacity 10 doubled at six vertices each gives 120, though only the two live particles, 12
    // vertices, are drawn.
    EXPECT_EQ(T2dParticleRenderer::GetPoolCapacity(), 120);
    ASSERT_EQ(m_device->draws.size(), 1u);
    EXPECT_FALSE(m_device->draws[0].indexed);
    EXPECT_EQ(m_device->draws[0].count, 12);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // The second particle is 100 to the right of the first and was added later, so its quad comes
    // first.
    const float newest[4][2] = {{183.5f, 41.5f}, {215.5f, 41.5f}, {183.5f, 57.5f}, {215.5f, 57.5f}};
    const float oldest[4][2] = {{83.5f, 41.5f}, {115.5f, 41.5f}, {83.5f, 57.5f}, {115.5f, 57.5f}};
    ExpectCorners(quads[0], newest, "newest");
    ExpectCorners(quads[1], oldest, "oldest");
    EXPECT_EQ(quads[0].corners[3].u, 1.0f);
    EXPECT_EQ(quads[0].corners[3].v, 1.0f);
}

// A batch holds 65535 / 4 = 16383 quads, so 40000 particles take two full batches and one of 7234.
// The pool's start is reused for each, and the check of every position shows that no batch was
// lost, repeated or overwritten.
TEST_F(T2dParticleRendererTest, LargeSystemsAreDrawnInBatchesThatIndicesCanAddress)
{
    const int count = 40000;
    T2dParticleRenderer renderer;
    TParticleCollection particles;
    std::vector<Particle> values(count);
    for (int i = 0; i < count; ++i) {
        values[size_t(i)].position = TVec2(float(i), 0);
    }
    Fill(particles, values);
    // The origin of 0.5 cancels the half-pixel shift, so each quad is centred on its
    // whole-numbered position and corner 3 lies 0.5 beyond it.
    DrawFrame(renderer, TVec3(0.5f, 0.5f, 0), 1.0f, particles);

    EXPECT_GE(m_device->draws.size(), 3u);
    for (const FakeDevice::Draw& draw : m_device->draws) {
        EXPECT_LE(draw.count, 65535);
    }
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        // Newest first: the particle at count - 1 - i.
        ASSERT_FLOAT_EQ(quads[size_t(i)].corners[3].x, float(count - 1 - i) + 0.5f) << i;
    }
}

TEST_F(T2dParticleRendererTest, FramesAreDrawnOneRunOfEqualFramesAtATime)
{
    // Frame 1 is larger and registered 4 left and 2 up of frame 0.
    auto frames = std::make_shared<TestFrameTexture>(
        std::vector<TestFrameTexture::Frame>{{10, 10, TPoint(0, 0)}, {20, 14, TPoint(-4, -2)}});
    frames->LoadNow();
    T2dParticleRenderer renderer;
    renderer.SetTexture(frames);
    TParticleCollection particles;
    // Drawn newest first: frames 0, 0, 1, 0; then two out of range.
    std::vector<Particle> values(4);
    values[0].frame = 0.0f;
    // Truncated, not rounded, so 1.9 selects frame 1.
    values[1].frame = 1.9f;
    values[2].frame = 0.0f;
    values[3].frame = 0.0f;
    Fill(particles, values);
    // Forgets selections made before drawing, so that only those made by Draw are compared.
    frames->selected.clear();
    DrawFrame(renderer, TVec3(100, 50, 0), 1.0f, particles);

    // The two newest particles share frame 0 and one selection. The oldest needs frame 0 again
    // after frame 1, because particles are not sorted by frame: that would change which is drawn
    // on top.
    EXPECT_EQ(frames->selected, (std::vector<int>{0, 1, 0}));
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    // One device draw per run of equal frames, since the frame is a state of the texture and must
    // not change while quads for it are waiting.
    EXPECT_EQ(m_device->draws.size(), 3u);
    EXPECT_EQ(quads[0].draw, quads[1].draw);
    EXPECT_NE(quads[1].draw, quads[2].draw);
    EXPECT_NE(quads[2].draw, quads[3].draw);

    const float frame0[4][2] = {{94.5f, 44.5f}, {104.5f, 44.5f}, {94.5f, 54.5f}, {104.5f, 54.5f}};
    // Top-left at frame 0's, moved by the offsets' difference (4, 2).
    const float frame1[4][2] = {{98.5f, 46.5f}, {118.5f, 46.5f}, {98.5f, 60.5f}, {118.5f, 60.5f}};
    ExpectCorners(quads[0], frame0, "frame 0");
    ExpectCorners(quads[2], frame1, "frame 1");
    ExpectCorners(quads[3], frame0, "frame 0 again");
    // Frame-animated quads are placed at depth 1, although the origin passed in has depth 0.
    EXPECT_EQ(quads[0].corners[0].z, 1.0f);
    // The last particle drawn shows frame 0, so its size is the one that remains.
    EXPECT_EQ(renderer.GetTextureSize(), TVec2(10, 10));
}

// The texture has frames 0 and 1. NaN is read as 0, 7 is held at 1 and -3 at 0; newest first, that
// makes the selections 0, 1, 0.
TEST_F(T2dParticleRendererTest, FramesOutOfRangeShowTheNearestFrame)
{
    auto frames = std::make_shared<TestFrameTexture>(
        std::vector<TestFrameTexture::Frame>{{10, 10, TPoint(0, 0)}, {20, 14, TPoint(-4, -2)}});
    frames->LoadNow();
    T2dParticleRenderer renderer;
    renderer.SetTexture(frames);
    TParticleCollection particles;
    std::vector<Particle> values(3);
    values[0].frame = -3.0f;
    values[1].frame = 7.0f;
    values[2].frame = std::numeric_limits<float>::quiet_NaN();
    Fill(particles, values);
    frames->selected.clear();
    DrawFrame(renderer, TVec3(), 1.0f, particles);
    EXPECT_EQ(frames->selected, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(Quads().size(), 3u);
}

TEST_F(T2dParticleRendererTest, DrawingOutside2dIsReportedByTheRenderer)
{
    T2dParticleRenderer renderer;
    TParticleCollection particles;
    Fill(particles, {Particle()});
    // Called without BeginDraw or Begin2d: the renderer logs the misuse and nothing reaches the
    // device.
    renderer.Draw(TVec3(), 1.0f, particles);
    EXPECT_TRUE(m_log.Contains("DrawIndexedVertices called when not in Begin2d or Begin3d state"));
    EXPECT_TRUE(m_device->draws.empty());
}

// Follows the whole path from a Lua script through the particle system to the device, instead of
// filling records by hand.
TEST_F(T2dParticleRendererTest, ASystemDrawsItsParticlesAtItsOrigin)
{
    TLuaParticleSystem system;
    // Three of the four possible particles are made, at x offsets 0, 10 and 20; the cycle's end
    // value 30 is not reached.
    system.GetScript().DoLuaString(
        str("SetNumParticles(4) pPosition:Init(Vec2(fOpenCycle(0, 30, 3), 0)) pColor:Init(Color(1, 0, 0, 1)) "
            "CreateParticles(3)"));
    system.SetAlpha(0.5f);
    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    system.Draw(TVec3(200, 100, 0));
    m_renderer->End2d();
    m_renderer->EndDraw();
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    // The newest particle is at 200 + 20. The half-pixel shift and the half width of a one-pixel
    // quad cancel out at corner 3.
    EXPECT_FLOAT_EQ(quads[0].corners[3].x, 220.0f);
    EXPECT_FLOAT_EQ(quads[2].corners[3].x, 200.0f);
    // The system's alpha of 0.5 arrives as the opacity, turning 255 into 127 and leaving red
    // untouched.
    EXPECT_EQ(TColor32(quads[0].corners[0].color), TColor32(255, 0, 0, 127));
}

} // namespace
