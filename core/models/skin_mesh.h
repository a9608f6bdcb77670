#pragma once

#include "core/models/mesh.h"
#include "core/platform/matrix.h"

#include <unordered_map>
#include <vector>

namespace QlProtoBuf {
class Skin;
}

namespace QL50 {

class TSkeleton;

// A base mesh deformed by a skeleton: each vertex follows up to four bones by
// weight (linear blend skinning on the processor), recomputed each time the
// skeleton poses it.
class TSkinMesh : public TMesh
{
public:
    static constexpr uint16_t kNoJoint = 0xFFFF;

    // Influences packed at the front: the first zero weight ends them. A
    // record not filled from data follows nothing (the identity).
    struct TVertexSkinData
    {
        uint16_t joints[4] = {kNoJoint, kNoJoint, kNoJoint, kNoJoint};
        float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct TBoneMatrices
    {
        TMat4 bind;
        TMat4 skinning;
        TMat4 normal;
    };

    // One skin record per base vertex: missing ones follow nothing, extra
    // ones are dropped. Skin bones are the first min(names, matrices).
    TSkinMesh(const str& name, std::shared_ptr<TMeshImpl> baseMesh,
              const std::vector<TVertexSkinData>& skinData, const std::vector<TMat4>& bindMatrices,
              const std::vector<str>& boneNames);
    ~TSkinMesh() override;

    TSkinMesh(const TSkinMesh&) = delete;
    TSkinMesh& operator=(const TSkinMesh&) = delete;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    // The base mesh until the first pose.
    void Draw() override;
    const uint16_t* GetIndices() const override { return m_base->GetIndices(); }
    unsigned GetIndexCount() const override { return m_base->GetIndexCount(); }
    TVertex* GetVertices() override;
    TLitVertex* GetLitVertices() override;
    unsigned GetVertexCount() const override { return m_base->GetVertexCount(); }
    int GetPrimitiveType() const override { return m_base->GetPrimitiveType(); }

    // Poses the vertices from the skeleton's current bone world matrices. A
    // joint outside the skin's bones, or whose name no bone of the skeleton
    // has, stays at the identity.
    void ApplySkeleton(const TSkeleton& skeleton);
    void ApplySkeleton(const std::shared_ptr<TSkeleton>& skeleton);
    void WriteToSkinMessage(QlProtoBuf::Skin* message) const;

    const std::shared_ptr<TMeshImpl>& GetBaseMesh() const { return m_base; }
    const std::vector<TVertexSkinData>& GetSkinData() const { return m_skinData; }
    const std::vector<TBoneMatrices>& GetBones() const { return m_bones; }
    const std::vector<str>& GetBoneNames() const { return m_boneNames; }

private:
    void CreateSkinnedVertices();
    void UpdateBoneMatrices(const TSkeleton& skeleton);
    void SkinVertex(unsigned i);
    void SkinLitVertex(unsigned i);

    std::shared_ptr<TMeshImpl> m_base;
    std::vector<TVertexSkinData> m_skinData;
    TVertex* m_skinnedVertices = nullptr;
    TLitVertex* m_skinnedLitVertices = nullptr;
    std::vector<TBoneMatrices> m_bones;
    std::vector<str> m_boneNames;
    // Skeleton bone index per skin bone (-1: none of that name), by the
    // skeleton's layout token, which its copies share.
    std::unordered_map<uint64_t, std::vector<int>> m_boneMaps;
};

// Builds and registers the skin of a message and its base mesh; empty, with a
// log line, when the base mesh yields no mesh.
std::shared_ptr<TSkinMesh> CreateSkinMeshFromMessage(const str& containerName,
                                                     const QlProtoBuf::Skin& message);

} // namespace QL50
