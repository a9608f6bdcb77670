/*
 * Drives the draw cache over a fake device that records each draw, and checks how arrays are
 * joined, split, remapped or dropped. The fixture initialises one cache before each test; a test
 * then queues arrays, flushes where needed and inspects the recorded counts, indices and vertex
 * data. Tests that need another device limit, or a cache that was not initialised, build their own
 * pair.
 */
#include "core/renderer/draw_cache.h"

#include "core/renderer/renderer_state.h"
#include "core/renderer/renderer_test_support.h"

namespace QL50 {
namespace {

// The cache on its own over a recording device.
class DrawCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { m_cache.Initialise(); }

    // Each x is the vertex's own index, which lets a test tell which vertex landed where. The
    // fixed u and v make remapped values easy to work out by hand.
    static std::vector<T2dVertex> Vertices(int count)
    {
        std::vector<T2dVertex> vertices(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            vertices[size_t(i)].x = float(i);
            vertices[size_t(i)].u = 0.5f;
            vertices[size_t(i)].v = 0.25f;
        }
        return vertices;
    }

    void AddQuad(float x)
    {
        // These corners live only until the call returns, which is enough because the cache copies
        // them while queuing.
        T2dVertex quad[4];
        MakeQuad(quad, x);
        TVertexArray array = TVertexArray::From2dVertices(quad, 4);
        m_cache.Add(kTriangleFan, array);
    }

    TLogCapture m_log;
    FakeDevice m_device;
    // Declared after m_device because it keeps that device's address; members are destroyed in
    // reverse order, so the cache goes first.
    TDrawCache m_cache{&m_device};
};

TEST_F(DrawCacheTest, TwoQuadsBecomeOneIndexedListOfEightVertices)
{
    AddQuad(0.0f);
    AddQuad(20.0f);
    // The second quad joined the first, so nothing may have reached the device before the flush.
    EXPECT_TRUE(m_device.draws.empty());
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 1u);
    const FakeDevice::Draw& draw = m_device.draws[0];
    EXPECT_EQ(draw.primitive, kTriangleList);
    EXPECT_EQ(draw.kind, k2dVertex);
    EXPECT_TRUE(draw.indexed);
    ASSERT_EQ(draw.count, 8);
    // The fans' corners as they are, and the triangles first, second,
    // third and first, third, fourth of each.
    const float xs[8] = {0, 10, 10, 0, 20, 30, 30, 20};
    const float ys[8] = {0, 0, 10, 10, 0, 0, 10, 10};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(draw.Vertex2d(i).x, xs[i]) << i;
        EXPECT_EQ(draw.Vertex2d(i).y, ys[i]) << i;
    }
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(DrawCacheTest, QuadsAndIndexedListsShareABatch)
{
    AddQuad(0.0f);
    std::vector<T2dVertex> vertices = Vertices(3);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 3);
    // The reversed order shows that the cache adds an offset and does not renumber: behind the
    // quad's four vertices, 2, 1, 0 become 6, 5, 4.
    const uint16_t indices[3] = {2, 1, 0};
    m_cache.AddIndexed(kTriangleList, array, indices, 3);
    AddQuad(20.0f);
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 1u);
    // 4 + 3 + 4 vertices, so the last quad's indices start at 7.
    EXPECT_EQ(m_device.draws[0].count, 11);
    EXPECT_EQ(m_device.draws[0].indices,
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 8, 9, 7, 9, 10}));
}

TEST_F(DrawCacheTest, VerticesAreCopiedWhenQueued)
{
    std::vector<T2dVertex> vertices = Vertices(3);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 3);
    m_cache.Add(kTriangleList, array);
    // Changed between queuing and flushing; a cache that kept only the pointer would draw 99 here.
    vertices[0].x = 99.0f;
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_EQ(m_device.draws[0].Vertex2d(0).x, 0.0f);
}

TEST_F(DrawCacheTest, AFanOfFiveIsDrawnAtOnceAsAFan)
{
    AddQuad(0.0f);
    std::vector<T2dVertex> fan = Vertices(5);
    TVertexArray array = TVertexArray::From2dVertices(fan.data(), 5);
    m_cache.Add(kTriangleFan, array);
    // No flush is called: the fan itself pushes out the queued quad and is then drawn, so both
    // draws are already recorded.
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_EQ(m_device.draws[0].count, 4);
    EXPECT_EQ(m_device.draws[1].primitive, kTriangleFan);
    EXPECT_EQ(m_device.draws[1].count, 5);
    EXPECT_FALSE(m_cache.IsPending());
}

