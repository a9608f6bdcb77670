/*
 * Builds small COLLADA documents from string pieces, reads them, and checks the models, skeletons,
 * skins and animations that come out, in places by drawing them and looking at the posed vertices.
 * The free functions each return one XML fragment, and these fragments refer to each other by
 * fixed ids such as "g" and "c". Read() parses the joined body into m_dae, which Models() and
 * Skins() then query, so a test has to call Read() before either of them. The last test takes
 * another path: it loads two walker files through the asset code and compares how they bend.
 */
#include "core/models/dae_reader.h"

#include "core/assets/asset_manager.h"
#include "core/models/dae_test_support.h"
#include "core/models/rotations.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skeleton.h"
#include "core/models/skin_mesh.h"
#include "core/renderer/effect_3d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace QL50 {
namespace {

using namespace test;

// Corners 0, 1 and 2 lie at the origin, at x = 1 and at y = 1, so a test can tell from a drawn
// position which corner it sees and how far it has moved. The vertex input names "g-vtx" outright,
// and the geometries built here all have the id "g" to go with it.
const std::string kTri = FloatSource("pos", "0 0 0  1 0 0  0 1 0", 3, "XYZ");
const std::string kVertex = "<input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>";

// One triangle with a single index per corner. Joining several results gives a geometry with
// several primitive elements, told apart by their material symbols.
std::string Triangles(const char* material = "m")
{
    return std::string("<triangles count=\"1\" material=\"") + material + "\">" + kVertex +
           "<p>0 1 2</p></triangles>";
}

// The values run row by row, so a translation sits in the fourth place of each row: Matrix(100, 0,
// 0) starts "1 0 0 100.000000 0 1 0 0.000000".
std::string Matrix(float tx, float ty, float tz)
{
    return "<matrix>1 0 0 " + std::to_string(tx) + " 0 1 0 " + std::to_string(ty) + " 0 0 1 " +
           std::to_string(tz) + " 0 0 0 1</matrix>";
}

// A skin controller "c" over geometry "g" with joints named by sids, identity
// inverse binds, and the vertex weights given.
std::string Controller(const std::string& joints, int jointCount, const std::string& weights,
                       const std::string& vertexWeights, const std::string& binds = "")
{
    // Binds passed in replace the identities for all joints at once, so they must hold 16 numbers
    // a joint to agree with the count of 16 * jointCount written below.
    std::string identities = binds;
    if (identities.empty()) {
        for (int j = 0; j < jointCount; ++j) {
            identities += "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
        }
    }
    // Parsed only to count the numbers, so that the count attributes always agree with the text:
    // "0.25 0.75" gives 2.
    std::vector<float> parsed;
    DaeParseFloats(parsed, weights.c_str());
    return "<library_controllers><controller id=\"c\"><skin source=\"#g\">"
           "<source id=\"c-joints\"><Name_array id=\"c-joints-a\" count=\"" +
           std::to_string(jointCount) + "\">" + joints +
           "</Name_array><technique_common><accessor source=\"#c-joints-a\" count=\"" +
           std::to_string(jointCount) +
           "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>"
           "<source id=\"c-binds\"><float_array id=\"c-binds-a\" count=\"" +
           std::to_string(16 * jointCount) + "\">" + identities +
           "</float_array><technique_common><accessor source=\"#c-binds-a\" count=\"" +
           std::to_string(jointCount) +
           "\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"
           "<source id=\"c-w\"><float_array id=\"c-w-a\" count=\"" +
           std::to_string(parsed.size()) + "\">" + weights +
           "</float_array><technique_common><accessor source=\"#c-w-a\" count=\"" +
           std::to_string(parsed.size()) +
           "\"><param name=\"W\" type=\"float\"/></accessor></technique_common></source>"
           "<joints><input semantic=\"JOINT\" source=\"#c-joints\"/><input semantic=\"INV_BIND_MATRIX\" "
           "source=\"#c-binds\"/></joints>" +
           vertexWeights + "</skin></controller></library_controllers>";
}

// Each influence in v is a pair of indices, joint then weight, and vcount says how many pairs each
// vertex takes. With weightFirst both the offsets and the order of the inputs swap, so "1 0" means
// weight 1 on joint 0 instead of joint 1 with weight 0. A reader that ignores the offsets would
// mix the two up.
std::string Weights(int count, const std::string& vcount, const std::string& v, bool weightFirst = false)
{
    const std::string joint = "<input semantic=\"JOINT\" source=\"#c-joints\" offset=\"" +
                              std::string(weightFirst ? "1" : "0") + "\"/>";
    const std::string weight = "<input semantic=\"WEIGHT\" source=\"#c-w\" offset=\"" +
                               std::string(weightFirst ? "0" : "1") + "\"/>";
    return "<vertex_weights count=\"" + std::to_string(count) + "\">" +
           (weightFirst ? weight + joint : joint + weight) + "<vcount>" + vcount + "</vcount><v>" + v +
           "</v></vertex_weights>";
}

// Defines a visual scene and instances it under the same id. Tests that need several scenes, or
// none instanced, write the XML out themselves.
std::string Scene(const std::string& nodes, const char* id = "vs")
{
    return std::string("<library_visual_scenes><visual_scene id=\"") + id + "\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#" + id +
           "\"/></scene>";
}

// Fixture that holds the last document read and hands out its models and skins in their concrete
// types.
class DaeScenes : public ModelDrawTest
{
protected:
    // Each call replaces the document before it, so a loop over cases can read afresh each time. A
    // reference returned earlier dangles after that, while shared pointers taken from the old
    // document keep their objects alive.
    ParsedDae& Read(const std::string& body, const std::string& asset = "")
    {
        m_dae = std::make_unique<ParsedDae>(Collada(body, asset));
        return *m_dae;
    }
    // Keeps one entry for each model of the reader, in order, so the size counts them all. A model
    // of another type would show up as a null pointer, not go missing.
    std::vector<std::shared_ptr<TSkinnedModel>> Models()
    {
        std::vector<std::shared_ptr<TSkinnedModel>> out;
        for (auto it = m_dae->reader->GetModels().Begin(); it != m_dae->reader->GetModels().End(); ++it) {
            out.push_back(std::dynamic_pointer_cast<TSkinnedModel>(*it));
        }
        return out;
    }
    // Unlike Models(), this drops the entries that fail the cast, so plain meshes are left out and
    // an empty result means that no skin was built.
    std::vector<std::shared_ptr<TSkinMesh>> Skins()
    {
        std::vector<std::shared_ptr<TSkinMesh>> out;
        for (const auto& mesh : m_dae->Meshes()) {
            if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) {
                out.push_back(skin);
            }
        }
        return out;
    }

