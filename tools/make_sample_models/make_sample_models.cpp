// Writes content/models/walker.k3d: a figure of four box segments on a chain
// of three bones (hip, spine, neck), skinned with one or two influences a
// vertex, an orange lit effect, a camera looking at it from the front, and a
// two-second "walk" of 16 keys that bends it to and fro. Everything is built
// as engine objects and stored through their own message writers, so the
// file is exactly what the engine would write.
//
// It also writes content/models/walker.dae, the same walker as a COLLADA
// document: the same vertices, bones, weights and keys, textured with
// models/textures/walker.png instead of the orange. Each bone and key is one
// matrix, written as it is to the document and through MatrixToQuat to the
// ".k3d", so the two walkers bend alike.
//
//   make_sample_models <content folder>

#include "core/models/camera.h"
#include "core/models/camera.pb.h"
#include "core/models/k3dfile.pb.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/models/model.pb.h"
#include "core/models/rotations.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skeleton.h"
#include "core/models/skin.pb.h"
#include "core/models/skin_mesh.h"
#include "core/renderer/effect_3d.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace QL50;

namespace {

constexpr int kRows = 5;  // vertex rows up each side face
constexpr int kKeys = 16; // keys of the walk
constexpr float kWalkSeconds = 2.0f;
constexpr float kBoneGap = 1.0f; // the spine and the neck sit one unit above their parents

struct Geometry
{
    std::vector<TVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<TSkinMesh::TVertexSkinData> skin;
};

// The influences of a point at height y: the legs and the head follow one
// bone, the segments between the joints blend their two bones by height.
TSkinMesh::TVertexSkinData InfluencesAt(float y)
{
    TSkinMesh::TVertexSkinData skin;
    auto one = [&](uint16_t bone) {
        skin.joints[0] = bone;
        skin.weights[0] = 1.0f;
    };
    auto two = [&](uint16_t lower, uint16_t upper, float t) {
        if (t <= 0.0f) {
            return one(lower);
        }
        if (t >= 1.0f) {
            return one(upper);
        }
        skin.joints[0] = lower;
        skin.weights[0] = 1.0f - t;
        skin.joints[1] = upper;
        skin.weights[1] = t;
    };
    if (y <= 0.0f) {
        one(0);
    } else if (y <= kBoneGap) {
        two(0, 1, y / kBoneGap);
    } else if (y <= 2.0f * kBoneGap) {
        two(1, 2, (y - kBoneGap) / kBoneGap);
    } else {
        one(2);
    }
    return skin;
}

void AddVertex(Geometry& g, const TVec3& p, const TVec3& n)
{
    TVertex v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
    v.u = p.x;
    v.v = p.y;
    g.vertices.push_back(v);
    g.skin.push_back(InfluencesAt(p.y));
}

// A face of columns x rows vertices about centre, spanned by u (across) and
// v (up), facing normal. Cross(u, v) = -normal, so its triangles are
// clockwise seen from outside: the renderer's 3D effects cull the others.
void AddFace(Geometry& g, const TVec3& centre, const TVec3& u, const TVec3& v, const TVec3& normal, int rows)
{
    const uint16_t first = uint16_t(g.vertices.size());
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < rows; ++j) {
            const float a = float(i) * 2.0f - 1.0f;
            const float b = float(j) / float(rows - 1) * 2.0f - 1.0f;
            AddVertex(g, centre + u * a + v * b, normal);
        }
    }
    for (int j = 0; j + 1 < rows; ++j) {
        const uint16_t bl = uint16_t(first + j);
        const uint16_t tl = uint16_t(first + j + 1);
        const uint16_t tr = uint16_t(first + rows + j + 1);
        const uint16_t br = uint16_t(first + rows + j);
        for (uint16_t index : {bl, tl, tr, bl, tr, br}) {
            g.indices.push_back(index);
        }
    }
}

