/*
 * Loads ".k3d" containers through LoadContainerFile from bytes served in memory and checks what
 * ends up in their lists, in the asset cache and in the log. The messages are built with the
 * generated classes and serialised, or spoiled on purpose for the failure cases. The last test
 * draws models, to show which mesh each one was really bound to.
 */
#include "core/models/k3d_file.h"

#include "core/assets/asset_manager.h"
#include "core/models/camera.h"
#include "core/models/camera.pb.h"
#include "core/models/model.h"
#include "core/models/model.pb.h"
#include "core/models/model_test_support.h"
#include "core/models/skeletal_animation.h"
#include "core/platform/file_index.h"

#include <gtest/gtest.h>

#include <string>

namespace QL50 {
namespace {

using namespace test;

// Owns the served bytes for the length of a test. The registry is given a bare pointer and a size,
// so the strings in m_files have to stay alive and in place while their names are registered.
class K3dFileTest : public ModelDrawTest
{
protected:
    ~K3dFileTest() override
    {
        // The destructor body runs before the members are destroyed, so each name is withdrawn
        // while its bytes still exist.
        for (const std::string& name : m_names) {
            RegisterMemoryFile(str(name.c_str()), nullptr, 0);
        }
    }

    // Serves the bytes as the file of that name.
    void Serve(const std::string& name, const std::string& bytes)
    {
        // The copy sits in its own heap string, so its address holds when the vector grows.
        m_files.push_back(std::make_unique<std::string>(bytes));
        m_names.push_back(name);
        RegisterMemoryFile(str(name.c_str()), m_files.back()->data(), unsigned(bytes.size()));
    }

    std::shared_ptr<TContainerFile> Load(const char* name) { return LoadContainerFile(str(name), true); }

    // Sums the four lists, so a result of 0 means that each of them is empty.
    size_t Count(TContainerFile& file)
    {
        return file.GetCameras().Size() + file.GetMeshes().Size() + file.GetModels().Size() +
               file.GetAnimations().Size();
    }

