// Skinning and model files, each against a baseline measured in the same run.
//
// BM_ApplySkeletonAgainstPlainLoop poses a skin of 10,000 vertices, four
// influences a vertex, on a chain of 32 bones with TSkinMesh::ApplySkeleton,
// against a plain loop that does the same sums over flat arrays of the same
// data (bone matrices included). The counter "ratio" is skin time over loop
// time.
//
// BM_K3dLoadAgainstParse loads a ".k3d" file holding that skin, its model and
// skeleton through TK3dFile::Load (read, parse, build and register every
// object), against parsing the same bytes with ParseFromArray alone.
//
// BM_DaeLoadAgainstParse loads a ".dae" document of one "triangles" element
// over a 100 x 100 grid (10,000 vertices with positions, normals and one
// texture set) through TDaeFile::Load, against TinyXML's own parse of the
// same bytes.
//
// BM_SkinnedDaeLoadAgainstParse does the same for a skinned, animated
// document: that grid skinned by a controller over 32 joints with four
// influences a vertex, the joints as nodes of a visual scene, and 50 matrix
// keys a joint.
//
// BM_DaeWalkerDrawAgainstK3dWalker draws the sample's COLLADA walker and its
// ".k3d" walker, 1,000 draws each, posed by their walks, on the tests'
// recording device; the ratio is COLLADA time over ".k3d" time.
#include "core/assets/asset_manager.h"
#include "core/models/dae_file.h"
#include "core/models/k3d_file.h"
#include "core/models/k3dfile.pb.h"
#include "core/models/mesh.h"
#include "core/models/model.h"
#include "core/models/model.pb.h"
#include "core/models/skeleton.h"
#include "core/models/skin.pb.h"
#include "core/models/skin_mesh.h"
#include "core/platform/file_index.h"
#include "core/renderer/animation.h"
#include "core/renderer/renderer_test_support.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace QL50;

// Indices are stored as uint16_t in Rig, so kGrid squared must stay within 65,536; at 100 the
// largest index is 9,999.
constexpr int kGrid = 100; // 100 x 100 vertices
constexpr int kVertices = kGrid * kGrid;
// Both the Rig chain and the joints of the skinned document take their count from here, so one
// change moves both benchmarks.
constexpr int kBones = 32;
// PlainSkin's loops, the "4 " entries of vcount and Rig's weight of 0.25 write the four out by
// hand, so they must change together with this constant.
constexpr int kInfluences = 4;

// Writes only the last column; the rest is left to TMat4's default constructor. The offset sits in
// each row's w, the layout that PlainSkin::Pose reads back as elements 3, 7 and 11.
TMat4 Translation(float x, float y, float z)
{
    TMat4 m;
    m.row[0].w = x;
    m.row[1].w = y;
    m.row[2].w = z;
    return m;
}

// A sheet of vertices up a chain of bones, each vertex on the four bones
// nearest its height.
struct Rig
{
    std::shared_ptr<TMeshImpl> base;
    // Kept after the skin mesh is built so that PlainSkin can copy the same joints and weights.
    std::vector<TSkinMesh::TVertexSkinData> skin;
    std::shared_ptr<TSkeleton> skeleton;
    std::shared_ptr<TSkinMesh> skinMesh;

