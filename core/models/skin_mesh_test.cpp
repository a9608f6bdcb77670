/*
 * Poses small hand-built skins with small skeletons and checks the resulting vertices against
 * positions worked out by hand. The helpers keep the arithmetic simple: two parentless bones,
 * identity bind matrices and one index per vertex, so an expected position follows from the bone's
 * world matrix and the weights alone. The later tests take the same path from a protobuf message
 * into a registered skin, back out into a message, and through the renderer's recorded draws. A
 * pose goes into vertices of the skin's own, which is why a temporary skeleton may be gone by the
 * time they are read.
 */
#include "core/models/skin_mesh.h"

#include "core/assets/asset_manager.h"
#include "core/models/model_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QL50 {
namespace {

using namespace test;

using TSkin = TSkinMesh::TVertexSkinData;

// Packs joint and weight pairs into the front of a record. The list may hold at most four pairs,
// the size of the record's arrays.
TSkin Influences(std::vector<std::pair<uint16_t, float>> list)
{
    TSkin skin;
    // A default record carries weight 1 on no joint; clearing it makes the list the only source of
    // influence.
    skin.weights[0] = 0.0f;
    for (size_t j = 0; j < list.size(); ++j) {
        skin.joints[j] = list[j].first;
        skin.weights[j] = list[j].second;
    }
    return skin;
}

// Two bones: "a" at the origin and "b" moved along x. Bind matrices are the
// identity, so a bone's skinning matrix is its world matrix.
std::shared_ptr<TSkeleton> TwoBones(const TMat4& bWorld)
{
    // Neither bone has a parent, so the matrix given for "b" is its world matrix, unaffected by
    // "a".
    return std::make_shared<TSkeleton>(str("rig"),
                                       std::vector<TBone>{TBone("a", "A", TBone::kNoParent, TMat4()),
                                                          TBone("b", "B", TBone::kNoParent, bWorld)});
}

// Builds a skin with one identity bind matrix per name, so the number of names is the number of
// skin bones. The indices simply count the vertices, which a point list accepts for any number of
// them; they are 16 bits wide.
std::shared_ptr<TSkinMesh> SkinOf(const std::vector<TVertex>& vertices, const std::vector<TSkin>& skin,
                                  std::vector<str> names = {str("a"), str("b")})
{
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < vertices.size(); ++i) {
        indices.push_back(uint16_t(i));
    }
    auto base = MakeMesh("base", vertices, indices, kPointList);
    return std::make_shared<TSkinMesh>(str("skin"), base, skin, std::vector<TMat4>(names.size()), names);
}

TEST(SkinMeshTest, VerticesBlendTheirBonesByWeightWithoutRenormalising)
{
    const TVec3 p(1, 2, 3);
    struct Case
    {
        const char* what;
        TSkin skin;
        TVec3 expected;
    };
    // With "b" moved by 10, p lands at x = 11 under "b" and stays at x = 1 under "a". The midpoint
    // is 0.5 * 1 + 0.5 * 11 = 6. Weights that sum to 0.8 shrink p towards the origin, as nothing
    // divides by the sum. In the list with a zero, the third pair would bring x to 6 if it were
    // still read.
    const Case cases[] = {
        {"one bone", Influences({{1, 1.0f}}), TVec3(11, 2, 3)},
        {"midpoint", Influences({{0, 0.5f}, {1, 0.5f}}), TVec3(6, 2, 3)},
        {"sum 0.8 kept", Influences({{0, 0.8f}}), TVec3(0.8f, 1.6f, 2.4f)},
        {"a zero ends the list", Influences({{0, 0.5f}, {1, 0.0f}, {1, 0.5f}}), TVec3(0.5f, 1.0f, 1.5f)},
        {"no influence from data", TSkin(), p},
    };
    for (const Case& c : cases) {
        auto skin = SkinOf({MakeVertex(p, TVec3(0, 0, 1))}, {c.skin});
        skin->ApplySkeleton(*TwoBones(Translation(10, 0, 0)));
        EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[0]), c.expected)) << c.what;
    }
}

