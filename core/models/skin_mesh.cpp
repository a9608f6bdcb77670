/*
 * Deforms a mesh by a skeleton on the CPU. ApplySkeleton copies the base vertices once, works out
 * a matrix pair for each bone and writes weighted positions and normals into the copy, which Draw
 * then sends with the base's indices. Each pass reads the untouched base vertices, so poses do not
 * build up on one another. The skeleton's world matrices must be up to date before the call. The
 * remaining functions store a skin in a message and build it from one.
 */
#include "core/models/skin_mesh.h"

#include "core/models/message_values.h"
#include "core/models/skeleton.h"
#include "core/models/skin.pb.h"
#include "core/platform/log.h"
#include "core/renderer/renderer.h"

#include <algorithm>
#include <cstring>

namespace QL50 {

namespace {

// Used for bones that cannot be found: their share of a vertex stays where the base mesh has it.
const TMat4 kIdentity;

// The point through m, as a column vector.
inline TVec3 TransformPoint(const TMat4& m, float x, float y, float z)
{
    return TVec3(m.row[0].x * x + m.row[0].y * y + m.row[0].z * z + m.row[0].w,
                 m.row[1].x * x + m.row[1].y * y + m.row[1].z * z + m.row[1].w,
                 m.row[2].x * x + m.row[2].y * y + m.row[2].z * z + m.row[2].w);
}

} // namespace

// The base mesh must not be null, as it is read at once.
TSkinMesh::TSkinMesh(const str& name, std::shared_ptr<TMeshImpl> baseMesh,
                     const std::vector<TVertexSkinData>& skinData, const std::vector<TMat4>& bindMatrices,
                     const std::vector<str>& boneNames)
    : TMesh(name), m_base(std::move(baseMesh)), m_skinData(skinData), m_boneNames(boneNames)
{
    // One record per vertex, so the skinning loops can index by vertex without a check. Surplus
    // records are cut off and missing ones get default values.
    m_skinData.resize(m_base->GetVertexCount());
    // A bone needs both its name and its bind matrix.
    const size_t bones = std::min(bindMatrices.size(), m_boneNames.size());
    m_boneNames.resize(bones);
    m_bones.resize(bones);
    for (size_t i = 0; i < bones; ++i) {
        m_bones[i].bind = bindMatrices[i];
    }
}

// The copies belong to this object, and at most one of the two arrays exists.
TSkinMesh::~TSkinMesh()
{
    delete[] m_skinnedVertices;
    delete[] m_skinnedLitVertices;
}

// The function's own address is the id, which sets it apart from the other classes without a
// central list of numbers.
TClassId TSkinMesh::GetClassId()
{
    return reinterpret_cast<TClassId>(&TSkinMesh::GetClassId);
}

const char* TSkinMesh::GetClassName() const
{
    return "TSkinMesh";
}

bool TSkinMesh::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TMesh::IsKindOf(id);
}

bool TSkinMesh::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

// Whole vertices are copied, because skinning later rewrites just positions and normals and the
// other fields must keep their base values. The casts to const pick the base's read-only
// accessors. If the base has neither kind of vertex, both pointers stay null and Draw falls back
// to the base.
void TSkinMesh::CreateSkinnedVertices()
{
    if (m_skinnedVertices || m_skinnedLitVertices) {
        return;
    }
    const unsigned count = m_base->GetVertexCount();
    if (const TVertex* vertices = static_cast<const TMeshImpl&>(*m_base).GetVertices()) {
        m_skinnedVertices = new TVertex[count];
        std::copy(vertices, vertices + count, m_skinnedVertices);
    } else if (const TLitVertex* lit = static_cast<const TMeshImpl&>(*m_base).GetLitVertices()) {
        m_skinnedLitVertices = new TLitVertex[count];
        std::copy(lit, lit + count, m_skinnedLitVertices);
    }
}

// Asking for the vertices creates the copy, and from then on Draw uses the copy, even if no
// skeleton has been applied yet.
TVertex* TSkinMesh::GetVertices()
{
    CreateSkinnedVertices();
    return m_skinnedVertices;
}

TLitVertex* TSkinMesh::GetLitVertices()
{
    CreateSkinnedVertices();
    return m_skinnedLitVertices;
}