    // Null until Read() is called; Models() and Skins() dereference it without a check.
    std::unique_ptr<ParsedDae> m_dae;
};

// --- Visual scenes ----------------------------------------------------------

TEST_F(DaeScenes, SkeletonReferencesMergeIntoOneRoot)
{
    // Hip holds Spine, which holds Hand and Head side by side. Other is a second root with no
    // ancestor in common with them.
    const std::string tree = "<node id=\"Hip\" sid=\"Hip\"><node id=\"Spine\" sid=\"Spine\">"
                             "<node id=\"Hand\" sid=\"Hand\"/><node id=\"Head\" sid=\"Head\"/></node></node>"
                             "<node id=\"Other\" sid=\"Other\"/>";
    struct Case
    {
        const char* a;
        const char* b;
        const char* root;
    };
    // Three ways for two references to meet: Hip already lies above Hand, so it stays the root;
    // Hand and Head are siblings, so the root moves up to their parent Spine; Hand and Other share
    // no ancestor, so the first one referenced is kept.
    const Case cases[] = {{"Hip", "Hand", "Hip"}, {"Hand", "Head", "Spine"}, {"Hand", "Other", "Hand"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        // Three vertices with one influence each, all joint 0 at weight 0 of the list, which is 1.
        // The joint itself plays no part in the roots checked here.
        const std::string skin = Controller("Hip", 1, "1", Weights(3, "1 1 1", "0 0 0 0 0 0"));
        Read(Geometries(Geometry("g", kTri, Triangles())) + skin +
             Scene(tree + "<node id=\"m1\"><instance_controller url=\"#c\"><skeleton>#" + c.a +
                   "</skeleton></instance_controller></node><node id=\"m2\"><instance_controller url=\"#c\">"
                   "<skeleton>#" +
                   c.b + "</skeleton></instance_controller></node>"));
        auto models = Models();
        // An ASSERT and not an EXPECT, since models[0] below would read past the end of an empty
        // list.
        ASSERT_EQ(models.size(), 1u);
        ASSERT_TRUE(models[0]->GetSkeleton());
        EXPECT_EQ(std::string(models[0]->GetSkeleton()->GetBones().front().id.c_str()), c.root);
        EXPECT_EQ(models[0]->GetMeshes().Size(), 2u) << "both instances share the merged root";
        EXPECT_EQ(Skins().size(), 1u) << "one controller is built once";
    }
}

// The geometry has three parts under the symbols m1, m2 and m3, and the instance binds only m2.
// Each part has to carry the id of the placing node, and only the middle one an effect. The second
// instance names a geometry that does not exist: it is logged and skipped, and the read as a whole
// still succeeds.
TEST_F(DaeScenes, AGeometryInstancePlacesEveryPartWithItsNodeAndBoundMaterial)
{
    // The material's id, "bound", differs from the symbol "m2" on the triangles, so an effect can
    // be found only by way of the instance_material that links the two.
    const std::string effects =
        "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><lambert/>"
        "</technique></profile_COMMON></effect></library_effects><library_materials>"
        "<material id=\"bound\"><instance_effect url=\"#fx\"/></material></library_materials>";
    Read(Geometries(Geometry("g", kTri, Triangles("m1") + Triangles("m2") + Triangles("m3"))) + effects +
         Scene("<node id=\"place\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
               "<instance_material symbol=\"m2\" target=\"#bound\"/></technique_common></bind_material>"
               "</instance_geometry><instance_geometry url=\"#nothing\"/></node>"));
    EXPECT_TRUE(m_dae->reader->IsOk());
    auto models = Models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(std::string(models[0]->GetName().c_str()), "vs");
    EXPECT_FALSE(models[0]->GetSkeleton());
    // One flag a mesh in list order, which shows that the right part got the effect and not just
    // that one of them did.
    std::vector<bool> effects_;
    for (auto it = models[0]->GetMeshes().Begin(); it != models[0]->GetMeshes().End(); ++it) {
        EXPECT_EQ(std::string(it->boneId.c_str()), "place");
        effects_.push_back(it->effect != nullptr);
    }
    EXPECT_EQ(effects_, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(m_log.Contains("instance of nothing skipped"));
}

// Neither controller instance has a skeleton element. "#c" names a controller, which is no
// geometry, so it adds nothing; "#g" does name one and comes out as a plain mesh, which is why no
// skin exists at the end.
TEST_F(DaeScenes, ControllersWithoutASkeletonAreLookedUpAsGeometries)
{
    Read(Geometries(Geometry("g", kTri, Triangles())) +
         Controller("a", 1, "1", Weights(3, "1 1 1", "0 0 0 0 0 0")) +
         Scene("<node id=\"n\"><instance_controller url=\"#c\"/><instance_controller url=\"#g\"/></node>"));
    auto models = Models();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->GetMeshes().Size(), 1u) << "only the url that names a geometry";
    EXPECT_TRUE(Skins().empty());
}

// No scene is instanced here, so the skeleton is asked for directly by the id of its root node. It
// takes its name from that node's sid, "r", and not from the id used to look it up.
TEST_F(DaeScenes, NodesBecomeBones)
{
    Read("<library_visual_scenes><visual_scene id=\"vs\"><node id=\"root\" sid=\"r\">" + Matrix(100, 0, 0) +
             "<node id=\"plain\"><translate>1 2 3</translate><rotate>0 0 1 90</rotate>"
             "<node sid=\"lost\"><node id=\"under\" sid=\"u\"/></node></node></node></visual_scene>"
             "</library_visual_scenes>",
         "<unit meter=\"0.01\"/>");
    std::shared_ptr<TSkeleton> skeleton;
    EXPECT_TRUE(m_dae->reader->GetSkeleton(skeleton, "root"));
    ASSERT_TRUE(skeleton);
    const auto& bones = skeleton->GetBones();
    ASSERT_EQ(bones.size(), 2u) << "a node without an id adds nothing, nor do its children";
    EXPECT_EQ(std::string(skeleton->GetName().c_str()), "r");
    EXPECT_EQ(bones[0].local, Translation(1, 0, 0)) << "100 units of 0.01 m";
    EXPECT_EQ(bones[0].parent, TBone::kNoParent);
    // The node "plain" has an id but no sid. It still becomes a bone, with this text in place of
    // the sid.
    EXPECT_EQ(std::string(bones[1].sid.c_str()), "NOT_A_BONE");
    EXPECT_EQ(bones[1].local, TMat4()) << "only a matrix is read";
    EXPECT_EQ(bones[1].parent, 0u);
    // Asking a second time has to return the same object, not an equal copy.
    std::shared_ptr<TSkeleton> again;
    EXPECT_TRUE(m_dae->reader->GetSkeleton(again, "root"));
    EXPECT_EQ(again, skeleton);
}

// Four scene elements give two models: "vs" is instanced twice and yields one each time, while a
// scene whose nodes place nothing and a scene without an instance yield none.
TEST_F(DaeScenes, TwoScenesMakeTwoModelsWithTheirOwnSkeletons)
{
    Read(Geometries(Geometry("g", kTri, Triangles())) +
         Controller("r", 1, "1", Weights(3, "1 1 1", "0 0 0 0 0 0")) +
         "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"r\" sid=\"r\"/><node id=\"m\">"
         "<instance_controller url=\"#c\"><skeleton>#r</skeleton></instance_controller></node></visual_scene>"
         "<visual_scene id=\"empty\"><node id=\"x\"/></visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url=\"#vs\"/></scene><scene><instance_visual_scene "
         "url=\"#vs\"/></scene>"
         "<scene><instance_visual_scene url=\"#empty\"/></scene><scene/>");
    auto models = Models();
    ASSERT_EQ(models.size(), 2u);
    ASSERT_TRUE(models[0]->GetSkeleton());
    ASSERT_TRUE(models[1]->GetSkeleton());
    EXPECT_NE(models[0]->GetSkeleton(), models[1]->GetSkeleton());
    // The skeletons are separate objects but have the same bones, so their layout tokens agree.
    // The single skin checked next serves both models.
    EXPECT_EQ(models[0]->GetSkeleton()->GetLayoutToken(), models[1]->GetSkeleton()->GetLayoutToken());
    EXPECT_EQ(Skins().size(), 1u);
}

// --- Controllers ------------------------------------------------------------

TEST_F(DaeScenes, InfluencesKeepTheFourHeaviestSharedOut)
{
    struct Case
    {
        const char* name;
        std::string weights;
        std::string vertexWeights;
        TSkinMesh::TVertexSkinData expected[3];
    };
    // Slots that are not listed keep their default values, so the comparison below also checks
    // that the reader leaves unused slots alone. There are four slots, so a list may hold at most
    // four entries.
    auto record = [](std::vector<uint16_t> joints, std::vector<float> weights) {
        TSkinMesh::TVertexSkinData r;
        for (size_t i = 0; i < joints.size(); ++i) {
            r.joints[i] = joints[i];
            r.weights[i] = weights[i];
        }
        return r;
    };
    const TSkinMesh::TVertexSkinData none;
    // The sum of the four weights kept in the case "six": 0.3 + 0.25 + 0.2 + 0.1. Dividing by it
    // makes them add up to 1 again after the others are dropped.
    const float k = 0.85f;
    // Entries are expected heaviest first, and of two equal weights the later one leads: in "six"
    // joints 0 and 5 both have 0.1 and joint 5 is kept, and in "even" joint 1 comes before joint
    // 0. Weights are shared out to a sum of 1, so 2 and 2 become 0.5 each, and a lone 0.25 becomes
    // 1. In "bad" the last vertex claims three influences, but the list ends halfway through its
    // second pair, so joint 1 is left with everything. Vertices with a vcount of 0, or past the
    // end of vcount, keep the default.
    const Case cases[] = {
        {"six",
         "0.1 0.3 0.05 0.2 0.25 0.1",
         Weights(1, "6", "0 0 1 1 2 2 3 3 4 4 5 5"),
         {record({1, 4, 3, 5}, {0.3f / k, 0.25f / k, 0.2f / k, 0.1f / k}), none, none}},
        {"even", "2 2", Weights(2, "2 0", "0 0 1 1"), {record({1, 0}, {0.5f, 0.5f}), none, none}},
        {"weight first",
         "0.25 0.75",
         Weights(3, "1 0 2", "0 0 1 1 0 5", true),
         {record({0}, {1.0f}), none, record({1, 5}, {0.75f, 0.25f})}},
        // -1 is the bind shape; joints past the names and weight indices
        // past the weights read as nothing; influences past "v" are not there.
        {"bad",
         "0.5 0.5",
         Weights(3, "2 1 3", "-1 0 9 1  0 7  1 1 2"),
         {record({0xFFFF, 0xFFFF}, {0.5f, 0.5f}), none, record({1}, {1.0f})}},
        // Weights that add up to nothing keep the default.
        {"zero", "0 1", Weights(1, "2", "0 0 1 0"), {none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read(Geometries(Geometry("g", kTri, Triangles())) +
             Controller("j0 j1 j2 j3 j4 j5", 6, c.weights, c.vertexWeights) +
             Scene("<node id=\"j0\" sid=\"j0\"/><node id=\"m\"><instance_controller "
                   "url=\"#c\"><skeleton>#j0</skeleton>"
                   "</instance_controller></node>"));
        auto skins = Skins();
        ASSERT_EQ(skins.size(), 1u);
        const auto& data = skins[0]->GetSkinData();
        // The skin has a record for each of the triangle's three vertices, even in the cases whose
        // vertex_weights cover only one or two.
        ASSERT_EQ(data.size(), 3u);
        for (int v = 0; v < 3; ++v) {
            for (int m = 0; m < 4; ++m) {
                EXPECT_EQ(data[size_t(v)].joints[m], c.expected[v].joints[m])
                    << "vertex " << v << " slot " << m;
                EXPECT_NEAR(data[size_t(v)].weights[m], c.expected[v].weights[m], 1e-6f)
                    << "vertex " << v << " slot " << m;
            }
        }
    }
}

TEST_F(DaeScenes, InverseBindsFollowTheUnitAndTheBindShape)
{
    // The inverse of a bind pose at (0, 100, 0), times a bind shape moved by
    // (0, 0, 200): at 0.01 m a unit, the pose is at (0, 1, 0), the shape at
    // (0, 0, 2).
    const std::string binds = "1 0 0 0 0 1 0 -100 0 0 1 0 0 0 0 1";
    std::string skin = Controller("j", 1, "1", Weights(3, "1 1 1", "0 0 0 0 0 0"), binds);
    // The first "<source" is the joint source, because the skin's own source attribute has no
    // angle bracket before it. The matrix therefore lands as the first child of the skin element.
    skin.replace(skin.find("<source"), 0,
                 "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 200 0 0 0 1</bind_shape_matrix>");
    Read(Geometries(Geometry("g", kTri, Triangles() + Triangles("n"))) + skin +
             Scene("<node id=\"j\" sid=\"j\"/><node id=\"m\"><instance_controller "
                   "url=\"#c\"><skeleton>#j</skeleton>"
                   "</instance_controller></node>"),
         "<unit meter=\"0.01\"/>");
    auto skins = Skins();
    // The geometry has two triangles elements, and each becomes a skin of its own. Both are named
    // after the controller, as the last check shows.
    ASSERT_EQ(skins.size(), 2u) << "one skin a primitive element";
    const TMat4& bind = skins[0]->GetBones().at(0).bind;
    // The translation is in the w of each row: -100 * 0.01 gives -1 from the inverse bind and 200
    // * 0.01 gives 2 from the bind shape. A missing unit on either side, or a missing bind shape,
    // would show here.
    EXPECT_NEAR(bind.row[1].w, -1.0f, 1e-5f);
    EXPECT_NEAR(bind.row[2].w, 2.0f, 1e-5f);
    EXPECT_EQ(std::string(skins[1]->GetName().c_str()), "c");
}

TEST_F(DaeScenes, SkinsOfTwoUnnamedSkeletonsOfDifferentSizesPoseApart)
{
    // One controller under two roots without sids: both skeletons are named
    // "NOT_A_BONE", with different bones at the joint's place.
    Read(Geometries(Geometry("g", kTri, Triangles())) +
         Controller("j", 1, "1", Weights(3, "1 1 1", "0 0 0 0 0 0")) +
         "<library_visual_scenes><visual_scene id=\"a\"><node id=\"ra\">" + Matrix(1, 0, 0) +
         "<node id=\"ja\" sid=\"j\">" + Matrix(0, 1, 0) +
         "</node></node><node id=\"ma\"><instance_controller url=\"#c\"><skeleton>#ra</skeleton>"
         "</instance_controller></node></visual_scene><visual_scene id=\"b\"><node id=\"rb\"><node id=\"xb\">"
         "<node id=\"jb\" sid=\"j\">" +
         Matrix(0, 0, 5) +
         "</node></node></node><node id=\"mb\"><instance_controller url=\"#c\"><skeleton>#rb</skeleton>"
         "</instance_controller></node></visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url=\"#a\"/></scene><scene><instance_visual_scene "
         "url=\"#b\"/></scene>");
    auto models = Models();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(std::string(models[0]->GetSkeleton()->GetName().c_str()), "NOT_A_BONE");
    EXPECT_EQ(std::string(models[1]->GetSkeleton()->GetName().c_str()), "NOT_A_BONE");
    // Both models draw this one skin, and each Draw() overwrites its posed vertices, so a position
    // has to be checked before the other model draws.
    auto skin = Skins().at(0);
    TAnimationStateLinkList none;
    // Joint "j" is bone 1 under "ra" but bone 2 under "rb", where bone 1 is "xb" with no movement.
    // Vertex 0 starts at the origin, so it lands at (1, 0, 0) + (0, 1, 0) in the first model and
    // at (0, 0, 5) in the second. A bone index kept from the first model would give (0, 0, 0) in
    // the second. The second round checks that switching back works too.
    for (int round = 0; round < 2; ++round) {
        models[0]->Draw(models[0]->GetMeshes(), none, TMat4());
        EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[0]), TVec3(1, 1, 0)));
        models[1]->Draw(models[1]->GetMeshes(), none, TMat4());
        EXPECT_TRUE(ExpectVec(PositionOf(skin->GetVertices()[0]), TVec3(0, 0, 5)));
    }
}

