/*
 * Builds a K3dFile in memory, serialises it, parses the bytes into a second message and compares
 * the two trees. The comparison starts at the ExpectSame overload for K3dFile and descends through
 * the macros: messages recurse into the overload of their type, lists are walked element by
 * element, and plain fields end the descent. Presence is compared beside the values, so the test
 * data sets fields in some places and leaves them out in others. A second test covers a few
 * messages on their own, outside a whole file.
 */
#include "core/models/k3dfile.pb.h"
#include "core/models/mat.pb.h"
#include "core/renderer/effect.pb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace QL50 {
namespace {

namespace pb = QlProtoBuf;

// Field-by-field equality, presence included: a writer that drops a field,
// or flags one it never set, shows here.
#define EXPECT_SAME(a, b, field)                                                                             \
    do {                                                                                                     \
        EXPECT_EQ((a).has_##field(), (b).has_##field()) << #field;                                           \
        EXPECT_EQ((a).field(), (b).field()) << #field;                                                       \
    } while (0)
// An unset submessage is read through protobuf's default instance, so the recursion is valid even
// when the field is absent. If only one side has it, the presence check reports that.
#define EXPECT_SAME_MESSAGE(a, b, field)                                                                     \
    do {                                                                                                     \
        EXPECT_EQ((a).has_##field(), (b).has_##field()) << #field;                                           \
        ExpectSame((a).field(), (b).field());                                                                \
    } while (0)

// Walks two repeated fields in step, so order counts as well as content. It must return void
// because ASSERT_EQ leaves by a plain return.
template <class List, class Compare> void ExpectSameList(const List& a, const List& b, Compare compare)
{
    // Unequal sizes end this helper before Get could run past the shorter list. Only the helper
    // returns; the caller goes on to compare its remaining fields.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        compare(a.Get(i), b.Get(i));
    }
}

template <class List> void ExpectSameValues(const List& a, const List& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a.Get(i), b.Get(i)) << i;
    }
}

// The lambda's call is resolved from its argument types, and argument-dependent lookup searches
// the messages' namespace, not this one. An overload is therefore found only when it is declared
// above the place where this macro is used.
#define EXPECT_SAME_LIST(a, b, field)                                                                        \
    ExpectSameList((a).field(), (b).field(), [](const auto& x, const auto& y) { ExpectSame(x, y); })

// Floats are compared exactly, as serialising must not round them. EXPECT_EQ takes -0 and 0 as
// equal, though, so a lost sign passes here.
void ExpectSame(const pb::Vec2& a, const pb::Vec2& b)
{
    EXPECT_SAME(a, b, x);
    EXPECT_SAME(a, b, y);
}

void ExpectSame(const pb::Vec3& a, const pb::Vec3& b)
{
    EXPECT_SAME(a, b, x);
    EXPECT_SAME(a, b, y);
    EXPECT_SAME(a, b, z);
}

void ExpectSame(const pb::Vec4& a, const pb::Vec4& b)
{
    EXPECT_SAME(a, b, x);
    EXPECT_SAME(a, b, y);
    EXPECT_SAME(a, b, z);
    EXPECT_SAME(a, b, w);
}

void ExpectSame(const pb::Quat& a, const pb::Quat& b)
{
    EXPECT_SAME_MESSAGE(a, b, value);
}

void ExpectSame(const pb::Mat3& a, const pb::Mat3& b)
{
    EXPECT_SAME_MESSAGE(a, b, row0);
    EXPECT_SAME_MESSAGE(a, b, row1);
    EXPECT_SAME_MESSAGE(a, b, row2);
}

void ExpectSame(const pb::Mat4& a, const pb::Mat4& b)
{
    EXPECT_SAME_MESSAGE(a, b, row0);
    EXPECT_SAME_MESSAGE(a, b, row1);
    EXPECT_SAME_MESSAGE(a, b, row2);
    EXPECT_SAME_MESSAGE(a, b, row3);
}

void ExpectSame(const pb::Color& a, const pb::Color& b)
{
    EXPECT_SAME(a, b, argb);
}

