/*
 * These tests check how a skeleton blends weighted states into bone poses, chains them into world
 * matrices, survives a trip through its message and places the meshes it draws. Most start from
 * Chain, a root with one child, and pose it with one-key animations, whose samples are the same at
 * any time, so the expected numbers follow from the weights alone. Poses show up in the bones
 * right after ApplyAnimations, but world matrices need UpdateWorldTransforms as well.
 */
#include "core/models/skeleton.h"

#include "core/models/model_test_support.h"
#include "core/models/rotations.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skeleton.pb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QL50 {
namespace {

using namespace test;
using TChannel = TSkeletalAnimation::TAnimationChannel;

// The channel name has to be the bone's id, not its sid, since that is what ApplyAnimations looks
// up.
std::shared_ptr<TSkeletalAnimation> OneKey(const char* bone, TVec4 rotation, TVec3 translation, TVec3 scale)
{
    TChannel channel;
    channel.name = str(bone);
    channel.rotations = {rotation};
    channel.translations = {translation};
    channel.scales = {scale};
    return std::make_shared<TSkeletalAnimation>(str("pose"), std::vector<TChannel>{channel}, 1.0f);
}

// Bone matrices keep the translation in the last column, unlike the renderer's, which have it in
// the last row.
TVec3 WorldOrigin(const TBone& bone)
{
    const TMat4& m = bone.GetWorldMatrix();
    return TVec3(m.row[0].w, m.row[1].w, m.row[2].w);
}

// The sids and ids differ on purpose, so that a mix-up of the two shows. In the bind pose the
// child's origin is (0, 1, 0) + (2, 0, 0) = (2, 1, 0).
TSkeleton Chain()
{
    return TSkeleton(str("rig"), {TBone("r", "root", TBone::kNoParent, Translation(0, 1, 0)),
                                  TBone("c", "child", 0, Translation(2, 0, 0))});
}

TEST(SkeletonTest, UnposedBonesTakeTheBindPose)
{
    TSkeleton rig = Chain();
    EXPECT_TRUE(ExpectVec(WorldOrigin(rig.GetBones()[0]), TVec3(0, 1, 0)));
    EXPECT_TRUE(ExpectVec(WorldOrigin(rig.GetBones()[1]), TVec3(2, 1, 0)));
}

TEST(SkeletonTest, WeightedStatesAverageTheirSamples)
{
    TSkeleton rig = Chain();
    const TVec4 quarter = QuatAboutZ(float(M_PI / 2.0));
    TAnimationStateLinkList states;
    // A lone state at weight 0.5 must come out at full strength: 4 x 0.5 = 2, divided by the total
    // 0.5, is 4 again.
    states.PushBack(StateAt(OneKey("child", quarter * 2.0f, TVec3(4, 0, 0), TVec3(2, 2, 2)), 0.5f, 0.0f));
    rig.ApplyAnimations(states);
    // This reference stays valid through the later calls, because ApplyAnimations writes the poses
    // in place.
    const TBone& child = rig.GetBones()[1];
    EXPECT_TRUE(ExpectVec(child.translation, TVec3(4, 0, 0))) << "divided by the total weight";
    EXPECT_TRUE(ExpectVec(child.scale, TVec3(2, 2, 2)));
    EXPECT_NEAR(child.rotation.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(child.rotation.z, quarter.z, 1e-5f);
    EXPECT_FALSE(rig.GetBones()[0].HasPose()) << "no channel, no pose";

    TAnimationStateLinkList two;
    two.PushBack(StateAt(OneKey("child", TVec4(0, 0, 0, 1), TVec3(0, 0, 0), TVec3(1, 1, 1)), 1.0f, 0.0f));
    // The same rotation from the other side of the sphere must not cancel.
    two.PushBack(StateAt(OneKey("child", TVec4(0, 0, 0, -1), TVec3(4, 0, 0), TVec3(1, 1, 1)), 3.0f, 0.0f));
    // A state of weight zero is left out before sampling; the 99 would stand out if it counted.
    two.PushBack(StateAt(OneKey("child", TVec4(0, 0, 0, 1), TVec3(99, 0, 0), TVec3(1, 1, 1)), 0.0f, 0.0f));
    rig.ApplyAnimations(two);
    // (0 x 1 + 4 x 3) / (1 + 3) = 3. The sign of w is left open in the next check, as both signs
    // mean the same rotation.
    EXPECT_TRUE(ExpectVec(child.translation, TVec3(3, 0, 0)));
    EXPECT_NEAR(std::fabs(child.rotation.w), 1.0f, 1e-5f);

    // With no states the bones must lose the pose of the call before, not keep it.
    TAnimationStateLinkList none;
    rig.ApplyAnimations(none);
    EXPECT_FALSE(child.HasPose());
}

TEST(SkeletonTest, ARootsPoseScaleIsNotApplied)
{
    TSkeleton rig = Chain();
    TAnimationStateLinkList states;
    const TVec3 twice(2, 2, 2);
    states.PushBack(StateAt(OneKey("root", TVec4(0, 0, 0, 1), TVec3(0, 0, 0), twice), 1.0f, 0.0f));
    TChannel child;
    child.name = str("child");
    child.rotations = {TVec4(0, 0, 0, 1)};
    child.translations = {TVec3(1, 0, 0)};
    child.scales = {twice};
    auto both = std::make_shared<TSkeletalAnimation>(str("both"), std::vector<TChannel>{child}, 1.0f);
    // Each state has a channel for one bone, so each bone is averaged over a total weight of 1,
    // not 2.
    states.PushBack(StateAt(both, 1.0f, 0.0f));
    rig.ApplyAnimations(states);
    rig.UpdateWorldTransforms();
    const TMat4& root = rig.GetBones()[0].GetWorldMatrix();
    // The root keeps its unit axis. If its scale were applied, the child's axis would be 4 instead
    // of 2 and its origin (2, 0, 0) instead of (1, 0, 0). The bind translation (0, 1, 0) is gone
    // too, because the pose replaces it.
    EXPECT_EQ(root.row[0].x, 1.0f);
    const TMat4& scaled = rig.GetBones()[1].GetWorldMatrix();
    EXPECT_EQ(scaled.row[0].x, 2.0f) << "a child scales along its own axes";
    EXPECT_TRUE(ExpectVec(WorldOrigin(rig.GetBones()[1]), TVec3(1, 0, 0)));
}

TEST(SkeletonTest, ParentsAreWrittenAndReadBack)
{
    TSkeleton rig = Chain();
    pb::Skeleton message;
    rig.WriteToMessage(message);
    ASSERT_EQ(message.bones_size(), 2);
    EXPECT_TRUE(message.bones(0).has_parent_index());
    // kNoParent is 0xFFFFFFFF, which is -1 as a signed 32-bit number.
    EXPECT_EQ(message.bones(0).parent_index(), -1);
    EXPECT_FALSE(message.bones(1).has_parent_index()) << "bone 0 is the default";
    std::shared_ptr<TSkeleton> back = BuildSkeletonFromMessage("c", message);
    ASSERT_EQ(back->GetBones().size(), 2u);
    EXPECT_EQ(back->GetBones()[0].parent, TBone::kNoParent);
    EXPECT_EQ(back->GetBones()[1].parent, 0u);
    EXPECT_EQ(back->GetBones()[1].sid, str("c"));
    EXPECT_EQ(back->GetBones()[1].id, str("child"));
    EXPECT_TRUE(ExpectVec(WorldOrigin(back->GetBones()[1]), TVec3(2, 1, 0)));
}

TEST(SkeletonTest, AParentThatIsNotAnEarlierBoneMakesARoot)
{
    // Has to exist before the skeleton is built, since the lines it is asked for are logged by the
    // constructor.
    TLogCapture log;
    pb::Skeleton message;
    message.set_name("odd");
    auto addBone = [&](const char* id, int parent, bool give) {
        pb::Skeleton_Bone& bone = *message.add_bones();
        bone.set_name(id);
        bone.set_id(id);
        // Leaving the field out differs from writing 0 in the message, yet both read back as
        // parent 0. For the bone at index 0 that means itself.
        if (give) {
            bone.set_parent_index(parent);
        }
        Vec3ToMessage(TVec3(1, 0, 0), *bone.mutable_translation());
    };
    addBone("first", 0, false); // reads itself
    addBone("second", 0, true);
    // This bone has index 2, so parent 3 exists but comes later. The next one names an index past
    // the end.
    addBone("ahead", 3, true);
    addBone("beyond", 40, true);
    std::shared_ptr<TSkeleton> rig = BuildSkeletonFromMessage("c", message);
    const auto& bones = rig->GetBones();
    EXPECT_EQ(bones[0].parent, TBone::kNoParent);
    EXPECT_EQ(bones[1].parent, 0u);
    EXPECT_EQ(bones[2].parent, TBone::kNoParent);
    EXPECT_EQ(bones[3].parent, TBone::kNoParent);
    // Bone 1 adds its own step to its parent's: 1 + 1 = 2. Bone 3 was made a root and has its own
    // step alone.
    EXPECT_TRUE(ExpectVec(WorldOrigin(bones[1]), TVec3(2, 0, 0)));
    EXPECT_TRUE(ExpectVec(WorldOrigin(bones[3]), TVec3(1, 0, 0)));
    const std::string text = log.Text();
    for (const char* id : {"(first)", "(ahead)", "(beyond)"}) {
        EXPECT_NE(text.find(id), std::string::npos) << id;
    }
    EXPECT_EQ(text.find("(second)"), std::string::npos);
}

using SkeletonDrawTest = ModelDrawTest;

TEST_F(SkeletonDrawTest, RigidMeshesRideTheirBoneUnderTheWorldAndSkinsIgnoreIt)
{
    TSkeleton rig = Chain();
    auto mesh = MakeMesh("box", {MakeVertex(TVec3()), MakeVertex(TVec3(1, 0, 0)), MakeVertex(TVec3(0, 1, 0))},
                         {0, 1, 2});
    m_renderer->SetEffect(std::make_shared<TEffect>());
    TMat4 world;
    world.row[0] = TVec4(0, 1, 0, 0); // a quarter turn, then a move, in row-vector form
    world.row[1] = TVec4(-1, 0, 0, 0);
    world.row[3] = TVec4(10, 20, 30, 1);
    m_renderer->SetWorldMatrix(world);

    rig.DrawMesh(mesh, str("child"));
    const TMat4 expected = rig.GetBones()[1].GetWorldMatrix().Transpose() * world;
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].world, expected);
    // The bone first, then the world: (0,0,0) lands at bone origin (2,1,0)
    // turned to (-1,2,0) and moved.
    EXPECT_TRUE(ExpectVec(TVec3(0, 0, 0) * Draws()[0].world, TVec3(9, 22, 30)));
    // DrawMesh has to leave the renderer's world matrix as it found it, or the draws below would
    // start from the bone.
    TMat4 now;
    m_renderer->ReadWorldMatrix(now);
    EXPECT_EQ(now, world);

    // No bone has this id, so the mesh is still drawn, under the world matrix alone.
    rig.DrawMesh(mesh, str("nobody"));
    // The skin has no bones of its own, which is enough here: the check is about the matrix it is
    // drawn with, not its vertices.
    auto base = MakeMesh("base", {MakeVertex(TVec3(1, 0, 0))}, {0}, kPointList);
    auto skin = std::make_shared<TSkinMesh>(str("skin"), base, std::vector<TSkinMesh::TVertexSkinData>(1),
                                            std::vector<TMat4>{}, std::vector<str>{});
    rig.DrawMesh(skin, str("child"));
    ASSERT_EQ(Draws().size(), 3u);
    EXPECT_EQ(Draws()[1].world, world);
    EXPECT_EQ(Draws()[2].world, world) << "a skin's vertices are posed already";
}

} // namespace
} // namespace QL50