void TSkinMesh::UpdateBoneMatrices(const TSkeleton& skeleton)
{
    // Names are looked up once for each layout token, so a skeleton and its copies share one map.
    // A bone that is not found is cached as -1.
    auto found = m_boneMaps.find(skeleton.GetLayoutToken());
    if (found == m_boneMaps.end()) {
        std::vector<int> map(m_boneNames.size());
        for (size_t i = 0; i < m_boneNames.size(); ++i) {
            map[i] = skeleton.FindBoneBySid(m_boneNames[i]);
        }
        found = m_boneMaps.emplace(skeleton.GetLayoutToken(), std::move(map)).first;
    }
    const std::vector<int>& map = found->second;
    const std::vector<TBone>& bones = skeleton.GetBones();
    for (size_t i = 0; i < m_bones.size(); ++i) {
        TBoneMatrices& matrices = m_bones[i];
        const int k = map[i];
        // Covers names without a bone as well as a cached index past the end of the present bone
        // list.
        if (k < 0 || size_t(k) >= bones.size()) {
            matrices.skinning = kIdentity;
            matrices.normal = kIdentity;
            continue;
        }
        // The right factor acts first: the bind matrix takes a vertex into the bone's space, then
        // the bone's world matrix places it.
        matrices.skinning = bones[size_t(k)].GetWorldMatrix() * matrices.bind;
        // The inverse transpose keeps normals at right angles to the surface under uneven scale: a
        // scale of (2, 1, 1) multiplies normals by (0.5, 1, 1).
        matrices.normal = matrices.skinning.Inverse().Transpose();
    }
}

void TSkinMesh::SkinVertex(unsigned i)
{
    const TVertex& base = static_cast<const TMeshImpl&>(*m_base).GetVertices()[i];
    const TVertexSkinData& skin = m_skinData[i];
    TVec3 position, normal;
    const size_t boneCount = m_bones.size();
    // The first zero weight ends the list, so influences must be stored without gaps. The sum is
    // not divided by the total, so the weights should add up to 1: 0.75 of x 4 and 0.25 of x 8
    // give 5.
    for (int j = 0; j < 4 && skin.weights[j] != 0.0f; ++j) {
        const float w = skin.weights[j];
        const uint16_t b = skin.joints[j];
        const bool known = b < boneCount;
        const TMat4& m = known ? m_bones[b].skinning : kIdentity;
        const TMat4& nm = known ? m_bones[b].normal : kIdentity;
        position += TransformPoint(m, base.x, base.y, base.z) * w;
        // A point transform will do for a normal here: after inverting and transposing an affine
        // matrix the translation sits in the last row, and the last column that TransformPoint
        // adds is zero.
        TVec3 n = TransformPoint(nm, base.nx, base.ny, base.nz);
        // Brought to unit length before weighting, or a bone with scale would pull the blended
        // normal more than its weight allows.
        n.Normalize();
        normal += n * w;
    }
    normal.Normalize();
    TVertex& out = m_skinnedVertices[i];
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.nx = normal.x;
    out.ny = normal.y;
    out.nz = normal.z;
}

// The same blend as SkinVertex for positions, under the same rules for weights and unknown bones,
// but without a normal.
void TSkinMesh::SkinLitVertex(unsigned i)
{
    const TLitVertex& base = static_cast<const TMeshImpl&>(*m_base).GetLitVertices()[i];
    const TVertexSkinData& skin = m_skinData[i];
    TVec3 position;
    const size_t boneCount = m_bones.size();
    for (int j = 0; j < 4 && skin.weights[j] != 0.0f; ++j) {
        const uint16_t b = skin.joints[j];
        const TMat4& m = b < boneCount ? m_bones[b].skinning : kIdentity;
        position += TransformPoint(m, base.x, base.y, base.z) * skin.weights[j];
    }
    TLitVertex& out = m_skinnedLitVertices[i];
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
}

void TSkinMesh::ApplySkeleton(const TSkeleton& skeleton)
{
    CreateSkinnedVertices();
    UpdateBoneMatrices(skeleton);
    const unsigned count = m_base->GetVertexCount();
    if (m_skinnedVertices) {
        for (unsigned i = 0; i < count; ++i) {
            SkinVertex(i);
        }
    } else if (m_skinnedLitVertices) {
        for (unsigned i = 0; i < count; ++i) {
            SkinLitVertex(i);
        }
    }
}