// A box from bottom to top of half-width w and half-depth d, its side faces
// cut into rows so that the skin bends smoothly.
void AddBox(Geometry& g, float bottom, float top, float w, float d)
{
    const float mid = (bottom + top) * 0.5f;
    const float h = (top - bottom) * 0.5f;
    const TVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    AddFace(g, TVec3(0, mid, -d), x * w, y * h, -z, kRows);  // front, towards the viewer
    AddFace(g, TVec3(0, mid, d), -x * w, y * h, z, kRows);   // back
    AddFace(g, TVec3(-w, mid, 0), -z * d, y * h, -x, kRows); // left
    AddFace(g, TVec3(w, mid, 0), z * d, y * h, x, kRows);    // right
    AddFace(g, TVec3(0, top, 0), x * w, z * d, y, 2);        // top
    AddFace(g, TVec3(0, bottom, 0), x * w, -z * d, -y, 2);   // bottom
}

TMat4 Translation(float x, float y, float z)
{
    TMat4 m;
    m.row[0].w = x;
    m.row[1].w = y;
    m.row[2].w = z;
    return m;
}

// Bone-layout rotations: a turn of the given angle about x (bending
// forward and back) and about z (swaying).
TVec4 AboutX(float radians)
{
    return TVec4(std::sin(radians / 2.0f), 0.0f, 0.0f, std::cos(radians / 2.0f));
}

TVec4 AboutZ(float radians)
{
    return TVec4(0.0f, 0.0f, std::sin(radians / 2.0f), std::cos(radians / 2.0f));
}

TVec4 Compose(const TVec4& a, const TVec4& b)
{
    return TVec4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                 a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

const char* const kBoneIds[3] = {"hip", "spine", "neck"};

// Key k of a bone: its local matrix, rotation and translation in one.
std::vector<std::vector<TMat4>> MakeWalkKeys()
{
    const float degree = float(M_PI / 180.0);
    std::vector<std::vector<TMat4>> keys(3);
    for (int bone = 0; bone < 3; ++bone) {
        for (int k = 0; k < kKeys; ++k) {
            // The last key meets the first, so the walk loops without a jump.
            const float phase = float(2.0 * M_PI) * float(k) / float(kKeys - 1);
            TVec4 rotation;
            switch (bone) {
            case 0:
                rotation = AboutZ(std::sin(phase) * 4.0f * degree);
                break;
            case 1:
                rotation = Compose(AboutX(std::sin(phase) * 14.0f * degree),
                                   AboutZ(-std::sin(phase) * 5.0f * degree));
                break;
            default:
                rotation = AboutX(std::sin(phase) * 10.0f * degree);
                break;
            }
            TMat4 key;
            QuatToMatrix(rotation, key);
            key.row[1].w = bone == 0 ? 0.1f * std::fabs(std::sin(phase)) : kBoneGap;
            keys[size_t(bone)].push_back(key);
        }
    }
    return keys;
}

std::shared_ptr<TSkeletalAnimation> MakeWalk(const std::vector<std::vector<TMat4>>& keys)
{
    std::vector<TSkeletalAnimation::TAnimationChannel> channels(3);
    for (int bone = 0; bone < 3; ++bone) {
        TSkeletalAnimation::TAnimationChannel& channel = channels[size_t(bone)];
        channel.name = str(kBoneIds[bone]);
        for (const TMat4& key : keys[size_t(bone)]) {
            TVec4 rotation;
            MatrixToQuat(rotation, key);
            channel.rotations.push_back(rotation);
            channel.translations.push_back(TVec3(key.row[0].w, key.row[1].w, key.row[2].w));
            channel.scales.push_back(TVec3(1.0f, 1.0f, 1.0f));
        }
    }
    return std::make_shared<TSkeletalAnimation>(str("walk"), channels, kWalkSeconds);
}

// --- The COLLADA walker -------------------------------------------------------

std::string Numbers(const std::vector<float>& values)
{
    std::string text;
    char buffer[32];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.9g", i ? " " : "", double(values[i]));
        text += buffer;
    }
    return text;
}

std::vector<float> MatrixValues(const TMat4& m)
{
    std::vector<float> values;
    for (const TVec4& row : m.row) {
        for (float v : {row.x, row.y, row.z, row.w}) {
            values.push_back(v);
        }
    }
    return values;
}