// The effect messages belong to the renderer; their bytes stand for them.
void ExpectSame(const pb::Effect& a, const pb::Effect& b)
{
    EXPECT_EQ(a.SerializeAsString(), b.SerializeAsString());
}

// Normal and color are both checked for either vertex layout: the one a layout leaves out must be
// absent on both sides.
void ExpectSame(const pb::Vertex& a, const pb::Vertex& b)
{
    EXPECT_SAME_MESSAGE(a, b, position);
    EXPECT_SAME_MESSAGE(a, b, normal);
    EXPECT_SAME_MESSAGE(a, b, tex_coord);
    EXPECT_SAME_MESSAGE(a, b, color);
}

void ExpectSame(const pb::Mesh& a, const pb::Mesh& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_LIST(a, b, vertices);
    EXPECT_SAME(a, b, vertex_type);
    ExpectSameValues(a.indices(), b.indices());
    EXPECT_SAME(a, b, primitive_type);
}

void ExpectSame(const pb::Skin_VertexSkinData& a, const pb::Skin_VertexSkinData& b)
{
    ExpectSameValues(a.bone_indices(), b.bone_indices());
    ExpectSameValues(a.weights(), b.weights());
}

void ExpectSame(const pb::Skin& a, const pb::Skin& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_LIST(a, b, vertex_skin_data);
    EXPECT_SAME_MESSAGE(a, b, mesh);
    ExpectSameValues(a.bone_names(), b.bone_names());
    EXPECT_SAME_LIST(a, b, bind_matrices);
}

void ExpectSame(const pb::Skeleton_Bone& a, const pb::Skeleton_Bone& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME(a, b, id);
    EXPECT_SAME(a, b, parent_index);
    EXPECT_SAME_MESSAGE(a, b, translation);
    EXPECT_SAME_MESSAGE(a, b, rotation);
}

void ExpectSame(const pb::Skeleton& a, const pb::Skeleton& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_LIST(a, b, bones);
}

void ExpectSame(const pb::Model_MeshData& a, const pb::Model_MeshData& b)
{
    EXPECT_SAME(a, b, mesh_name);
    EXPECT_SAME(a, b, flag);
    EXPECT_SAME_MESSAGE(a, b, effect);
    EXPECT_SAME(a, b, node_id);
}

void ExpectSame(const pb::Model& a, const pb::Model& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_LIST(a, b, mesh_data);
    EXPECT_SAME_MESSAGE(a, b, skeleton);
    EXPECT_SAME_MESSAGE(a, b, transform);
}

void ExpectSame(const pb::Camera& a, const pb::Camera& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_MESSAGE(a, b, matrix);
}

void ExpectSame(const pb::SkeletalAnimation_AnimationChannel& a,
                const pb::SkeletalAnimation_AnimationChannel& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_LIST(a, b, rotations);
    EXPECT_SAME_LIST(a, b, translations);
    EXPECT_SAME_LIST(a, b, scales);
}

void ExpectSame(const pb::SkeletalAnimation& a, const pb::SkeletalAnimation& b)
{
    EXPECT_SAME(a, b, name);
    EXPECT_SAME_LIST(a, b, channels);
    EXPECT_SAME(a, b, duration);
}

void ExpectSame(const pb::K3dFile& a, const pb::K3dFile& b)
{
    EXPECT_SAME_LIST(a, b, skeletal_animations);
    EXPECT_SAME_LIST(a, b, cameras);
    EXPECT_SAME_LIST(a, b, meshes);
    EXPECT_SAME_LIST(a, b, skins);
    EXPECT_SAME_LIST(a, b, models);
}

void Fill(pb::Vec2& v, float x, float y)
{
    v.set_x(x);
    v.set_y(y);
}

void Fill(pb::Vec3& v, float x, float y, float z)
{
    v.set_x(x);
    v.set_y(y);
    v.set_z(z);
}