// An empty pointer leaves the vertices in their last pose.
void TSkinMesh::ApplySkeleton(const std::shared_ptr<TSkeleton>& skeleton)
{
    if (skeleton) {
        ApplySkeleton(*skeleton);
    }
}

void TSkinMesh::Draw()
{
    // Until a copy exists the base mesh draws itself, in its unposed shape.
    if (!m_skinnedVertices && !m_skinnedLitVertices) {
        m_base->Draw();
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    const unsigned indexCount = m_base->GetIndexCount();
    if (!renderer || indexCount == 0) {
        return;
    }
    const int count = int(m_base->GetVertexCount());
    TVertexArray array = m_skinnedVertices ? TVertexArray::FromVertices(m_skinnedVertices, count)
                                           : TVertexArray::FromLitVertices(m_skinnedLitVertices, count);
    renderer->DrawIndexedVertices(m_base->GetPrimitiveType(), array, m_base->GetIndices(), indexCount);
}

void TSkinMesh::WriteToSkinMessage(QlProtoBuf::Skin* message) const
{
    message->set_name(GetName().c_str());
    for (const TVertexSkinData& record : m_skinData) {
        // A record is added even when it has no weights, because a record's position in the list
        // is its vertex number.
        QlProtoBuf::Skin_VertexSkinData& data = *message->add_vertex_skin_data();
        // Stops at the same point as skinning does: weights 0.75, 0.25, 0, 0 are written as two
        // influences.
        for (int j = 0; j < 4 && record.weights[j] != 0.0f; ++j) {
            data.add_bone_indices(record.joints[j]);
            data.add_weights(record.weights[j]);
        }
    }
    // The base mesh goes into the message, not the posed copy, so a saved skin does not depend on
    // the pose it was last drawn in.
    m_base->WriteToMessage(message->mutable_mesh());
    for (const str& name : m_boneNames) {
        message->add_bone_names(name.c_str());
    }
    for (const TBoneMatrices& bone : m_bones) {
        Mat4ToMessage(bone.bind, *message->add_bind_matrices());
    }
}

std::shared_ptr<TSkinMesh> CreateSkinMeshFromMessage(const str& containerName,
                                                     const QlProtoBuf::Skin& message)
{
    const str name(message.name().c_str());
    std::shared_ptr<TMeshImpl> base =
        std::dynamic_pointer_cast<TMeshImpl>(CreateMeshFromMessage(containerName, message.mesh()));
    // The skin's constructor needs a base mesh, so without one of the right type nothing is built
    // or registered.
    if (!base) {
        LogLine(StrPrintf("TSkinMesh : %s<%s> has no base mesh: skin refused", containerName.c_str(),
                          name.c_str()));
        return nullptr;
    }
    std::vector<TSkinMesh::TVertexSkinData> skinData(size_t(message.vertex_skin_data_size()));
    for (size_t i = 0; i < skinData.size(); ++i) {
        const QlProtoBuf::Skin_VertexSkinData& data = message.vertex_skin_data(int(i));
        // As many influences as both lists give, four at most.
        const int n = std::min({4, data.bone_indices_size(), data.weights_size()});
        TSkinMesh::TVertexSkinData& record = skinData[i];
        for (int j = 0; j < n; ++j) {
            const uint32_t joint = data.bone_indices(j);
            // Clamped before narrowing. A plain cast would wrap, turning joint 65537 into joint 1,
            // which may be a real bone.
            record.joints[j] = joint > TSkinMesh::kNoJoint ? TSkinMesh::kNoJoint : uint16_t(joint);
            record.weights[j] = data.weights(j);
        }
    }
    std::vector<str> boneNames;
    for (const std::string& boneName : message.bone_names()) {
        boneNames.emplace_back(boneName.c_str());
    }
    std::vector<TMat4> bindMatrices(size_t(message.bind_matrices_size()));
    for (size_t i = 0; i < bindMatrices.size(); ++i) {
        Mat4FromMessage(message.bind_matrices(int(i)), bindMatrices[i]);
    }
    auto skin = std::make_shared<TSkinMesh>(name, base, skinData, bindMatrices, boneNames);
    // Registered under the container's name and its own, after it is fully built, so a lookup
    // cannot meet a half-filled skin.
    RegisterContained(containerName, name, skin);
    return skin;
}

} // namespace QL50