TEST(SkinMeshTest, NormalsTurnWithTheirBoneAndStayUnitUnderScale)
{
    // A quarter turn about z, then 5 along x.
    const TMat4 turn(0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The matrix holds its translation in the fourth column, so (1, 0, 0) turns to (0, 1, 0) and
    // then moves to (5, 1, 0). The normal must take the turn without the move.
    auto skin = SkinOf({MakeVertex(TVec3(1, 0, 0), TVec3(1, 0, 0))}, {Influences({{1, 1.0f}})});
    skin->ApplySkeleton(*TwoBones(turn));
    EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[0]), TVec3(5, 1, 0)));
    EXPECT_TRUE(ExpectVec(NormalOf(skin->GetVertices()[0]), TVec3(0, 1, 0))) << "turned, not moved";

    // Starts from the identity and stretches x while squeezing y, so a normal merely multiplied by
    // the matrix would not keep its length of 1.
    TMat4 scale;
    scale.row[0].x = 3.0f;
    scale.row[1].y = 0.5f;
    auto scaled = SkinOf({MakeVertex(TVec3(1, 1, 0), TVec3(0.6f, 0.8f, 0))}, {Influences({{1, 1.0f}})});
    scaled->ApplySkeleton(*TwoBones(scale));
    EXPECT_NEAR(NormalOf(scaled->GetVertices()[0]).Length(), 1.0f, 1e-5f);
    EXPECT_TRUE(ExpectVec(PositionOf(scaled->GetVertices()[0]), TVec3(3, 0.5f, 0)));
}

TEST(SkinMeshTest, JointsWithoutABoneStayPut)
{
    const TVec3 p(1, 2, 3);
    // Skin bone 1 has a name but no bind matrix; joint 7 is beyond every list;
    // a name that the skeleton lacks finds no bone.
    std::vector<TMat4> bind(1);
    // The three vertices share one position and differ only in why their joint finds no bone, so a
    // failing index names the case.
    auto base = MakeMesh("base", {MakeVertex(p), MakeVertex(p), MakeVertex(p)}, {0, 1, 2}, kPointList);
    TSkinMesh skin(str("skin"), base,
                   {Influences({{1, 1.0f}}), Influences({{7, 1.0f}}), Influences({{0, 1.0f}})}, bind,
                   {str("nobody"), str("b")});
    EXPECT_EQ(skin.GetBones().size(), 1u) << "a bone needs its name and its matrix";
    // Skeleton bone "b" does move by 10, so the first vertex would end at x = 11 if the name alone
    // were enough to make a skin bone.
    skin.ApplySkeleton(*TwoBones(Translation(10, 0, 0)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ExpectVec(PositionOf(skin.GetVertices()[i]), p)) << i;
    }
}

TEST(SkinMeshTest, BoneMapsAreKeptPerSkeletonLayoutNotPerName)
{
    const TVec3 p(0, 0, 0);
    auto base = MakeMesh("base", {MakeVertex(p)}, {0}, kPointList);
    TSkinMesh skin(str("skin"), base, {Influences({{0, 1.0f}})}, std::vector<TMat4>(1), {str("tip")});

    // "tip" is bone 2 here and its world position adds up along the chain: 0 + 1 + 1 = 2.
    TSkeleton big(str("rig"), {TBone("root", "root", TBone::kNoParent, TMat4()),
                               TBone("mid", "mid", 0, Translation(1, 0, 0)),
                               TBone("tip", "tip", 1, Translation(1, 0, 0))});
    skin.ApplySkeleton(big);
    EXPECT_TRUE(ExpectVec(PositionOf(skin.GetVertices()[0]), TVec3(2, 0, 0)));

    // A copy poses with the same map; a second, smaller skeleton of the same
    // name gets a map of its own instead of the first one's indices.
    TSkeleton copy(big);
    copy.GetBones()[1].local = Translation(3, 0, 0);
    // Posing reads world matrices, so the changed local matrix has to be carried down the chain
    // first; "tip" then stands at 3 + 1 = 4.
    copy.UpdateWorldTransforms();
    skin.ApplySkeleton(copy);
    EXPECT_TRUE(ExpectVec(PositionOf(skin.GetVertices()[0]), TVec3(4, 0, 0)));

    // "tip" is bone 0 of this skeleton. Index 2, kept from the larger one, would lie outside its
    // single bone.
    TSkeleton small(str("rig"), {TBone("tip", "tip", TBone::kNoParent, Translation(0, 7, 0))});
    skin.ApplySkeleton(small);
    EXPECT_TRUE(ExpectVec(PositionOf(skin.GetVertices()[0]), TVec3(0, 7, 0)));
}