void Fill(pb::Vec4& v, float x, float y, float z, float w)
{
    v.set_x(x);
    v.set_y(y);
    v.set_z(z);
    v.set_w(w);
}

// Only the last value of row0 follows the argument; the rest is fixed and includes a negative
// fraction and the tiny 1e-7. Zeros are set explicitly, so they count as present.
void Fill(pb::Mat4& m, float translation)
{
    Fill(*m.mutable_row0(), 1, 0, 0, translation);
    Fill(*m.mutable_row1(), 0, -1.5f, 0, 2);
    Fill(*m.mutable_row2(), 0, 0, 1e-7f, 3);
    Fill(*m.mutable_row3(), 0, 0, 0, 1);
}

// Gives three vertices a normal or a colour, never both. Every type but POSITION_NORMAL_TEXCOORD
// takes the colour branch.
void FillMesh(pb::Mesh& mesh, const char* name, pb::VertexType type)
{
    mesh.set_name(name);
    mesh.set_vertex_type(type);
    mesh.set_primitive_type(pb::Mesh::TRIANGLE_STRIP);
    for (int i = 0; i < 3; ++i) {
        pb::Vertex* vertex = mesh.add_vertices();
        // For i = 2 the position is (2, -2, 0.25) and the texture coordinate (0.5, 2). For i = 0
        // the y is -0, whose sign is left to the byte comparison at the end of the test.
        Fill(*vertex->mutable_position(), float(i), -float(i), 0.25f);
        Fill(*vertex->mutable_tex_coord(), 0.5f, float(i));
        if (type == pb::POSITION_NORMAL_TEXCOORD) {
            Fill(*vertex->mutable_normal(), 0, 0, 1);
        } else {
            vertex->mutable_color()->set_argb(0x80FF7F00u + unsigned(i));
        }
        // Indices run 2, 1, 0, so a list read back in reverse would fail.
        mesh.add_indices(unsigned(2 - i));
    }
}

// One of everything a file holds, every optional field filled somewhere and
// left out somewhere else.
pb::K3dFile MakeFile()
{
    pb::K3dFile file;

    pb::SkeletalAnimation* walk = file.add_skeletal_animations();
    walk->set_name("walk");
    walk->set_duration(1.25f);
    pb::SkeletalAnimation_AnimationChannel* hip = walk->add_channels();
    hip->set_name("hip");
    for (int key = 0; key < 2; ++key) {
        Fill(*hip->add_rotations()->mutable_value(), 0, 0, 0.70710677f, 0.70710677f);
        Fill(*hip->add_translations(), float(key), 0, 0);
        Fill(*hip->add_scales(), 1, 1, 1);
    }
    // A channel with nothing set still takes a place in the list; losing it would change the size
    // from 2 to 1.
    walk->add_channels();

    pb::Camera* camera = file.add_cameras();
    camera->set_name("eye");
    Fill(*camera->mutable_matrix(), 5);
    file.add_cameras()->set_name("unset");

    FillMesh(*file.add_meshes(), "roof", pb::POSITION_NORMAL_TEXCOORD);
    FillMesh(*file.add_meshes(), "sign", pb::POSITION_COLOR_TEXCOORD);
    file.add_meshes()->set_name("bare");

    pb::Skin* skin = file.add_skins();
    skin->set_name("body");
    FillMesh(*skin->mutable_mesh(), "body", pb::POSITION_NORMAL_TEXCOORD);
    for (int i = 0; i < 3; ++i) {
        pb::Skin_VertexSkinData* data = skin->add_vertex_skin_data();
        data->add_bone_indices(0);
        data->add_weights(0.75f);
        data->add_bone_indices(1);
        data->add_weights(0.25f);
    }
    // A fourth entry for a mesh of three vertices, with both lists empty; the test looks it up as
    // index 3.
    skin->add_vertex_skin_data();
    skin->add_bone_names("hip");
    skin->add_bone_names("leg");
    Fill(*skin->add_bind_matrices(), 0);
    Fill(*skin->add_bind_matrices(), -1);

    pb::Model* model = file.add_models();
    model->set_name("hero");
    Fill(*model->mutable_transform(), 9);
    pb::Model_MeshData* body = model->add_mesh_data();
    body->set_mesh_name("body");
    body->set_flag(true);
    body->set_node_id("");
    pb::Effect* effect = body->mutable_effect();
    effect->mutable_basic()->set_texture("images/skin.png");
    effect->mutable_effect3d()->mutable_material()->set_power(8);
    effect->mutable_abstract()->set_depth_write(true);
    pb::Model_MeshData* hat = model->add_mesh_data();
    hat->set_mesh_name("roof");
    hat->set_node_id("hip");
    pb::Skeleton* skeleton = model->mutable_skeleton();
    skeleton->set_name("rig");
    pb::Skeleton_Bone* root = skeleton->add_bones();
    root->set_name("Hip");
    root->set_id("hip");
    // -1 is set explicitly here, while the leg below leaves its parent index, translation and
    // rotation unset, so both forms pass through the comparison.
    root->set_parent_index(-1);
    Fill(*root->mutable_translation(), 0, 1, 0);
    Fill(*root->mutable_rotation()->mutable_value(), 0, 0, 0, 1);
    pb::Skeleton_Bone* leg = skeleton->add_bones();
    leg->set_name("Leg");
    leg->set_id("leg");
    file.add_models();
    return file;
}