    // Builds mesh, skin records and skeleton, poses the skeleton, and only then makes the skin
    // mesh. The pose is set once, so each timed call works on the same bones.
    Rig()
    {
        // The raw array goes to the TMeshImpl constructor below; nothing in this constructor
        // deletes it.
        TVertex* vertices = new TVertex[kVertices];
        std::vector<uint16_t> indices;
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                TVertex& v = vertices[y * kGrid + x];
                v.x = float(x) * 0.1f;
                // Spreads the 100 rows over the chain's height in units of one bone: row 50 lies
                // at 16.0 and row 99 at 31.68.
                v.y = float(y) * float(kBones) / float(kGrid);
                v.z = std::sin(float(x) * 0.3f);
                v.nz = -1.0f;
                // The last column and the last row start no quad, which leaves 99 x 99 quads, or
                // 19,602 triangles.
                if (x + 1 < kGrid && y + 1 < kGrid) {
                    const uint16_t a = uint16_t(y * kGrid + x);
                    // Two triangles that share the diagonal from a to a + 101: (a, a + 100, a +
                    // 101) and (a, a + 101, a + 1).
                    for (int i : {0, kGrid, kGrid + 1, 0, kGrid + 1, 1}) {
                        indices.push_back(uint16_t(a + i));
                    }
                }
                TSkinMesh::TVertexSkinData record;
                // Takes the bone at or below the vertex and the three above it. The cap keeps the
                // last joint inside the chain: at height 31.68 the bone would be 31, but it
                // becomes 28 and the joints are 28 to 31.
                const int bone = std::min(int(v.y), kBones - kInfluences);
                for (int j = 0; j < kInfluences; ++j) {
                    record.joints[j] = uint16_t(bone + j);
                    // Four equal weights sum to 1, and as none is zero the plain loop's early exit
                    // is not taken on this data: both sides blend all four influences.
                    record.weights[j] = 0.25f;
                }
                // Records are pushed in the order in which the vertices are filled, so skin[i]
                // belongs to vertices[i]; PlainSkin relies on that.
                skin.push_back(record);
            }
        }
        base =
            std::make_shared<TMeshImpl>(str("sheet"), vertices, unsigned(kVertices), indices, kTriangleList);
        std::vector<TBone> bones;
        std::vector<TMat4> bind;
        std::vector<str> names;
        for (int i = 0; i < kBones; ++i) {
            const str name = StrPrintf("bone%d", i);
            // Each bone stands one unit above its parent, so bone i rests at height i. A parent
            // has a lower index than its child, and the root carries kNoParent.
            bones.emplace_back(name, name, i == 0 ? TBone::kNoParent : uint32_t(i - 1),
                               Translation(0.0f, i == 0 ? 0.0f : 1.0f, 0.0f));
            // The inverse of the bone's resting world matrix: bone 5 rests at height 5 and gets -5
            // here, so that in the rest pose world times bind leaves a vertex where it was.
            bind.push_back(Translation(0.0f, -float(i), 0.0f));
            names.push_back(name);
        }
        skeleton = std::make_shared<TSkeleton>(str("chain"), bones);
        // A pose: every bone turned a little about x and z.
        for (TBone& bone : skeleton->GetBones()) {
            // The four numbers have a length of about 0.9997, so they are normalised to make a
            // proper rotation.
            bone.rotation = TVec4(0.05f, 0.0f, 0.03f, 0.998f);
            bone.rotation.Normalize();
            // Copies the offset out of the local matrix, so that the posed bone keeps its distance
            // of one unit from its parent.
            bone.translation = TVec3(bone.local.row[0].w, bone.local.row[1].w, bone.local.row[2].w);
            bone.scale = TVec3(1.0f, 1.0f, 1.0f);
        }
        // Has to follow the loop above: PlainSkin::Pose reads the world matrices and does not
        // update them itself.
        skeleton->UpdateWorldTransforms();
        // bind and names run parallel to the bones, entry i of each describing bone i.
        skinMesh = std::make_shared<TSkinMesh>(str("skin"), base, skin, bind, names);
    }
};

// The same posing as flat arrays: matrices as 16 floats, joints and weights
// side by side.
struct PlainSkin
{
    std::vector<float> bind, skinning, normal; // 16 a bone
    std::vector<float> positions, normals;     // 3 a vertex
    std::vector<uint16_t> joints;              // 4 a vertex
    std::vector<float> weights;                // 4 a vertex
    // Sized once in the constructor, so that Pose writes in place and no allocation falls into the
    // timed loop.
    std::vector<float> outPositions, outNormals;

    // Copies everything Pose needs apart from the skeleton. The vertices come from the base mesh,
    // not from the skin mesh, whose vertices are the posed result.
    explicit PlainSkin(const Rig& rig)
    {
        const TVertex* v = static_cast<const TMeshImpl&>(*rig.base).GetVertices();
        for (int i = 0; i < kVertices; ++i) {
            positions.insert(positions.end(), {v[i].x, v[i].y, v[i].z});
            normals.insert(normals.end(), {v[i].nx, v[i].ny, v[i].nz});
            for (int j = 0; j < 4; ++j) {
                joints.push_back(rig.skin[size_t(i)].joints[j]);
                weights.push_back(rig.skin[size_t(i)].weights[j]);
            }
        }
        // Stored in the skin mesh's bone order, while Pose walks the skeleton's bones by the same
        // index. The two agree because Rig fills bones, bind matrices and names in one loop.
        for (const TSkinMesh::TBoneMatrices& m : rig.skinMesh->GetBones()) {
            Append(bind, m.bind);
        }
        skinning.resize(bind.size());
        normal.resize(bind.size());
        outPositions.resize(positions.size());
        outNormals.resize(normals.size());
    }

