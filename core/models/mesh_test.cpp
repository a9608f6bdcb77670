/*
 * Checks normal generation, the primitive code mapping, the conversion to and from messages, the
 * refusal of bad messages, and drawing. The build tests look at three results of
 * CreateMeshFromMessage: the returned pointer, the log text and what the asset manager finds under
 * the contained name. The draw test reads back the recorded draw calls.
 */
#include "core/models/mesh.h"

#include "core/assets/asset_manager.h"
#include "core/models/model_test_support.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

using namespace test;

TEST(MeshNormalsTest, OnlyZeroNormalsAreFilledFromTheFacesAroundThem)
{
    // Two triangles in the z = 0 plane sharing the edge 1-2; vertex 3 is only
    // in the second. Given normals stay even where they disagree with faces.
    const TVec3 given(1.0f, 0.0f, 0.0f);
    // Read as a list, the seven indices make two faces; the trailing 0 starts none. All three
    // corners of the first face have given normals, so only vertex 3 may change.
    auto mesh = MakeMesh("quad",
                         {MakeVertex(TVec3(0, 0, 0), given), MakeVertex(TVec3(1, 0, 0), given),
                          MakeVertex(TVec3(0, 1, 0), given), MakeVertex(TVec3(1, 1, 0))},
                         {0, 1, 2, 2, 1, 3, 0});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ExpectVec(NormalOf(mesh->GetVertices()[i]), given)) << i;
    }
    // Cross(p1 - p2, p3 - p2) = (1,-1,0) x (1,0,0) = (0,0,1).
    EXPECT_TRUE(ExpectVec(NormalOf(mesh->GetVertices()[3]), TVec3(0, 0, 1)));
}

TEST(MeshNormalsTest, FansTurnAboutTheFirstIndexAndLinesKeepZeros)
{
    // Fan (0, 1, 2, 3): faces (0,1,2) and (0,2,3). Vertex 4 is in no face.
    const std::vector<TVertex> vertices = {MakeVertex(TVec3(0, 0, 0)), MakeVertex(TVec3(1, 0, 0)),
                                           MakeVertex(TVec3(1, 1, 0)), MakeVertex(TVec3(0, 1, 1)),
                                           MakeVertex(TVec3(5, 5, 5))};
    auto fan = MakeMesh("fan", vertices, {0, 1, 2, 3}, kTriangleFan);
    // Vertex 1 lies only in the first face: (1,0,0) x (1,1,0) = (0,0,1).
    EXPECT_TRUE(ExpectVec(NormalOf(fan->GetVertices()[1]), TVec3(0, 0, 1)));
    // Vertex 3 lies only in the second face. The product is (1,-1,1), so each component has size
    // 1/sqrt(3), about 0.577, once normalised.
    TVec3 second = Cross(TVec3(1, 1, 0), TVec3(0, 1, 1));
    second.Normalize();
    EXPECT_TRUE(ExpectVec(NormalOf(fan->GetVertices()[3]), second));
    // A vertex in no face must keep its zero normal and not turn into NaN.
    EXPECT_TRUE(ExpectVec(NormalOf(fan->GetVertices()[4]), TVec3()));

    auto lines = MakeMesh("lines", vertices, {0, 1, 2, 3}, kLineList);
    for (unsigned i = 0; i < lines->GetVertexCount(); ++i) {
        EXPECT_TRUE(ExpectVec(NormalOf(lines->GetVertices()[i]), TVec3())) << i;
    }
}

TEST(MeshMessageTest, PrimitiveCodesMapBothWays)
{
    const struct
    {
        int message, device;
    } pairs[] = {{6, kPointList},    {4, kLineList},      {5, kLineStrip},
                 {1, kTriangleList}, {3, kTriangleStrip}, {2, kTriangleFan}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(PrimitiveTypeFromMessage(pair.message), pair.device) << pair.message;
        EXPECT_EQ(PrimitiveTypeToMessage(pair.device), pair.message) << pair.device;
    }
    // Codes without an entry of their own, below and above the known range, fall to the fan.
    EXPECT_EQ(PrimitiveTypeFromMessage(0), kTriangleFan);
    EXPECT_EQ(PrimitiveTypeFromMessage(7), kTriangleFan);
    EXPECT_EQ(PrimitiveTypeToMessage(0), 2);
    EXPECT_EQ(PrimitiveTypeToMessage(9), 2);
}

class MeshBuildTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before the asset manager and destroyed after it.
    TLogCapture m_log;
    TAssetManager m_assets;
};

