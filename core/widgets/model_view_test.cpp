/*
 * Runs a model view from script to drawn mesh, using a tiny model file built in memory and a fake
 * device that records draws. The fixture registers the file before any dialog asks for it. Loading
 * happens on another thread, so the test waits for the model before it draws and counts the
 * recorded meshes.
 */
#include "core/widgets/model_view.h"

#include "core/models/k3dfile.pb.h"
#include "core/models/message_values.h"
#include "core/models/model.h"
#include "core/renderer/renderer_test_support.h"
#include "core/widgets/widget_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace QL50 {
namespace {

namespace pb = QlProtoBuf;
using widget_test::WidgetTest;

// A file of one triangle on one bone, its model "m" and an animation "a".
std::string TriangleFile()
{
    pb::K3dFile file;
    pb::Mesh& mesh = *file.add_meshes();
    mesh.set_name("tri");
    for (const TVec3& p : {TVec3(0, 0, 0), TVec3(0, 1, 0), TVec3(1, 0, 0)}) {
        Vec3ToMessage(p, *mesh.add_vertices()->mutable_position());
    }
    for (uint32_t i : {0u, 1u, 2u}) {
        mesh.add_indices(i);
    }
    pb::Model& model = *file.add_models();
    model.set_name("m");
    pb::Skeleton_Bone& bone = *model.mutable_skeleton()->add_bones();
    model.mutable_skeleton()->set_name("rig");
    bone.set_name("b");
    bone.set_id("b");
    bone.set_parent_index(-1);
    // The model refers to its mesh by name, so this must match the name set on the mesh above.
    model.add_mesh_data()->set_mesh_name("tri");
    // The animation has a name and no content, which is enough for it to be looked up.
    file.add_skeletal_animations()->set_name("a");
    return file.SerializeAsString();
}

class ModelViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // Skips WidgetTest's own setup because the window system is built here around a device the
        // test can inspect.
        ScriptTestBase::SetUp();
        auto device = std::make_unique<FakeDevice>();
        // The plain pointer is taken before ownership moves into the window system, and is usable
        // only while that keeps the device.
        m_device = device.get();
        MakeWindowSystem(std::move(device), 1024, 768);
        AddFile("models/tri.k3d", TriangleFile());
    }

    TModelView* View(const char* name) { return AsModelView(Find(name)); }

    // The loader thread reads the file; frames do not wait for it.
    void WaitForLoad(TModelView& view)
    {
        // Each GetModel call also makes the view look for its model. The wait gives up after 500
        // sleeps of 2 ms, about a second, without failing, so the caller must check the model
        // itself.
        for (int i = 0; i < 500 && !view.GetModel(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    size_t MeshDraws() const
    {
        // Counting by vertex kind leaves out anything drawn with another vertex layout.
        size_t n = 0;
        for (const auto& draw : m_device->draws) {
            n += draw.kind == kMeshVertex ? 1 : 0;
        }
        return n;
    }

    FakeDevice* m_device = nullptr;
};

TEST_F(ModelViewTest, ScriptsMakeViewsAndChangeTheirModels)
{
    StartDialog(
        "MakeDialog {\n"
        "  ModelView { name = 'v', x = 10, y = 20, w = 200, h = 100,\n"
        "              model = 'models/tri.k3d<m>', animation = 'models/tri.k3d<a>', turn = 90 },\n"
        "  ModelView { name = 'empty', x = 300, y = 20, w = 200, h = 100, model = '', animation = '' },\n"
        "}");
    TModelView* view = View("v");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(View("empty"), nullptr);
    // The rectangle holds edges, not sizes: 10 + 200 = 210 and 20 + 100 = 120.
    EXPECT_EQ(view->GetRect(), TRect(10, 20, 210, 120));
    WaitForLoad(*view);
    ASSERT_TRUE(view->GetModel());
    EXPECT_EQ(view->GetModel()->GetName(), str("m"));
    EXPECT_FALSE(View("empty")->GetModel());

    manager->Draw();
    EXPECT_EQ(MeshDraws(), 1u) << "the empty view draws nothing";
    for (const auto& draw : m_device->draws) {
        if (draw.kind == kMeshVertex) {
            // With row vectors this element copies depth into w, which causes the perspective
            // divide; an orthographic matrix has 0 there.
            EXPECT_EQ(draw.projection.row[2].w, 1.0f) << "a perspective projection";
        }
    }
    EXPECT_TRUE(TRenderer::GetInstance()->GetSceneLights().empty()) << "the scene's lights come back";
    EXPECT_FALSE(TRenderer::GetInstance()->IsIn3d());

    // The file is loaded already: the view knows at once that it has no such
    // model.
    Run("SetModel('v', 'models/tri.k3d<none>', '')");
    EXPECT_FALSE(view->GetModel());
    // Drops the first frame's draws, so the count below covers the second frame alone.
    m_device->draws.clear();
    manager->Draw();
    EXPECT_EQ(MeshDraws(), 0u);
}

} // namespace
} // namespace QL50