    // Lays a matrix down row by row, so element (r, c) of bone b is found at b * 16 + r * 4 + c.
    static void Append(std::vector<float>& out, const TMat4& m)
    {
        for (const TVec4& row : m.row) {
            out.insert(out.end(), {row.x, row.y, row.z, row.w});
        }
    }

    // Works in two passes: first a skinning and a normal matrix for each bone, then the weighted
    // blend for each vertex. The matrices are rebuilt on each call, so their cost is part of the
    // measured time.
    void Pose(const TSkeleton& skeleton)
    {
        const auto& bones = skeleton.GetBones();
        for (size_t b = 0; b < bones.size(); ++b) {
            TMat4 bindMatrix;
            for (int r = 0; r < 4; ++r) {
                bindMatrix.row[r] = TVec4(bind[b * 16 + size_t(r) * 4], bind[b * 16 + size_t(r) * 4 + 1],
                                          bind[b * 16 + size_t(r) * 4 + 2], bind[b * 16 + size_t(r) * 4 + 3]);
            }
            // Read from right to left: the bind matrix takes a vertex from the mesh's space into
            // the bone's, and the world matrix then puts it where the posed bone is.
            const TMat4 s = bones[b].GetWorldMatrix() * bindMatrix;
            // The inverse transpose keeps normals perpendicular to the surface even under uneven
            // scaling. For an affine matrix it also moves the translation into the bottom row, so
            // q[3], q[7] and q[11] below are zero.
            const TMat4 n = s.Inverse().Transpose();
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    skinning[b * 16 + size_t(r * 4 + c)] = (&s.row[r].x)[c];
                    normal[b * 16 + size_t(r * 4 + c)] = (&n.row[r].x)[c];
                }
            }
        }
        for (size_t i = 0; i < size_t(kVertices); ++i) {
            const float* p = &positions[i * 3];
            const float* nv = &normals[i * 3];
            float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
            for (size_t j = 0; j < 4; ++j) {
                const float w = weights[i * 4 + j];
                // The first zero weight ends the vertex, so influences must be packed to the
                // front; one placed after a zero would be ignored.
                if (w == 0.0f) {
                    break;
                }
                const float* m = &skinning[size_t(joints[i * 4 + j]) * 16];
                // Only three rows are evaluated, since the fourth row of an affine matrix is 0, 0,
                // 0, 1 and yields nothing to store.
                px += w * (m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3]);
                py += w * (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]);
                pz += w * (m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]);
                const float* q = &normal[size_t(joints[i * 4 + j]) * 16];
                float ax = q[0] * nv[0] + q[1] * nv[1] + q[2] * nv[2] + q[3];
                float ay = q[4] * nv[0] + q[5] * nv[1] + q[6] * nv[2] + q[7];
                float az = q[8] * nv[0] + q[9] * nv[1] + q[10] * nv[2] + q[11];
                // Each bone's normal is brought to unit length before it is weighted, so that a
                // bone with scale does not pull the blend harder than its weight says.
                const float length = std::sqrt(ax * ax + ay * ay + az * az);
                // A normal of zero length stays zero instead of turning into NaN through a
                // division by zero.
                if (length != 0.0f) {
                    ax /= length;
                    ay /= length;
                    az /= length;
                }
                nx += w * ax;
                ny += w * ay;
                nz += w * az;
            }
            // A blend of unit vectors is shorter than one unless they all agree: two at right
            // angles with half the weight each give about 0.707. The sum is therefore normalised
            // once more.
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (length != 0.0f) {
                nx /= length;
                ny /= length;
                nz /= length;
            }
            float* out = &outPositions[i * 3];
            out[0] = px;
            out[1] = py;
            out[2] = pz;
            float* outN = &outNormals[i * 3];
            outN[0] = nx;
            outN[1] = ny;
            outN[2] = nz;
        }
    }
};