TEST(SkinMeshTest, RecordsFromMessagesTakeTheInfluencesBothListsGive)
{
    TLogCapture log;
    // The skin is created without being handed this manager and is still found in it below, so the
    // manager has to exist before that call.
    TAssetManager assets;
    pb::Skin message;
    message.set_name("skin");
    *message.mutable_mesh() =
        MakeMeshMessage("base", {TVec3(1, 0, 0), TVec3(2, 0, 0), TVec3(3, 0, 0)}, {0, 1, 2});
    message.add_bone_names("a");
    message.add_bone_names("b");
    for (int i = 0; i < 2; ++i) {
        Mat4ToMessage(TMat4(), *message.add_bind_matrices());
    }
    // Five indices and three weights; then a joint too wide for 16 bits; the
    // third vertex has no record at all.
    auto* first = message.add_vertex_skin_data();
    // Only the first three indices have a weight to go with them: (1, 0.25), (0, 0.25) and (1,
    // 0.5).
    for (uint32_t j : {1u, 0u, 1u, 0u, 1u}) {
        first->add_bone_indices(j);
    }
    for (float w : {0.25f, 0.25f, 0.5f}) {
        first->add_weights(w);
    }
    auto* second = message.add_vertex_skin_data();
    // Cut to 16 bits, 70000 would become joint 4464; the record must hold kNoJoint instead.
    second->add_bone_indices(70000);
    second->add_weights(1.0f);

    std::shared_ptr<TSkinMesh> skin = CreateSkinMeshFromMessage("c", message);
    ASSERT_TRUE(skin);
    // Two records came in for three base vertices, so the third was filled with the default one.
    ASSERT_EQ(skin->GetSkinData().size(), 3u);
    const TSkin& r0 = skin->GetSkinData()[0];
    EXPECT_EQ(r0.joints[2], 1);
    EXPECT_EQ(r0.weights[2], 0.5f);
    EXPECT_EQ(r0.weights[3], 0.0f);
    EXPECT_EQ(skin->GetSkinData()[1].joints[0], TSkinMesh::kNoJoint);
    EXPECT_EQ(skin->GetSkinData()[2].weights[0], 1.0f);
    EXPECT_EQ(assets.FindAsset("c<skin>"), skin);
    EXPECT_TRUE(assets.FindAsset("c<base>"));

    skin->ApplySkeleton(*TwoBones(Translation(10, 0, 0)));
    // Bone 1 appears twice in the first record and its weights add up: 0.25 + 0.5 = 0.75 of a move
    // by 10 is 7.5.
    EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[0]), TVec3(1 + 7.5f, 0, 0)));
    EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[1]), TVec3(2, 0, 0)));
    EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[2]), TVec3(3, 0, 0)));

    pb::Skin noBase = message;
    // Without vertices the message yields no base mesh, and the skin is refused as a whole.
    noBase.mutable_mesh()->clear_vertices();
    EXPECT_FALSE(CreateSkinMeshFromMessage("c", noBase));
    EXPECT_TRUE(log.Contains("c<skin> has no base mesh"));
}

TEST(SkinMeshTest, AWrittenSkinCarriesBindMatricesAndInfluencesUpToTheFirstZero)
{
    auto base = MakeMesh("base", {MakeVertex(TVec3(1, 0, 0))}, {0}, kPointList);
    const TMat4 bind = Translation(0, -4, 0);
    // The zero weight in the middle cuts off the third pair, so one influence is left to be
    // written.
    TSkinMesh skin(str("skin"), base, {Influences({{1, 0.5f}, {0, 0.0f}, {0, 0.5f}})}, {bind, bind},
                   {str("a"), str("b")});
    // Posing first gives bone 1 a skinning matrix with a shift of 10 along x, which its bind
    // matrix lacks. Bone 0 stays at the origin and could not show which of the two was written.
    skin.ApplySkeleton(*TwoBones(Translation(10, 0, 0)));
    pb::Skin message;
    skin.WriteToSkinMessage(&message);
    EXPECT_EQ(message.name(), "skin");
    ASSERT_EQ(message.bind_matrices_size(), 2);
    TMat4 written;
    Mat4FromMessage(message.bind_matrices(1), written);
    EXPECT_EQ(written, bind) << "the bind matrix, not the skinning one";
    ASSERT_EQ(message.vertex_skin_data_size(), 1);
    EXPECT_EQ(message.vertex_skin_data(0).bone_indices_size(), 1);
    EXPECT_EQ(message.mesh().name(), "base");
    EXPECT_EQ(message.bone_names(1), "b");
}

using SkinDrawTest = ModelDrawTest;

TEST_F(SkinDrawTest, AnUnposedSkinDrawsItsBaseAndAPosedOneItsOwnVertices)
{
    auto skin = SkinOf({MakeVertex(TVec3(1, 0, 0))}, {Influences({{1, 1.0f}})});
    m_renderer->SetEffect(std::make_shared<TEffect>());
    skin->Draw();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(DrawnVertex(Draws()[0], 0).x, 1.0f);
    skin->ApplySkeleton(*TwoBones(Translation(10, 0, 0)));
    // The recorded draws add up, so this second one is looked up at index 1.
    skin->Draw();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(DrawnVertex(Draws()[1], 0).x, 11.0f);
    EXPECT_EQ(skin->GetBaseMesh()->GetVertices()[0].x, 1.0f) << "the base stays in its bind pose";
}

} // namespace
} // namespace QL50
