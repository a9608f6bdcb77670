/*
 * Checks plain and skinned models in two ways: by drawing them on a recording device and by
 * passing one through its protobuf message. The helpers build the smallest parts that can show a
 * pose (one bone, one skinned vertex, one animation key), so an expected position can be worked
 * out by hand. The draw tests flush the renderer and inspect the recorded draws. The message test
 * registers its meshes first, then writes a model and builds it back.
 */
#include "core/models/model.h"

#include "core/models/model.pb.h"
#include "core/models/model_test_support.h"
#include "core/models/skeletal_animation.h"
#include "core/renderer/effect_3d.h"

#include <gtest/gtest.h>

namespace QL50 {
namespace {

using namespace test;
using TChannel = TSkeletalAnimation::TAnimationChannel;
using TEntry = TModel::TModelMeshData;

// Skin refers to the bone by "r", while "root" is its id, the name that Lift's channel must carry
// for the pose to reach the bone.
std::shared_ptr<TSkeleton> Rig()
{
    return std::make_shared<TSkeleton>(str("rig"),
                                       std::vector<TBone>{TBone("r", "root", TBone::kNoParent, TMat4())});
}

// One skin vertex at (1, 0, 0) on the root bone.
std::shared_ptr<TSkinMesh> Skin(const char* name = "skin")
{
    auto base = MakeMesh("base", {MakeVertex(TVec3(1, 0, 0))}, {0}, kPointList);
    TSkinMesh::TVertexSkinData record;
    record.joints[0] = 0;
    return std::make_shared<TSkinMesh>(str(name), base, std::vector<TSkinMesh::TVertexSkinData>{record},
                                       std::vector<TMat4>(1), std::vector<str>{str("r")});
}

// With a single key, Sample gives the same pose at every time. There is no turn and no scaling, so
// at weight 1 Skin's vertex (1, 0, 0) is drawn at (1, y, 0).
std::shared_ptr<TSkeletalAnimation> Lift(float y)
{
    TChannel channel;
    channel.name = str("root");
    channel.rotations = {TVec4(0, 0, 0, 1)};
    channel.translations = {TVec3(0, y, 0)};
    channel.scales = {TVec3(1, 1, 1)};
    return std::make_shared<TSkeletalAnimation>(str("lift"), std::vector<TChannel>{channel}, 1.0f);
}

TModel::TMeshDataList Entries(std::initializer_list<TEntry> entries)
{
    TModel::TMeshDataList list;
    for (const TEntry& entry : entries) {
        list.PushBack(entry);
    }
    return list;
}

using ModelTest = ModelDrawTest;

TEST_F(ModelTest, DrawingRestoresTheWorldMatrixItFound)
{
    // Translation fills the last column, but the renderer's world matrix has it in the bottom row,
    // hence the transpose.
    const TMat4 found = Translation(1, 2, 3).Transpose();
    m_renderer->SetWorldMatrix(found);
    TModelImpl plain(str("plain"), Entries({TEntry(MakeMesh("m", {MakeVertex(TVec3())}, {0}, kPointList))}),
                     TMat4());
    TSkinnedModel skinned(str("skinned"), Rig(), Entries({TEntry(Skin())}), TMat4());
    TModel::TMeshDataList empty;
    TAnimationStateLinkList states;
    const TMat4 world = Translation(5, 0, 0).Transpose();
    // The casts give both pointers one type, which the braced list needs.
    for (TModel* model : {static_cast<TModel*>(&plain), static_cast<TModel*>(&skinned)}) {
        model->Draw(model->GetMeshes(), states, world);
        // A list without entries must restore the matrix as well, and it must add no draw to the
        // count checked below.
        model->Draw(empty, states, world);
        // Starts as the identity, which differs from the matrix expected here, so a read that left
        // it alone would fail the test.
        TMat4 now;
        m_renderer->ReadWorldMatrix(now);
        EXPECT_EQ(now, found) << model->GetName().c_str();
    }
    const auto& draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& draw : draws) {
        EXPECT_EQ(draw.world, world);
    }
    EXPECT_TRUE(m_renderer->GetEffect()->IsKindOf(T3dEffect::GetClassId()))
        << "entries without effect draw lit";
}

// Both models are given one skeleton, yet each must pose a copy of its own. Drawing a, b and a
// again shows that b's pose of -3 does not leak into a, which comes out at 2 both times.
TEST_F(ModelTest, ModelsOfOneSkeletonPoseApart)
{
    auto skeleton = Rig();
    TSkinnedModel a(str("a"), skeleton, Entries({TEntry(Skin("sa"))}), TMat4());
    TSkinnedModel b(str("b"), skeleton, Entries({TEntry(Skin("sb"))}), TMat4());
    EXPECT_NE(a.GetSkeleton(), skeleton);
    EXPECT_NE(a.GetSkeleton(), b.GetSkeleton());
    TAnimationStateLinkList up, down;
    up.PushBack(StateAt(Lift(2.0f), 1.0f, 0.0f));
    down.PushBack(StateAt(Lift(-3.0f), 1.0f, 0.0f));
    a.Draw(a.GetMeshes(), up, TMat4());
    b.Draw(b.GetMeshes(), down, TMat4());
    a.Draw(a.GetMeshes(), up, TMat4());
    const auto& draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(DrawnVertex(draws[0], 0).y, 2.0f);
    EXPECT_EQ(DrawnVertex(draws[1], 0).y, -3.0f);
    EXPECT_EQ(DrawnVertex(draws[2], 0).y, 2.0f);
    // The skeleton passed in serves only as a pattern, and drawing the models leaves no pose on
    // it.
    EXPECT_EQ(skeleton->GetBones()[0].HasPose(), false);

    TAnimationStateLinkList none;
    a.Draw(a.GetMeshes(), none, TMat4());
    EXPECT_EQ(DrawnVertex(Draws().back(), 0).y, 0.0f) << "no state, the bind pose";
}

TEST_F(ModelTest, AWrittenModelBuildsBackWithItsMeshesEffectsAndTransform)
{
    auto mesh = MakeMesh("body", {MakeVertex(TVec3())}, {0}, kPointList);
    auto skin = Skin("skin");
    // The build finds meshes by container and name. They have to be registered under the container
    // name passed to it below, and the same objects come back, which the pointer comparisons
    // check.
    RegisterContained("house", str("body"), mesh);
    RegisterContained("house", str("skin"), skin);
    auto purple = std::make_shared<T3dEffect>();
    TDeviceMaterial material;
    material.diffuse = TColor(1.0f, 0.0f, 1.0f, 1.0f);
    purple->SetMaterial(material);
    TEntry first(mesh);
    first.effect = purple;
    first.boneId = str("root");
    TEntry second(skin);
    second.flag = false;
    const TMat4 transform = Translation(0, 0, 9);
    TSkinnedModel model(str("walker"), Rig(), Entries({first, second}), transform);

    pb::Model message;
    model.WriteToMessage(message);
    EXPECT_TRUE(message.has_skeleton());
    EXPECT_EQ(message.mesh_data(0).node_id(), "root");
    EXPECT_TRUE(message.mesh_data(1).has_node_id()) << "written also when empty";
    EXPECT_FALSE(message.mesh_data(1).has_effect());

    std::shared_ptr<TModel> back = BuildModelFromMessage("house", message);
    ASSERT_TRUE(back);
    EXPECT_EQ(m_assets.FindAsset("house<walker>"), back);
    EXPECT_EQ(back->GetTransform(), transform);
    TModel::TMeshDataList& entries = back->GetMeshes();
    ASSERT_EQ(entries.Size(), 2u);
    const TEntry& e0 = entries.Front();
    const TEntry& e1 = entries.Back();
    EXPECT_EQ(e0.mesh, mesh);
    EXPECT_EQ(e1.mesh, skin);
    EXPECT_TRUE(e0.flag);
    EXPECT_FALSE(e1.flag);
    // The bone id goes out as node_id but is not read back into the entry.
    EXPECT_TRUE(e0.boneId.IsEmpty());
    ASSERT_TRUE(e0.effect && e0.effect->IsKindOf(T3dEffect::GetClassId()));
    // Compares the material by value, since the effect is rebuilt from the message. The cast
    // relies on the kind asserted just before.
    EXPECT_EQ(std::static_pointer_cast<T3dEffect>(e0.effect)->GetMaterial(), material);
    EXPECT_FALSE(e1.effect);
    EXPECT_EQ(back->FindMeshData(str("skin"))->mesh, skin);
    EXPECT_EQ(back->FindMeshData(str("none")), nullptr);
    auto skinned = std::dynamic_pointer_cast<TSkinnedModel>(back);
    ASSERT_TRUE(skinned && skinned->GetSkeleton());
    EXPECT_EQ(skinned->GetSkeleton()->GetBones()[0].id, str("root"));

    // A nameless model, and a message without skeleton or transform.
    message.clear_name();
    // A missing transform reads as sixteen zeros and not as the identity, so a message has to
    // carry its transform even when that is the identity.
    message.clear_transform();
    std::shared_ptr<TModel> nameless = BuildModelFromMessage("file", message);
    EXPECT_EQ(m_assets.FindAsset("file<>"), nameless);
    EXPECT_EQ(nameless->GetTransform(), TMat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // The same message built a model while it had a skeleton. Without one, both builders return
    // null.
    message.clear_skeleton();
    EXPECT_FALSE(BuildModelFromMessage("file", message));
    EXPECT_FALSE(BuildStaticModelFromMessage("file", message));
    EXPECT_EQ(back->GetIdentityMatrix(7, 9), TMat4());
}

} // namespace
} // namespace QL50