TEST(K3dRoundTripTest, AFileOfEveryMessageReadsBackFieldByField)
{
    const pb::K3dFile written = MakeFile();
    // Fails early if a required field is missing anywhere in the tree, which would also make
    // ParseFromString return false.
    ASSERT_TRUE(written.IsInitialized());
    const std::string bytes = written.SerializeAsString();
    pb::K3dFile read;
    ASSERT_TRUE(read.ParseFromString(bytes));
    ExpectSame(written, read);
    // Spot checks that the comparison sees what the file holds.
    EXPECT_FALSE(read.models(1).has_name());
    EXPECT_FALSE(read.models(0).mesh_data(1).has_flag());
    EXPECT_TRUE(read.models(0).mesh_data(0).has_node_id());
    // Vertex 2 of the coloured mesh: 0x80FF7F00 + 2.
    EXPECT_EQ(read.meshes(1).vertices(2).color().argb(), 0x80FF7F02u);
    EXPECT_EQ(read.skins(0).vertex_skin_data(3).weights_size(), 0);
    // Writing the parsed message again must give the same bytes. This also catches differences
    // that == on floats misses, such as the sign of a zero.
    EXPECT_EQ(read.SerializeAsString(), bytes);
}

TEST(K3dRoundTripTest, TheMessagesNoFileHoldsRoundTripToo)
{
    pb::Mat3 m;
    // The comparison of a whole file never reaches Mat3, so it is filled here with nine distinct
    // values: swapped rows or columns would show.
    Fill(*m.mutable_row0(), 1, 2, 3);
    Fill(*m.mutable_row1(), 4, 5, 6);
    Fill(*m.mutable_row2(), 7, 8, -9);
    pb::Mat3 readM;
    ASSERT_TRUE(readM.ParseFromString(m.SerializeAsString()));
    ExpectSame(m, readM);

    pb::Vec2 v;
    Fill(v, -0.0f, 3.5f);
    pb::Vec2 readV;
    ASSERT_TRUE(readV.ParseFromString(v.SerializeAsString()));
    ExpectSame(v, readV);
    // ExpectSame would accept 0 for -0, so the sign bit is checked apart.
    EXPECT_TRUE(std::signbit(readV.x()));

    pb::Mesh_VertexData empty;
    EXPECT_EQ(empty.SerializeAsString(), "");
    // The length is passed because a std::string made from the bare literal would stop at the zero
    // byte and keep three bytes of the four.
    EXPECT_TRUE(empty.ParseFromString(std::string("\x08\x01\x12\x00", 4)));
    EXPECT_TRUE(empty.IsInitialized());
}

} // namespace
} // namespace QL50