TEST_F(MeshBuildTest, AMeshIsWrittenAndBuiltBackUnchangedAndRegistered)
{
    // Only the first vertex brings a normal; the constructor gives the other two (0,0,1) from the
    // single face. The message thus holds no zero normals, and building the mesh back has nothing
    // left to generate.
    auto mesh = MakeMesh(
        "roof",
        {MakeVertex(TVec3(0, 0, 0), TVec3(0, 0, -1)), MakeVertex(TVec3(1, 0, 0)), MakeVertex(TVec3(0, 1, 0))},
        {0, 1, 2}, kTriangleStrip);
    mesh->GetVertices()[2].u = 0.25f;
    pb::Mesh message;
    mesh->WriteToMessage(&message);
    EXPECT_EQ(message.vertex_type(), pb::POSITION_NORMAL_TEXCOORD);
    EXPECT_EQ(message.primitive_type(), pb::Mesh::TRIANGLE_STRIP);

    std::shared_ptr<TMesh> back = CreateMeshFromMessage("models/house", message);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), str("roof"));
    EXPECT_EQ(back->GetPrimitiveType(), kTriangleStrip);
    ASSERT_EQ(back->GetIndexCount(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(back->GetIndices(), back->GetIndices() + 3),
              (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(back->GetVertexCount(), 3u);
    // Byte equality covers the changed u and the generated normals at once. It holds because the
    // second build leaves nonzero normals alone.
    EXPECT_EQ(std::memcmp(back->GetVertices(), mesh->GetVertices(), 3 * sizeof(TVertex)), 0);
    // The manager must hand out the very object that was returned, not an equal copy.
    EXPECT_EQ(m_assets.FindAsset("models/house<roof>"), back);
}

TEST_F(MeshBuildTest, ALitMeshReportsItsVerticesAndWritesColoursWithoutNormals)
{
    // Allocated with new[] and not freed here, since the mesh deletes it.
    TLitVertex* vertices = new TLitVertex[2];
    vertices[0].color = 0xFF102030u;
    vertices[1].color = 0x80FFFFFFu;
    vertices[1].x = 3.0f;
    TMeshImpl mesh("dots", vertices, 2, {0, 1}, kPointList);
    EXPECT_EQ(mesh.GetVertexCount(), 2u);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    pb::Mesh message;
    mesh.WriteToMessage(&message);
    EXPECT_EQ(message.vertex_type(), pb::POSITION_COLOR_TEXCOORD);
    ASSERT_EQ(message.vertices_size(), 2);
    for (const pb::Vertex& v : message.vertices()) {
        EXPECT_TRUE(v.has_color());
        EXPECT_FALSE(v.has_normal());
    }
    EXPECT_EQ(message.vertices(0).color().argb(), 0xFF102030u);

    std::shared_ptr<TMesh> back = CreateMeshFromMessage("c", message);
    ASSERT_TRUE(back && back->GetLitVertices());
    EXPECT_EQ(back->GetLitVertices()[1].color, 0x80FFFFFFu);
    EXPECT_EQ(back->GetLitVertices()[1].x, 3.0f);
}

TEST_F(MeshBuildTest, BadMeshesAreRefusedWithOneLineAndEmptyOnesSilently)
{
    // Vertices and indices are in range, so only the type set below can cause the refusal.
    pb::Mesh unknown = MakeMeshMessage("odd", {TVec3(), TVec3(1, 0, 0), TVec3(0, 1, 0)}, {0, 1, 2});
    unknown.set_vertex_type(pb::VERTEX_TYPE_3);
    EXPECT_FALSE(CreateMeshFromMessage("c", unknown));
    EXPECT_TRUE(m_log.Contains("TMeshImpl : Attempt to create a mesh with unknown vertex type 3"));

    // An index past the vertices would be read out of bounds; one above 16
    // bits would be cut to name another vertex.
    const struct
    {
        const char* name;
        uint32_t index;
    } cases[] = {{"past", 3}, {"wide", 65536 + 1}};
    // 3 is the first index past three vertices. 65537 cut to 16 bits would be 1, a valid vertex,
    // so the check must see the full value.
    for (const auto& c : cases) {
        // Taken per case, so the search below sees only the text this mesh added.
        const std::string before = m_log.Text();
        EXPECT_FALSE(CreateMeshFromMessage(
            "c", MakeMeshMessage(c.name, {TVec3(), TVec3(1, 0, 0), TVec3(0, 1, 0)}, {0, 1, c.index})))
            << c.name;
        const std::string added = m_log.Text().substr(before.size());
        EXPECT_NE(added.find(std::string("c<") + c.name + "> has index"), std::string::npos) << added;
        EXPECT_EQ(m_assets.FindAsset(str("c<") + c.name + ">"), nullptr);
    }

    // One vertex over the limit, with indices in range, so the count alone causes the refusal.
    std::vector<TVec3> many(kMaxMeshVertices + 1);
    EXPECT_FALSE(CreateMeshFromMessage("c", MakeMeshMessage("huge", many, {0, 1, 2})));
    EXPECT_TRUE(m_log.Contains("c<huge> has 65537 vertices"));
    // Exactly at the limit: 65536 vertices and the highest index, 65535, must still pass.
    std::vector<TVec3> most(kMaxMeshVertices);
    EXPECT_TRUE(CreateMeshFromMessage("c", MakeMeshMessage("most", most, {0, 1, 65535})));

    const std::string before = m_log.Text();
    EXPECT_FALSE(CreateMeshFromMessage("c", MakeMeshMessage("none", {}, {})));
    EXPECT_EQ(m_log.Text(), before);
}

using MeshDrawTest = ModelDrawTest;

TEST_F(MeshDrawTest, AMeshDrawsItsIndicesWithItsPrimitive)
{
    auto mesh =
        MakeMesh("tri", {MakeVertex(TVec3(0, 0, 0)), MakeVertex(TVec3(1, 0, 0)), MakeVertex(TVec3(0, 1, 0))},
                 {0, 1, 2});
    m_renderer->SetEffect(std::make_shared<TEffect>());
    mesh->Draw();
    const auto& draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, kMeshVertex);
    EXPECT_EQ(draws[0].count, 3);
    EXPECT_EQ(draws[0].indices, (std::vector<uint16_t>{0, 1, 2}));
}

} // namespace
} // namespace QL50