    std::vector<std::unique_ptr<std::string>> m_files;
    std::vector<std::string> m_names;
};

// A skin over a one-vertex mesh "skinbase", with one bone "r" and its bind matrix. The inner mesh
// has a name of its own, which lets a test look for it in the cache apart from the skin.
pb::Skin SkinMessage(const char* name)
{
    pb::Skin skin;
    skin.set_name(name);
    *skin.mutable_mesh() = MakeMeshMessage("skinbase", {TVec3(1, 0, 0)}, {0}, 6);
    skin.add_bone_names("r");
    Mat4ToMessage(TMat4(), *skin.add_bind_matrices());
    return skin;
}

// Zero bytes are a valid message with no fields, so the load succeeds instead of failing as a
// short or broken file.
TEST_F(K3dFileTest, AnEmptyFileIsAnEmptyContainer)
{
    Serve("empty.k3d", "");
    auto file = Load("empty.k3d");
    EXPECT_EQ(file->GetLoadState(), TAsset::kLoaded);
    EXPECT_EQ(Count(*file), 0u);
}

// Mixes meshes, a skin, cameras, an animation and models in one file. Order holds within each kind
// only: the skin is added between "first" and "second", yet it comes after both, because skins are
// built once all plain meshes are done.
TEST_F(K3dFileTest, ObjectsGoToTheirListsInFileOrder)
{
    pb::K3dFile message;
    *message.add_meshes() = MakeMeshMessage("first", {TVec3()}, {0}, 6);
    *message.add_skins() = SkinMessage("skin");
    *message.add_meshes() = MakeMeshMessage("second", {TVec3()}, {0}, 6);
    pb::Mesh& odd = *message.add_meshes() = MakeMeshMessage("odd", {TVec3()}, {0}, 6);
    // The builder refuses this type, so "odd" is missing from the list while the rest of the file
    // still loads.
    odd.set_vertex_type(pb::VERTEX_TYPE_4);
    message.add_cameras()->set_name("eye");
    pb::SkeletalAnimation& walk = *message.add_skeletal_animations();
    walk.set_name("walk");
    walk.set_duration(1.0f);
    pb::Model& model = *message.add_models();
    model.set_name("walker");
    model.mutable_skeleton()->set_name("rig");
    model.add_mesh_data()->set_mesh_name("skin");
    model.add_mesh_data()->set_mesh_name("second");
    // No mesh has this name. The entry is left out and the model is still built, with 2 meshes
    // from 3 entries.
    model.add_mesh_data()->set_mesh_name("missing");
    message.add_models()->set_name("static");
    Serve("models/house.k3d", message.SerializeAsString());

    auto file = Load("models/house.k3d");
    ASSERT_EQ(file->GetLoadState(), TAsset::kLoaded);
    std::vector<std::string> meshes;
    for (auto it = file->GetMeshes().Begin(); it != file->GetMeshes().End(); ++it) {
        meshes.push_back((*it)->GetName().c_str());
    }
    EXPECT_EQ(meshes, (std::vector<std::string>{"first", "second", "skin"}));
    EXPECT_TRUE(m_log.Contains("TMeshImpl : Attempt to create a mesh with unknown vertex type 4"));
    ASSERT_EQ(file->GetCameras().Size(), 1u);
    EXPECT_TRUE(file->FindCamera(str("eye")));
    EXPECT_EQ(m_assets.FindAsset("models/house<eye>"), nullptr) << "cameras are not cached";
    EXPECT_TRUE(m_assets.FindAsset("models/house<skinbase>")) << "a skin's base is cached";
    EXPECT_TRUE(std::dynamic_pointer_cast<TSkeletalAnimation>(file->FindAnimation(str("walk"))));
    ASSERT_EQ(file->GetModels().Size(), 1u) << "no model without a skeleton";
    std::shared_ptr<TModel> walker = file->FindModel(str("walker"));
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->GetMeshes().Size(), 2u);
    // The model keeps the order of its mesh entries, and "skin" was named first.
    EXPECT_EQ(walker->GetMeshes().Front().mesh, file->FindMesh(str("skin")));
    EXPECT_EQ(m_assets.FindAsset("models/house<walker>"), walker);
}

TEST_F(K3dFileTest, BadFilesFailWithALineAndAreNotReadAgain)
{
    pb::K3dFile message;
    *message.add_meshes() = MakeMeshMessage("first", {TVec3()}, {0}, 6);
    // The mesh in front of the extra byte is whole, yet the parse fails for the entire file.
    Serve("trailing.k3d", message.SerializeAsString() + std::string(1, '\x07'));
    Serve("garbage.k3d", "\xff\xff\xff");
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {{"trailing.k3d", "not a K3D message"},
                 {"garbage.k3d", "not a K3D message"},
                 {"absent.k3d", "does not open"}};
    for (const auto& c : cases) {
        auto file = Load(c.name);
        EXPECT_EQ(file->GetLoadState(), TAsset::kFailed) << c.name;
        EXPECT_EQ(Count(*file), 0u) << c.name;
        EXPECT_TRUE(m_log.Contains(std::string("TK3dFile::Load: ") + c.name + ": " + c.reason))
            << m_log.Text();
        // Parsing ends before any object is built, so not even the intact mesh of the first file
        // reached the cache.
        EXPECT_EQ(m_assets.FindAsset("trailing<first>"), nullptr);
    }

    // Serving the file now changes nothing: a failed container stays failed.
    auto absent = Load("absent.k3d");
    // Empty bytes would load well, as the first test shows, so the false below can only come from
    // the kept failure.
    Serve("absent.k3d", "");
    EXPECT_FALSE(absent->Load());
    EXPECT_EQ(absent->GetLoadState(), TAsset::kFailed);
}

// Two containers whose meshes share the contained name "a<body>" must each draw their own. The
// vertex x tells them apart: 1 in the first file's bytes, 2 in the second's.
TEST_F(K3dFileTest, ContainersOfOneBaseNameDrawTheirOwnMeshes)
{
    auto fileWith = [](float x) {
        pb::K3dFile message;
        *message.add_meshes() = MakeMeshMessage("body", {TVec3(x, 0, 0)}, {0}, 6);
        pb::Model& model = *message.add_models();
        model.set_name("m");
        model.mutable_skeleton()->set_name("rig");
        model.add_mesh_data()->set_mesh_name("body");
        return message.SerializeAsString();
    };
    Serve("a.k3d", fileWith(1.0f));
    auto a = Load("a.k3d");
    auto holdA = a->FindModel(str("m"));
    // The second file of the same base name loads later, registering its mesh
    // over the first one's name.
    Serve("b.k3d", fileWith(2.0f));
    // Puts new bytes behind a name already in m_names. The old string stays in m_files, so the
    // earlier pointer does not dangle.
    m_files.push_back(std::make_unique<std::string>(fileWith(2.0f)));
    RegisterMemoryFile(str("a.k3d"), m_files.back()->data(), unsigned(m_files.back()->size()));
    // The option makes this a new container, though the path it opens is still "a.k3d", which now
    // holds x = 2.
    auto x = Load("a.k3d?x");
    ASSERT_NE(a, x);
    TAnimationStateLinkList states;
    for (auto& [file, expected] : {std::pair{a, 1.0f}, std::pair{x, 2.0f}}) {
        std::shared_ptr<TModel> model = file->FindModel(str("m"));
        ASSERT_TRUE(model);
        model->Draw(model->GetMeshes(), states, TMat4());
        // The cache holds x's mesh under the shared name by now, so 1 for the first container
        // shows that its model did not look there.
        EXPECT_EQ(DrawnVertex(Draws().back(), 0).x, expected);
    }
    EXPECT_EQ(m_assets.FindAsset("a<body>"), x->FindMesh(str("body"))) << "the latest registration stands";
}

} // namespace
} // namespace QL50