std::string FloatSource(const std::string& id, const std::vector<float>& values, size_t stride,
                        const std::string& params)
{
    return "    <source id=\"" + id + "\">\n      <float_array id=\"" + id + "-array\" count=\"" +
           std::to_string(values.size()) + "\">" + Numbers(values) +
           "</float_array>\n      <technique_common><accessor source=\"#" + id + "-array\" count=\"" +
           std::to_string(values.size() / stride) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
           "</accessor></technique_common>\n    </source>\n";
}

const char* kXyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                   "<param name=\"Z\" type=\"float\"/>";

std::string WalkerDocument(const Geometry& g, const TSkeleton& skeleton,
                           const std::vector<TMat4>& inverseBinds,
                           const std::vector<std::vector<TMat4>>& keys)
{
    std::vector<float> positions, normals, uvs;
    for (const TVertex& v : g.vertices) {
        positions.insert(positions.end(), {v.x, v.y, v.z});
        normals.insert(normals.end(), {v.nx, v.ny, v.nz});
        // The reader turns t into 1 - t, the engine's v.
        uvs.insert(uvs.end(), {v.u, 1.0f - v.v});
    }
    std::string p;
    for (uint16_t index : g.indices) {
        const std::string i = std::to_string(index);
        p += (p.empty() ? "" : " ") + i + " " + i + " " + i;
    }
    std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                    "  <asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n";
    d += "  <library_images><image "
         "id=\"walker_png\"><init_from>walker.png</init_from></image></library_images>\n"
         "  <library_effects><effect id=\"walker_effect\"><profile_COMMON>\n"
         "    <newparam sid=\"walker_surface\"><surface "
         "type=\"2D\"><init_from>walker_png</init_from></surface>"
         "</newparam>\n"
         "    <newparam sid=\"walker_sampler\"><sampler2D><source>walker_surface</source>"
         "<magfilter>LINEAR</magfilter><wrap_s>WRAP</wrap_s><wrap_t>WRAP</wrap_t></sampler2D></newparam>\n"
         "    <technique sid=\"common\"><lambert>"
         "<ambient><color>0.6 0.6 0.6 1</color></ambient>"
         "<diffuse><texture texture=\"walker_sampler\" texcoord=\"UVSET0\"/></diffuse>"
         "</lambert></technique>\n"
         "  </profile_COMMON></effect></library_effects>\n"
         "  <library_materials><material id=\"walker_material\"><instance_effect url=\"#walker_effect\"/>"
         "</material></library_materials>\n";
    d += "  <library_geometries><geometry id=\"walker_mesh\"><mesh>\n" +
         FloatSource("walker_positions", positions, 3, kXyz) +
         FloatSource("walker_normals", normals, 3, kXyz) +
         FloatSource("walker_uvs", uvs, 2,
                     "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>") +
         "    <vertices id=\"walker_vertices\"><input semantic=\"POSITION\" source=\"#walker_positions\"/>"
         "</vertices>\n    <triangles material=\"body\" count=\"" +
         std::to_string(g.indices.size() / 3) +
         "\">\n      <input semantic=\"VERTEX\" source=\"#walker_vertices\" offset=\"0\"/>\n"
         "      <input semantic=\"NORMAL\" source=\"#walker_normals\" offset=\"1\"/>\n"
         "      <input semantic=\"TEXCOORD\" source=\"#walker_uvs\" offset=\"2\" set=\"0\"/>\n      <p>" +
         p + "</p>\n    </triangles>\n  </mesh></geometry></library_geometries>\n";

    // Skin weights: one index per influence into a list of the weights used.
    std::vector<float> weights;
    std::string vcount, v;
    for (const TSkinMesh::TVertexSkinData& record : g.skin) {
        int n = 0;
        for (int m = 0; m < 4 && record.weights[m] > 0.0f && record.joints[m] != TSkinMesh::kNoJoint; ++m) {
            v += (v.empty() ? "" : " ") + std::to_string(record.joints[m]) + " " +
                 std::to_string(weights.size());
            weights.push_back(record.weights[m]);
            ++n;
        }
        vcount += (vcount.empty() ? "" : " ") + std::to_string(n);
    }
    std::vector<float> binds;
    for (const TMat4& m : inverseBinds) {
        const std::vector<float> values = MatrixValues(m);
        binds.insert(binds.end(), values.begin(), values.end());
    }
    std::string joints;
    for (const TBone& bone : skeleton.GetBones()) {
        joints += (joints.empty() ? "" : " ") + std::string(bone.sid.c_str());
    }
    d += "  <library_controllers><controller id=\"walker_skin\"><skin source=\"#walker_mesh\">\n"
         "    <bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n"
         "    <source id=\"walker_joints\"><Name_array id=\"walker_joints-array\" count=\"" +
         std::to_string(skeleton.GetBones().size()) + "\">" + joints +
         "</Name_array><technique_common><accessor source=\"#walker_joints-array\" count=\"" +
         std::to_string(skeleton.GetBones().size()) +
         "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>\n" +
         FloatSource("walker_binds", binds, 16, "<param name=\"TRANSFORM\" type=\"float4x4\"/>") +
         FloatSource("walker_weights", weights, 1, "<param name=\"WEIGHT\" type=\"float\"/>") +
         "    <joints><input semantic=\"JOINT\" source=\"#walker_joints\"/>"
         "<input semantic=\"INV_BIND_MATRIX\" source=\"#walker_binds\"/></joints>\n"
         "    <vertex_weights count=\"" +
         std::to_string(g.skin.size()) +
         "\"><input semantic=\"JOINT\" source=\"#walker_joints\" offset=\"0\"/>"
         "<input semantic=\"WEIGHT\" source=\"#walker_weights\" offset=\"1\"/>\n      <vcount>" +
         vcount + "</vcount>\n      <v>" + v +
         "</v>\n    </vertex_weights>\n  </skin></controller></library_controllers>\n";

    // The joints as nested nodes, then the node that places the skin.
    std::string nodes;
    const std::vector<TBone>& bones = skeleton.GetBones();
    for (size_t b = 0; b < bones.size(); ++b) {
        nodes += std::string(2 * b + 4, ' ') + "<node id=\"" + bones[b].id.c_str() + "\" sid=\"" +
                 bones[b].sid.c_str() + "\" type=\"JOINT\"><matrix sid=\"transform\">" +
                 Numbers(MatrixValues(bones[b].local)) + "</matrix>\n";
    }
    for (size_t b = bones.size(); b-- > 0;) {
        nodes += std::string(2 * b + 4, ' ') + "</node>\n";
    }
    d += "  <library_visual_scenes><visual_scene id=\"walker\">\n" + nodes +
         "    <node id=\"body\"><instance_controller url=\"#walker_skin\"><skeleton>#hip</skeleton>"
         "<bind_material><technique_common><instance_material symbol=\"body\" target=\"#walker_material\"/>"
         "</technique_common></bind_material></instance_controller></node>\n"
         "  </visual_scene></library_visual_scenes>\n";

    // One matrix channel a joint; the last key time is the walk's length.
    std::vector<float> times;
    for (int k = 0; k < kKeys; ++k) {
        times.push_back(kWalkSeconds * float(k) / float(kKeys - 1));
    }
    d += "  <library_animations>\n";
    for (size_t b = 0; b < keys.size(); ++b) {
        const std::string id = std::string(kBoneIds[b]) + "_walk";
        std::vector<float> values;
        for (const TMat4& key : keys[b]) {
            const std::vector<float> m = MatrixValues(key);
            values.insert(values.end(), m.begin(), m.end());
        }
        d += "   <animation id=\"" + id + "\">\n" +
             FloatSource(id + "_times", times, 1, "<param name=\"TIME\" type=\"float\"/>") +
             FloatSource(id + "_keys", values, 16, "<param name=\"TRANSFORM\" type=\"float4x4\"/>") +
             "    <sampler id=\"" + id + "_sampler\"><input semantic=\"INPUT\" source=\"#" + id +
             "_times\"/><input semantic=\"OUTPUT\" source=\"#" + id +
             "_keys\"/></sampler>\n"
             "    <channel source=\"#" +
             id + "_sampler\" target=\"" + kBoneIds[b] + "/transform\"/>\n   </animation>\n";
    }
    d += "  </library_animations>\n  <scene><instance_visual_scene url=\"#walker\"/></scene>\n</COLLADA>\n";
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_models <content folder>\n");
        return 2;
    }

    // Legs, hips, chest and head, bottom to top.
    Geometry g;
    AddBox(g, -1.0f, 0.0f, 0.35f, 0.2f);
    AddBox(g, 0.0f, kBoneGap, 0.45f, 0.25f);
    AddBox(g, kBoneGap, 2.0f * kBoneGap, 0.55f, 0.3f);
    AddBox(g, 2.0f * kBoneGap, 2.0f * kBoneGap + 0.6f, 0.3f, 0.3f);

    TVertex* vertices = new TVertex[g.vertices.size()];
    std::copy(g.vertices.begin(), g.vertices.end(), vertices);
    auto base = std::make_shared<TMeshImpl>(str("body_bind"), vertices, unsigned(g.vertices.size()),
                                            g.indices, kTriangleList);

    std::vector<TBone> bones = {TBone(str("hip"), str("hip"), TBone::kNoParent, TMat4()),
                                TBone(str("spine"), str("spine"), 0, Translation(0, kBoneGap, 0)),
                                TBone(str("neck"), str("neck"), 1, Translation(0, kBoneGap, 0))};
    auto skeleton = std::make_shared<TSkeleton>(str("walker_rig"), bones);
    // Each bind matrix undoes its bone's bind pose.
    std::vector<TMat4> bind;
    std::vector<str> boneNames;
    for (const TBone& bone : skeleton->GetBones()) {
        bind.push_back(bone.GetWorldMatrix().Inverse());
        boneNames.push_back(bone.sid);
    }
    auto skin = std::make_shared<TSkinMesh>(str("body"), base, g.skin, bind, boneNames);

    auto orange = std::make_shared<T3dEffect>();
    TDeviceMaterial material;
    material.diffuse = TColor(1.0f, 0.55f, 0.1f, 1.0f);
    material.ambient = TColor(1.0f, 0.55f, 0.1f, 1.0f);
    orange->SetMaterial(material);
    orange->SetUseOwnAmbient(true);
    orange->SetAmbient(TColor(0.4f, 0.4f, 0.4f, 1.0f));

    TModel::TMeshDataList entries;
    TModel::TModelMeshData entry(skin);
    entry.effect = orange;
    entries.PushBack(entry);
    TSkinnedModel walker(str("walker"), skeleton, entries, TMat4());

    TCameraImpl camera(str("front"));
    TMat4 view;
    view.SetLookAt(TVec3(0.0f, 0.8f, -6.0f), TVec3(0.0f, 0.8f, 0.0f), TVec3(0.0f, 1.0f, 0.0f));
    camera.SetMatrix(view);

    const std::vector<std::vector<TMat4>> keys = MakeWalkKeys();
    QlProtoBuf::K3dFile file;
    MakeWalk(keys)->WriteToMessage(*file.add_skeletal_animations());
    camera.WriteToMessage(file.add_cameras());
    skin->WriteToSkinMessage(file.add_skins());
    walker.WriteToMessage(*file.add_models());

    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "models";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "walker.k3d";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!file.SerializeToOstream(&out) || !out.flush()) {
        std::fprintf(stderr, "make_sample_models: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu vertices, %zu indices\n", path.c_str(), g.vertices.size(), g.indices.size());

    const std::filesystem::path daePath = folder / "walker.dae";
    std::ofstream dae(daePath, std::ios::binary | std::ios::trunc);
    dae << WalkerDocument(g, *skeleton, bind, keys);
    if (!dae.flush()) {
        std::fprintf(stderr, "make_sample_models: cannot write %s\n", daePath.c_str());
        return 1;
    }
    std::printf("%s written\n", daePath.c_str());
    return 0;
}