TEST_F(DrawCacheTest, AChangeOfVertexKindEndsTheBatch)
{
    AddQuad(0.0f);
    std::vector<TVertex> mesh(3);
    TVertexArray array = TVertexArray::FromVertices(mesh.data(), 3);
    m_cache.Add(kTriangleList, array);
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_EQ(m_device.draws[0].kind, k2dVertex);
    EXPECT_EQ(m_device.draws[1].kind, kMeshVertex);
    // The byte count shows that the stride changed with the kind: three mesh vertices of 32 bytes
    // each.
    EXPECT_EQ(m_device.draws[1].bytes.size(), 3u * 32u);
}

TEST_F(DrawCacheTest, IndexedListsFollowingEachOtherShareABatchWithOffsetIndices)
{
    std::vector<T2dVertex> vertices = Vertices(4);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 4);
    m_cache.Add(kTriangleList, array); // a plain batch first
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Switching to indices submits the plain batch, so this list starts again at vertex 0 and only
    // the next one is offset, by 4.
    m_cache.AddIndexed(kTriangleList, array, indices, 6);
    m_cache.AddIndexed(kTriangleList, array, indices, 6);
    m_cache.Flush();

    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_FALSE(m_device.draws[0].indexed);
    const FakeDevice::Draw& indexed = m_device.draws[1];
    EXPECT_TRUE(indexed.indexed);
    EXPECT_EQ(indexed.count, 8);
    EXPECT_EQ(indexed.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(DrawCacheTest, ABatchIsSubmittedBeforeItWouldOverflow)
{
    std::vector<T2dVertex> vertices = Vertices(30000);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 30000);
    m_cache.Add(kTriangleList, array);
    // The limit depends on the stride, so it is zero until the first Add has set a vertex kind.
    ASSERT_EQ(m_cache.GetMaxVertices(), 65535u);
    m_cache.Add(kTriangleList, array);
    // Two arrays make 60000 vertices, which fit under 65535. A third would make 90000, so the
    // first two are submitted before it is queued.
    m_cache.Add(kTriangleList, array);
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_EQ(m_device.draws[0].count, 60000);
    EXPECT_EQ(m_device.draws[1].count, 30000);
}

TEST_F(DrawCacheTest, TheBufferFollowsTheDeviceLimitUpToTwoMegabytes)
{
    EXPECT_EQ(m_cache.GetVertexCapacity(), TDrawCache::kMaxBufferBytes);
    std::vector<TVertex> mesh(3);
    TVertexArray array = TVertexArray::FromVertices(mesh.data(), 3);
    m_cache.Add(kTriangleList, array);
    EXPECT_EQ(m_cache.GetMaxVertices(), 65535u);

    FakeDevice small;
    // 100 * 28 = 2800 bytes, far below the cap, so here the device limit decides the size.
    small.maxPrimitiveCount = 100;
    TDrawCache cache(&small);
    cache.Initialise();
    EXPECT_EQ(cache.GetVertexCapacity(), 2800u);
    // Whole vertices only: 2800 bytes hold 87 of 32 bytes, 116 of 24 and 100 of 28. The array is
    // indexed by kind, so its order must follow the kind values.
    const unsigned expected[4] = {2800 / 32, 2800 / 24, 2800 / 24, 2800 / 28};
    for (int kind = kMeshVertex; kind <= kScreenVertex; ++kind) {
        cache.SetVertexKind(kind);
        EXPECT_EQ(cache.GetMaxVertices(), expected[kind]) << kind;
    }
}

TEST_F(DrawCacheTest, AnOversizedTriangleListIsSplitIntoWholeTriangles)
{
    std::vector<T2dVertex> vertices = Vertices(70000);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 70000);
    m_cache.Add(kTriangleList, array);
    // The second part pushed the first one out when it was added, but its own 4465 vertices are
    // still queued.
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_EQ(m_device.draws[0].count, 65535);
    EXPECT_EQ(m_device.draws[1].count, 70000 - 65535);
    // As x holds the vertex's index, 65535 shows that no vertex was lost or repeated at the cut.
    EXPECT_EQ(m_device.draws[1].Vertex2d(0).x, 65535.0f);
}

TEST_F(DrawCacheTest, OtherOversizedArraysGoToTheDeviceUncached)
{
    std::vector<T2dVertex> strip = Vertices(70000);
    TVertexArray array = TVertexArray::From2dVertices(strip.data(), 70000);
    // A queued quad has to come out ahead of the strip, which puts the strip at index 1.
    AddQuad(0.0f);
    m_cache.Add(kTriangleStrip, array);
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_EQ(m_device.draws[1].primitive, kTriangleStrip);
    EXPECT_EQ(m_device.draws[1].count, 70000);
}