// References to "j" and "holder" merge at "root", so the node that places the skin is itself a
// bone of the skeleton. Its matrix, 50 along x, must then not be applied to the skin: corner 1
// stays at x = 1, and the world matrix stays the identity.
TEST_F(DaeScenes, ASkinPlacedByANodeThatIsABoneIsNotMovedByIt)
{
    Read(Geometries(Geometry("g", kTri, Triangles())) +
         Controller("j", 1, "1", Weights(3, "1 1 1", "0 0 0 0 0 0")) +
         Scene("<node id=\"root\" sid=\"root\"><node id=\"j\" sid=\"j\"/><node id=\"holder\" sid=\"h\">" +
               Matrix(50, 0, 0) +
               "<instance_controller url=\"#c\"><skeleton>#j</skeleton><skeleton>#holder</skeleton>"
               "</instance_controller></node></node>"));
    auto models = Models();
    ASSERT_EQ(models.size(), 1u);
    ASSERT_TRUE(models[0]->GetSkeleton());
    EXPECT_EQ(std::string(models[0]->GetSkeleton()->GetBones().front().id.c_str()), "root");
    EXPECT_EQ(std::string(models[0]->GetMeshes().Front().boneId.c_str()), "holder");
    // With no animation states the bones stay in the pose the nodes give them.
    TAnimationStateLinkList none;
    models[0]->Draw(models[0]->GetMeshes(), none, TMat4());
    const auto& draws = Draws();
    ASSERT_FALSE(draws.empty());
    EXPECT_TRUE(ExpectVec(PositionOf(DrawnVertex(draws.back(), 1)), TVec3(1, 0, 0)));
    EXPECT_EQ(draws.back().world, TMat4()) << "no bone's matrix around the skin";
}