// Uses the steady clock, so that an adjustment of the system time during a run cannot distort or
// reverse a measurement.
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Poses the skin and the plain arrays in turn, 20 times an iteration, so that a slow spell of the
// machine falls on both sides of the ratio rather than on one.
void BM_ApplySkeletonAgainstPlainLoop(benchmark::State& state)
{
    Rig rig;
    PlainSkin plain(rig);
    double skinSeconds = 0.0, plainSeconds = 0.0;
    int64_t poses = 0;
    for (auto _ : state) {
        // The two totals run on over all iterations; this remembers where they stood, so that the
        // iteration reports only its own share.
        const double before = skinSeconds + plainSeconds;
        for (int k = 0; k < 20; ++k) {
            auto start = std::chrono::steady_clock::now();
            rig.skinMesh->ApplySkeleton(*rig.skeleton);
            skinSeconds += Seconds(start);
            start = std::chrono::steady_clock::now();
            plain.Pose(*rig.skeleton);
            plainSeconds += Seconds(start);
            // Marks both results as used so that the work is not optimised away. Both timers have
            // been read by now, so these calls are not counted.
            benchmark::DoNotOptimize(rig.skinMesh->GetVertices());
            benchmark::DoNotOptimize(plain.outPositions.data());
        }
        poses += 20;
        state.SetIterationTime(skinSeconds + plainSeconds - before);
    }
    // Both must have computed the same pose.
    const TVertex& v = rig.skinMesh->GetVertices()[kVertices - 1];
    // A spot check on one x and one ny. The last vertex hangs on bones 28 to 31 at the end of the
    // chain, where the small turns of all the bones below add up, so a difference in the matrices
    // should show there.
    if (std::fabs(v.x - plain.outPositions[size_t(kVertices - 1) * 3]) > 1e-3f ||
        std::fabs(v.ny - plain.outNormals[size_t(kVertices - 1) * 3 + 1]) > 1e-3f) {
        state.SkipWithError("the skin and the plain loop disagree");
    }
    state.counters["skin_us_per_pose"] = skinSeconds * 1e6 / double(poses);
    state.counters["plain_us_per_pose"] = plainSeconds * 1e6 / double(poses);
    // Above 1 the skin mesh is slower than the plain loop; 0 stands for a baseline that measured
    // no time.
    state.counters["ratio"] = plainSeconds > 0.0 ? skinSeconds / plainSeconds : 0.0;
}
// Ten iterations of 20 give 200 poses a side, timed by the sums handed to SetIterationTime and not
// by the library's own clock.
BENCHMARK(BM_ApplySkeletonAgainstPlainLoop)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Serialises a rig to bytes in memory, so the benchmark needs no file on disk. The skin goes in as
// a message of its own, and the model is built over the same skin mesh and skeleton.
std::string MakeFileBytes()
{
    Rig rig;
    QlProtoBuf::K3dFile file;
    rig.skinMesh->WriteToSkinMessage(file.add_skins());
    TModel::TMeshDataList entries;
    entries.PushBack(TModel::TModelMeshData(rig.skinMesh));
    TSkinnedModel model(str("sheet"), rig.skeleton, entries, TMat4());
    model.WriteToMessage(*file.add_models());
    return file.SerializeAsString();
}