TEST_F(DrawCacheTest, AnOversizedArrayThatNeedsRemappingIsLoggedAndDropped)
{
    auto region = std::make_shared<FakeTexture>("region", 16, 16);
    region->remaps = true;
    m_device.SetCurrentTexture(region);
    std::vector<T2dVertex> strip = Vertices(70000);
    TVertexArray array = TVertexArray::From2dVertices(strip.data(), 70000);
    m_cache.Add(kTriangleStrip, array);
    // The call returns before any draw, so the log line is the only trace of the strip.
    EXPECT_TRUE(m_device.draws.empty());
    EXPECT_TRUE(m_log.Contains("Cannot draw 70000 vertices of primitive type 5 from an atlas region"));
}

TEST_F(DrawCacheTest, TextureCoordinatesAreRemappedIntoThePageWhenQueued)
{
    auto region = std::make_shared<FakeTexture>("region", 16, 16);
    region->remaps = true;
    // Two offsets, then two scales: u becomes 0.5 * 0.25 + 0.5 = 0.625 and v becomes 0.25 * 0.5 +
    // 0.25 = 0.375.
    const float transform[4] = {0.5f, 0.25f, 0.25f, 0.5f};
    std::copy(transform, transform + 4, region->uv);
    m_device.SetCurrentTexture(region);
    std::vector<T2dVertex> vertices = Vertices(3);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 3);
    m_cache.Add(kTriangleList, array);
    // A later change of the region's rectangle does not reach queued vertices.
    region->uv[0] = 0.0f;
    m_cache.Flush();
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(m_device.draws[0].Vertex2d(0).u, 0.5f * 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(m_device.draws[0].Vertex2d(0).v, 0.25f * 0.5f + 0.25f);
    // The caller's vertices are left alone.
    EXPECT_EQ(vertices[0].u, 0.5f);
}

TEST_F(DrawCacheTest, EachRegionOfABatchTakesItsOwnRectangleReadAgainForTheNextBatch)
{
    auto first = std::make_shared<FakeTexture>("first", 16, 16);
    auto second = std::make_shared<FakeTexture>("second", 16, 16);
    first->remaps = second->remaps = true;
    const float firstUv[4] = {0.5f, 0.0f, 0.5f, 0.5f};
    const float secondUv[4] = {0.0f, 0.5f, 0.5f, 0.5f};
    std::copy(firstUv, firstUv + 4, first->uv);
    std::copy(secondUv, secondUv + 4, second->uv);
    std::vector<T2dVertex> vertices = Vertices(3);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 3);
    // The texture changes without a flush in between, as for sprites cut from one page. Each
    // triangle keeps its own region's transform because that is applied while queuing.
    for (const auto& region : {first, second, first}) {
        m_device.SetCurrentTexture(region);
        m_cache.Add(kTriangleList, array);
    }
    m_cache.Flush();
    // The first region moves on the page, as when its page is loaded anew.
    first->uv[0] = 0.25f;
    // The flush dropped the remembered transform, so the same texture is asked again and gives the
    // moved rectangle.
    m_device.SetCurrentTexture(first);
    m_cache.Add(kTriangleList, array);
    m_cache.Flush();

    ASSERT_EQ(m_device.draws.size(), 2u);
    const float expected[4] = {0.5f * 0.5f + 0.5f, 0.5f * 0.5f + 0.0f, 0.5f * 0.5f + 0.5f,
                               0.5f * 0.5f + 0.25f};
    // Each region added three vertices, so i * 3 is the first vertex of its triangle.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(m_device.draws[0].Vertex2d(i * 3).u, expected[i]) << "draw " << i;
    EXPECT_FLOAT_EQ(m_device.draws[1].Vertex2d(0).u, expected[3]);
}

TEST_F(DrawCacheTest, NothingIsDrawnBeforeInitialisation)
{
    FakeDevice device;
    TDrawCache cache(&device);
    std::vector<T2dVertex> vertices = Vertices(6);
    TVertexArray array = TVertexArray::From2dVertices(vertices.data(), 6);
    // The list, the strip and the indexed list below would each take a different route through a
    // cache with buffers; without them all three must return early.
    cache.Add(kTriangleList, array);
    cache.Add(kTriangleStrip, array);
    const uint16_t indices[3] = {0, 1, 2};
    cache.AddIndexed(kTriangleList, array, indices, 3);
    cache.Flush();
    EXPECT_TRUE(device.draws.empty());
}

} // namespace
} // namespace QL50