// --- Animations -------------------------------------------------------------

std::string Channel(const std::string& id, const std::string& target, const std::string& times,
                    const std::string& matrices, int matrixCount)
{
    // Counted by parsing, so an empty text gives a channel with 0 times. The matrix count comes
    // from the caller and may differ from the number of times, which the tests use on purpose. The
    // id goes in front of every source and sampler id to keep several channels in one document
    // apart.
    std::vector<float> t;
    DaeParseFloats(t, times.c_str());
    return "<animation id=\"" + id + "\"><source id=\"" + id + "-t\"><float_array id=\"" + id +
           "-ta\" count=\"" + std::to_string(t.size()) + "\">" + times +
           "</float_array><technique_common><accessor source=\"#" + id + "-ta\" count=\"" +
           std::to_string(t.size()) +
           "\"><param name=\"TIME\" type=\"float\"/></accessor></technique_common></source><source id=\"" +
           id + "-k\"><float_array id=\"" + id + "-ka\" count=\"" + std::to_string(16 * matrixCount) + "\">" +
           matrices + "</float_array><technique_common><accessor source=\"#" + id + "-ka\" count=\"" +
           std::to_string(matrixCount) +
           "\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"
           "<sampler id=\"" +
           id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
           "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-k\"/></sampler><channel source=\"#" + id +
           "-s\" target=\"" + target + "\"/></animation>";
}