void BM_K3dLoadAgainstParse(benchmark::State& state)
{
    // No later line names this object; declared first, it outlives every file loaded in the loop.
    TAssetManager assets;
    const std::string bytes = MakeFileBytes();
    // bytes lives until the entry is cleared after the loop, so the pointer given here stays valid
    // through all the loads.
    RegisterMemoryFile(str("bench/sheet.k3d"), bytes.data(), unsigned(bytes.size()));
    double loadSeconds = 0.0, parseSeconds = 0.0;
    int64_t loads = 0;
    bool loaded = true;
    for (auto _ : state) {
        const double before = loadSeconds + parseSeconds;
        for (int k = 0; k < 5; ++k) {
            auto start = std::chrono::steady_clock::now();
            {
                auto file = std::make_shared<TK3dFile>(str("bench/sheet.k3d"));
                // One failure sticks: loaded stays false and the short circuit skips the later
                // loads and parses. The times then mean nothing, which is why the run ends in an
                // error.
                loaded = loaded && file->Load();
                benchmark::DoNotOptimize(file.get());
            }
            loadSeconds += Seconds(start);
            start = std::chrono::steady_clock::now();
            {
                QlProtoBuf::K3dFile message;
                loaded = loaded && message.ParseFromArray(bytes.data(), int(bytes.size()));
                benchmark::DoNotOptimize(message.skins_size());
            }
            parseSeconds += Seconds(start);
        }
        loads += 5;
        state.SetIterationTime(loadSeconds + parseSeconds - before);
    }
    // Replaces the entry with a null pointer and no size before bytes goes out of scope, so that
    // the name does not go on pointing at freed memory.
    RegisterMemoryFile(str("bench/sheet.k3d"), nullptr, 0);
    if (!loaded) {
        state.SkipWithError("the file did not load");
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["load_ms"] = loadSeconds * 1e3 / double(loads);
    state.counters["parse_ms"] = parseSeconds * 1e3 / double(loads);
    state.counters["ratio"] = parseSeconds > 0.0 ? loadSeconds / parseSeconds : 0.0;
}
BENCHMARK(BM_K3dLoadAgainstParse)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Writes up to six significant digits and a space after each number. The trailing space lets texts
// be joined without running two numbers together, and 32 characters hold the longest result, such
// as "-1.17549e-38 ".
std::string Numbers(const std::vector<float>& values)
{
    std::string text;
    char buffer[32];
    for (float v : values) {
        std::snprintf(buffer, sizeof buffer, "%.6g ", double(v));
        text += buffer;
    }
    return text;
}

std::string Numbers(const std::vector<float>& values);

// Writes row by row, the order COLLADA uses for a matrix, so the translation comes fourth, eighth
// and twelfth.
std::string MatrixText(const TMat4& m)
{
    return Numbers({m.row[0].x, m.row[0].y, m.row[0].z, m.row[0].w, m.row[1].x, m.row[1].y, m.row[1].z,
                    m.row[1].w, m.row[2].x, m.row[2].y, m.row[2].z, m.row[2].w, m.row[3].x, m.row[3].y,
                    m.row[3].z, m.row[3].w});
}

// Declared ahead because SkinnedParts uses it before its definition.
std::string DaeFloatSource(const char* id, const std::vector<float>& values, const char* params, int stride);

// The controller, joint nodes, scene and keys of the skinned grid.
std::string SkinnedParts()
{
    std::string names, binds, weightsV, vcount;
    std::vector<float> weights;
    // The order of the names sets the joint numbers that the vertex weights use. Each bind matrix
    // undoes the joint's resting height: joint 10 rests at 3.0 and gets -3.0.
    for (int j = 0; j < kBones; ++j) {
        names += "j" + std::to_string(j) + " ";
        binds += MatrixText(Translation(0.0f, -float(j) * 0.3f, 0.0f)) + " ";
    }
    for (int i = 0; i < kVertices; ++i) {
        vcount += "4 ";
        for (int k = 0; k < kInfluences; ++k) {
            // Writes a pair of joint and weight index. Vertex 30 gets joints 30, 5, 12 and 19;
            // steps of 7 stay below 32 in total, so the four are distinct. The index is the list's
            // size before the push, so each influence has a weight entry of its own, 40,000 in
            // all.
            weightsV += std::to_string((i + k * 7) % kBones) + " " + std::to_string(weights.size()) + " ";
            weights.push_back(0.25f + 0.01f * float(k));
        }
    }
    // The parts find each other by id: "#grid" must match the geometry in MakeGridDocument, and
    // the offsets 0 and 1 follow the order of joint and weight in each pair. The bind array counts
    // 512 floats, its accessor 32 matrices.
    std::string d =
        "<library_controllers><controller id=\"skin\"><skin source=\"#grid\">"
        "<source id=\"names\"><Name_array id=\"names-a\" count=\"" +
        std::to_string(kBones) + "\">" + names +
        "</Name_array><technique_common><accessor source=\"#names-a\" count=\"" + std::to_string(kBones) +
        "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>"
        "<source id=\"binds\"><float_array id=\"binds-a\" count=\"" +
        std::to_string(16 * kBones) + "\">" + binds +
        "</float_array><technique_common><accessor source=\"#binds-a\" count=\"" + std::to_string(kBones) +
        "\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>" +
        DaeFloatSource("weights", weights, "<param name=\"W\" type=\"float\"/>", 1) +
        "<joints><input semantic=\"JOINT\" source=\"#names\"/><input semantic=\"INV_BIND_MATRIX\" "
        "source=\"#binds\"/></joints><vertex_weights count=\"" +
        std::to_string(kVertices) +
        "\"><input semantic=\"JOINT\" source=\"#names\" offset=\"0\"/><input semantic=\"WEIGHT\" "
        "source=\"#weights\" offset=\"1\"/><vcount>" +
        vcount + "</vcount><v>" + weightsV +
        "</v></vertex_weights></skin></controller></library_controllers>";
    std::string nodes;
    // Each node is opened and left open, so the next lies inside it and the joints form a chain 32
    // deep. The second loop closes them all.
    for (int j = 0; j < kBones; ++j) {
        nodes += "<node id=\"j" + std::to_string(j) + "\" sid=\"j" + std::to_string(j) + "\"><matrix>" +
                 MatrixText(Translation(0.0f, j ? 0.3f : 0.0f, 0.0f)) + "</matrix>";
    }
    for (int j = 0; j < kBones; ++j) {
        nodes += "</node>";
    }
    // The mesh node stands beside the joint chain, not in it, and names j0 as the root of its
    // skeleton.
    d += "<library_visual_scenes><visual_scene id=\"sheet\">" + nodes +
         "<node id=\"m\"><instance_controller "
         "url=\"#skin\"><skeleton>#j0</skeleton></instance_controller></node>"
         "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#sheet\"/></scene>"
         "<library_animations>";
    constexpr int kKeys = 50;
    for (int j = 0; j < kBones; ++j) {
        const std::string id = "a" + std::to_string(j);
        std::vector<float> times, keys;
        // Keys run from time 0 to 1.96 and turn the joint about z from 0 to 0.98 radians. The
        // offset of 0.3 equals the node's own, so the first key repeats the resting matrix and the
        // later ones only rotate.
        for (int k = 0; k < kKeys; ++k) {
            times.push_back(float(k) * 0.04f);
            const float angle = 0.02f * float(k);
            const TMat4 m(std::cos(angle), -std::sin(angle), 0, 0, std::sin(angle), std::cos(angle), 0,
                          j ? 0.3f : 0.0f, 0, 0, 1, 0, 0, 0, 0, 1);
            for (const TVec4& row : m.row) {
                keys.insert(keys.end(), {row.x, row.y, row.z, row.w});
            }
        }
        // The suffixes keep the ids apart: joint 3 has the animation a3, the times a3t, the
        // matrices a3k and the sampler a3s.
        d += "<animation id=\"" + id + "\">" +
             DaeFloatSource((id + "t").c_str(), times, "<param name=\"TIME\" type=\"float\"/>", 1) +
             DaeFloatSource((id + "k").c_str(), keys, "<param name=\"T\" type=\"float4x4\"/>", 16) +
             "<sampler id=\"" + id + "s\"><input semantic=\"INPUT\" source=\"#" + id +
             "t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "k\"/></sampler><channel source=\"#" + id +
             "s\" target=\"j" + std::to_string(j) + "/transform\"/></animation>";
    }
    return d + "</library_animations>";
}

// The array counts single floats and the accessor counts groups of stride: 30,000 position values
// with stride 3 make 10,000 entries. The number of values must be a multiple of stride, or the
// division drops the rest.
std::string DaeFloatSource(const char* id, const std::vector<float>& values, const char* params, int stride)
{
    return std::string("<source id=\"") + id + "\"><float_array id=\"" + id + "-a\" count=\"" +
           std::to_string(values.size()) + "\">" + Numbers(values) +
           "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
           std::to_string(values.size() / size_t(stride)) + "\" stride=\"" + std::to_string(stride) + "\">" +
           params + "</accessor></technique_common></source>\n";
}

// The grid as a document: one index per input, every vertex its own
// position, normal and texture coordinate. Skinned, it also holds a
// controller, the joint nodes, a scene and an animation library.
std::string MakeGridDocument(bool skinned = false)
{
    std::vector<float> positions, normals, uvs;
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            positions.insert(positions.end(), {float(x) * 0.1f, float(y) * 0.1f, 0.0f});
            normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
            // Divides by 99, not 100, so that the last column and row reach exactly 1.
            uvs.insert(uvs.end(), {float(x) / float(kGrid - 1), float(y) / float(kGrid - 1)});
        }
    }
    std::string p;
    int triangles = 0;
    for (int y = 0; y + 1 < kGrid; ++y) {
        for (int x = 0; x + 1 < kGrid; ++x) {
            const int a = y * kGrid + x, b = a + 1, c = a + kGrid, d = c + 1;
            // Cuts each quad along the diagonal from a to d. With a = 0 the corners are 0, 100,
            // 101 and 0, 101, 1.
            for (int i : {a, c, d, a, d, b}) {
                const std::string index = std::to_string(i);
                // The index is written three times, once for each of the inputs at offsets 0, 1
                // and 2. The three lists share one order, so one number serves them all.
                p += index + " " + index + " " + index + " ";
            }
            triangles += 2;
        }
    }
    const char* xyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                      "type=\"float\"/>";
    // SkinnedParts goes after the geometry library, whose id "grid" it refers to.
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_geometries><geometry "
           "id=\"grid\"><mesh>" +
           DaeFloatSource("pos", positions, xyz, 3) + DaeFloatSource("nrm", normals, xyz, 3) +
           DaeFloatSource("uv", uvs, "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>",
                          2) +
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles count=\"" +
           std::to_string(triangles) +
           "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input semantic=\"NORMAL\" "
           "source=\"#nrm\" "
           "offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/><p>" +
           p + "</p></triangles></mesh></geometry></library_geometries>" + (skinned ? SkinnedParts() : "") +
           "</COLLADA>\n";
}

// Loads the document as a ".dae" and parses its bytes with TinyXML alone,
// turn about; the counters hold both and their ratio.
void LoadAgainstParse(benchmark::State& state, const std::string& bytes, const char* name)
{
    TAssetManager assets;
    // The same name must be used here, for the load and for the clearing at the end. bytes belongs
    // to the caller and has to live until this function returns.
    RegisterMemoryFile(str(name), bytes.data(), unsigned(bytes.size()));
    double loadSeconds = 0.0, parseSeconds = 0.0;
    int64_t loads = 0;
    bool loaded = true;
    for (auto _ : state) {
        const double before = loadSeconds + parseSeconds;
        for (int k = 0; k < 3; ++k) {
            auto start = std::chrono::steady_clock::now();
            {
                auto file = std::make_shared<TDaeFile>(str(name));
                // Asks for at least one mesh as well, so that a load which succeeds but builds
                // nothing does not pass for a result.
                loaded = loaded && file->Load() && !file->GetMeshes().IsEmpty();
                benchmark::DoNotOptimize(file.get());
            }
            loadSeconds += Seconds(start);
            start = std::chrono::steady_clock::now();
            {
                TiXmlDocument document;
                // TinyXML reads up to the terminating zero, hence c_str() without a length. Naming
                // the encoding spares it from detecting one.
                document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
                loaded = loaded && !document.Error();
                benchmark::DoNotOptimize(document.FirstChildElement());
            }
            parseSeconds += Seconds(start);
        }
        loads += 3;
        state.SetIterationTime(loadSeconds + parseSeconds - before);
    }
    RegisterMemoryFile(str(name), nullptr, 0);
    if (!loaded) {
        state.SkipWithError("the document did not load");
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["load_ms"] = loadSeconds * 1e3 / double(loads);
    state.counters["parse_ms"] = parseSeconds * 1e3 / double(loads);
    // How many times as long a full load takes as the bare XML parse; 0 if the parse measured no
    // time.
    state.counters["ratio"] = parseSeconds > 0.0 ? loadSeconds / parseSeconds : 0.0;
}

void BM_DaeLoadAgainstParse(benchmark::State& state)
{
    // The temporary document lives until the call returns, so the registered pointer holds
    // throughout, and building it lies outside the timed spans.
    LoadAgainstParse(state, MakeGridDocument(), "bench/grid.dae");
}
// Five iterations of three make 15 loads and 15 parses.
BENCHMARK(BM_DaeLoadAgainstParse)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SkinnedDaeLoadAgainstParse(benchmark::State& state)
{
    LoadAgainstParse(state, MakeGridDocument(true), "bench/sheet.dae");
}
BENCHMARK(BM_SkinnedDaeLoadAgainstParse)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Opened as binary so that no platform translates line ends inside the ".k3d" bytes. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadContent(const char* relative)
{
    std::ifstream in(std::string(VMR4_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Draws the model posed at a time that moves on each draw.
double DrawWalker(const std::shared_ptr<TContainerFile>& file, const char* animationName, int draws)
{
    std::shared_ptr<TModel> model = file->FindModel(str("walker"));
    std::shared_ptr<TAnimation> animation = file->FindAnimation(str(animationName));
    if (!model || !animation) {
        return -1.0;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < draws; ++i) {
        TAnimationStateLinkList states;
        // The time climbs in steps of 0.01 from 0 to 1.99 and starts again every 200 draws, so
        // 1,000 draws pass through it five times. Draw 350 is posed at 1.5.
        states.PushBack(std::make_shared<TFixedAnimationState>(animation, 1.0f, float(i % 200) * 0.01f));
        model->Draw(model->GetMeshes(), states, TMat4());
        // Flushed inside the timed loop so that work the renderer has put off is charged to the
        // draw that caused it.
        renderer->Flush();
    }
    return Seconds(start);
}

void BM_DaeWalkerDrawAgainstK3dWalker(benchmark::State& state)
{
    TAssetManager assets;
    const std::string dae = ReadContent("models/walker.dae");
    const std::string k3d = ReadContent("models/walker.k3d");
    RegisterMemoryFile(str("models/walker.dae"), dae.data(), unsigned(dae.size()));
    RegisterMemoryFile(str("models/walker.k3d"), k3d.data(), unsigned(k3d.size()));
    // Has to precede the draws, since DrawWalker fetches the renderer through GetInstance.
    TRenderer* renderer = TRenderer::CreateInstance(std::make_unique<FakeDevice>());
    renderer->SetOption("initcache", "1");
    renderer->BeginDraw();
    renderer->Begin3d();
    {
        auto daeFile = LoadContainerFile(str("models/walker.dae"), true);
        auto k3dFile = LoadContainerFile(str("models/walker.k3d"), true);
        double daeSeconds = 0.0, k3dSeconds = 0.0;
        bool drawn = true;
        for (auto _ : state) {
            // The two files name their walk differently, "animation" and "walk", so each call
            // passes its own.
            const double d = DrawWalker(daeFile, "animation", 1000);
            const double k = DrawWalker(k3dFile, "walk", 1000);
            // A result of -1 still enters the sums, but drawn stays false from then on and the run
            // is reported as an error.
            drawn = drawn && d >= 0.0 && k >= 0.0;
            daeSeconds += d;
            k3dSeconds += k;
            state.SetIterationTime(d + k);
        }
        if (!drawn) {
            state.SkipWithError("a walker is missing");
        }
        // The factor 1000 must match the number of draws passed to DrawWalker above.
        state.counters["dae_us_per_draw"] = daeSeconds * 1e6 / double(state.iterations() * 1000);
        state.counters["k3d_us_per_draw"] = k3dSeconds * 1e6 / double(state.iterations() * 1000);
        state.counters["ratio"] = k3dSeconds > 0.0 ? daeSeconds / k3dSeconds : 0.0;
    }
    // Undoes the setup in reverse: the 3D pass, the frame, then the renderer. The memory files go
    // last, while the strings behind them still exist.
    renderer->End3d();
    renderer->EndDraw(true);
    TRenderer::DestroyInstance();
    RegisterMemoryFile(str("models/walker.dae"), nullptr, 0);
    RegisterMemoryFile(str("models/walker.k3d"), nullptr, 0);
}
BENCHMARK(BM_DaeWalkerDrawAgainstK3dWalker)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