// Two row by row matrices: the identity, then a move of 2 along x.
const std::string kTwoKeys = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 2 0 1 0 0 0 0 1 0 0 0 0 1";

// In the first library only "a", "b" and "g" are usable. "c" aims at a single matrix element, "d"
// and "e" at something other than a whole matrix, and "f" has no times. Both "transform" and
// "matrix" are accepted after the slash, and the part before it becomes the channel's name. The
// third library has nothing but a translate channel, so it makes no animation, yet the read still
// succeeds.
TEST_F(DaeScenes, MatrixChannelsMakeOneAnimationALibrary)
{
    Read("<library_animations>" + Channel("a", "Bone01/transform", "0 2.5", kTwoKeys, 2) +
             Channel("b", "Bone02/matrix", "0 4", kTwoKeys, 2) +
             Channel("c", "Bone03/transform(3)(2)", "0 9", kTwoKeys, 2) +
             Channel("d", "Bone04/translate", "0 9", kTwoKeys, 2) +
             Channel("e", "Bone05/rotateX.ANGLE", "0 9", kTwoKeys, 2) +
             Channel("f", "Bone06/transform", "", kTwoKeys, 2) +
             Channel("g", "Bone07/transform", "0 1 2", kTwoKeys, 2) +
             "</library_animations><library_animations>" +
             Channel("h", "Bone01/transform", "-2 -1", kTwoKeys, 2) +
             "</library_animations><library_animations>" +
             Channel("i", "Bone01/translate", "0 1", kTwoKeys, 2) + "</library_animations>",
         "<unit meter=\"0.5\"/>");
    EXPECT_TRUE(m_dae->reader->IsOk());
    std::vector<std::shared_ptr<TSkeletalAnimation>> animations;
    for (auto it = m_dae->reader->GetAnimations().Begin(); it != m_dae->reader->GetAnimations().End(); ++it) {
        animations.push_back(std::dynamic_pointer_cast<TSkeletalAnimation>(*it));
    }
    ASSERT_EQ(animations.size(), 2u) << "a library without a usable channel makes none";
    EXPECT_EQ(std::string(animations[0]->GetAnimationName().c_str()), "animation");
    // The latest key among the channels kept, from "b"; the 9 of the skipped channels does not
    // count. The second animation has keys only at -2 and -1, and its duration is 0 rather than
    // negative.
    EXPECT_EQ(animations[0]->GetDuration(), 4.0f);
    EXPECT_EQ(animations[1]->GetDuration(), 0.0f);
    std::vector<std::string> names;
    for (const auto& channel : animations[0]->GetChannels()) {
        names.push_back(channel.name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Bone01", "Bone02", "Bone07"}));
    const auto& first = animations[0]->GetChannels()[0];
    ASSERT_EQ(first.translations.size(), 2u);
    // The second key moves by 2 and the unit is 0.5 m, which gives 1.
    EXPECT_TRUE(ExpectVec(first.translations[1], TVec3(1, 0, 0))) << "translation times the unit";
    EXPECT_EQ(animations[0]->GetChannels()[2].rotations.size(), 2u) << "three times, two matrices: two keys";
    EXPECT_TRUE(m_log.Contains("Bone03/transform(3)(2) skipped"));
    EXPECT_TRUE(m_log.Contains("Bone06/transform skipped"));
}

TEST(DaeKeys, MatricesSplitIntoRotationTranslationAndScale)
{
    TMat4 rotation;
    // A turn of 0.8 radians about y, written as a quaternion with the sine and cosine of half the
    // angle.
    const TVec4 q = TVec4(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f));
    QuatToMatrix(q, rotation);
    TMat4 uniform = rotation;
    // Doubles the three axis columns and leaves w alone, since the translation is kept there and
    // is set separately below.
    for (TVec4& row : uniform.row) {
        row = TVec4(row.x * 2.0f, row.y * 2.0f, row.z * 2.0f, row.w);
    }
    uniform.row[3] = TVec4(0, 0, 0, 1);
    uniform.row[0].w = 3.0f;
    uniform.row[1].w = -1.0f;
    uniform.row[2].w = 0.5f;
    TVec4 r;
    TVec3 t, s;
    DaeDecomposeKey(uniform, r, t, s);
    EXPECT_TRUE(ExpectVec(t, TVec3(3, -1, 0.5f)));
    EXPECT_TRUE(ExpectVec(s, TVec3(2, 2, 2)));
    // A quaternion and its negative stand for the same rotation, so the absolute value of the dot
    // product is compared with 1 instead of the components one by one.
    EXPECT_NEAR(std::fabs(r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w), 1.0f, 1e-5f);

    TMat4 scale;
    scale.row[0].x = 1.0f;
    scale.row[1].y = 2.0f;
    scale.row[2].z = 3.0f;
    // With the scale on the right, each column of the product is an axis of the rotation times its
    // own factor, so the column lengths are 1, 2 and 3. Measured along the rows the factors would
    // mix: the first row is about 2.26 long.
    DaeDecomposeKey(rotation * scale, r, t, s);
    EXPECT_TRUE(ExpectVec(s, TVec3(1, 2, 3)));
    EXPECT_NEAR(std::fabs(r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w), 1.0f, 1e-5f);
}

// --- The sample walker, both files -------------------------------------------

std::string ReadContent(const std::string& relative)
{
    // The content folder is found two levels above the fixtures. Without the variable the path is
    // relative, so the test has to run from the folder that holds "tests". A file that cannot be
    // opened gives an empty string and no error, which is why the caller checks for that.
    const char* fixtures = std::getenv("QL_TEST_FIXTURES");
    std::ifstream in(std::string(fixtures ? fixtures : "tests/fixtures") + "/../../content/" + relative,
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(DaeScenes, TheTwoSampleWalkersBendAlike)
{
    MemoryFiles files;
    const std::string dae = ReadContent("models/walker.dae");
    const std::string k3d = ReadContent("models/walker.k3d");
    ASSERT_FALSE(dae.empty());
    ASSERT_FALSE(k3d.empty());
    files.Serve("models/walker.dae", dae);
    files.Serve("models/walker.k3d", k3d);
    // Static, so these bytes stay in place after the test ends, unlike the two model files above.
    static const std::string png = ReadContent("models/textures/walker.png");
    files.ServeLasting("models/textures/walker.png", png);
    auto daeFile = LoadContainerFile(str("models/walker.dae"), true);
    auto k3dFile = LoadContainerFile(str("models/walker.k3d"), true);
    ASSERT_EQ(daeFile->GetLoadState(), TAsset::kLoaded) << m_log.Text();
    ASSERT_EQ(k3dFile->GetLoadState(), TAsset::kLoaded);
    auto daeModel = daeFile->FindModel(str("walker"));
    auto k3dModel = k3dFile->FindModel(str("walker"));
    // The .dae animation goes by the fixed name that the reader gives to a library's animation,
    // while the .k3d file has a name of its own for the same walk.
    auto daeWalk = daeFile->FindAnimation(str("animation"));
    auto k3dWalk = k3dFile->FindAnimation(str("walk"));
    ASSERT_TRUE(daeModel && k3dModel && daeWalk && k3dWalk);
    EXPECT_EQ(daeWalk->GetDuration(), k3dWalk->GetDuration());
    auto daeSkin = std::dynamic_pointer_cast<TSkinMesh>(daeModel->GetMeshes().Front().mesh);
    auto k3dSkin = std::dynamic_pointer_cast<TSkinMesh>(k3dModel->GetMeshes().Front().mesh);
    ASSERT_TRUE(daeSkin && k3dSkin);
    // The skin is registered under the file's path without its extension, with the controller id
    // in angle brackets. The bare ids must find nothing, so equal ids in two files do not collide.
    EXPECT_EQ(m_assets.FindAsset("models/walker<walker_skin>"), daeSkin);
    EXPECT_EQ(m_assets.FindAsset("walker_skin"), nullptr) << "no bare controller id";
    EXPECT_EQ(m_assets.FindAsset("walker_mesh"), nullptr) << "no bare geometry id";
    auto effect = std::dynamic_pointer_cast<T3dEffect>(daeModel->GetMeshes().Front().effect);
    ASSERT_TRUE(effect);
    ASSERT_TRUE(effect->GetTexture()) << m_log.Text();
    EXPECT_EQ(std::string(effect->GetTexture()->GetName().c_str()), "models/textures/walker.png");

    for (float time : {0.0f, 0.5f, 1.25f}) {
        SCOPED_TRACE(time);
        TAnimationStateLinkList daeStates, k3dStates;
        daeStates.PushBack(StateAt(daeWalk, 1.0f, time));
        k3dStates.PushBack(StateAt(k3dWalk, 1.0f, time));
        daeModel->Draw(daeModel->GetMeshes(), daeStates, TMat4());
        k3dModel->Draw(k3dModel->GetMeshes(), k3dStates, TMat4());
        // The base meshes hold the unposed vertices, while GetVertices() on a skin holds the
        // result of the Draw() calls just above, so those have to come first.
        const TVertex* daeBind = daeSkin->GetBaseMesh()->GetVertices();
        const TVertex* k3dBind = k3dSkin->GetBaseMesh()->GetVertices();
        const unsigned k3dCount = k3dSkin->GetVertexCount();
        unsigned matched = 0;
        // Vertices are paired by their unposed position because the two files need not list them
        // in the same order. The first partner found is enough, so vertices that share a position
        // are expected to bend alike.
        for (unsigned i = 0; i < daeSkin->GetVertexCount(); ++i) {
            for (unsigned j = 0; j < k3dCount; ++j) {
                if (Near(PositionOf(daeBind[i]), PositionOf(k3dBind[j]), 1e-6f)) {
                    EXPECT_TRUE(ExpectVec(PositionOf(daeSkin->GetVertices()[i]),
                                          PositionOf(k3dSkin->GetVertices()[j])))
                        << "vertex " << i;
                    ++matched;
                    break;
                }
            }
        }
        // Without this count a .dae vertex that has no partner would go unchecked and the test
        // would still pass.
        EXPECT_EQ(matched, daeSkin->GetVertexCount());
    }
}

} // namespace
} // namespace QL50
