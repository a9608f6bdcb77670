#pragma once

#include "core/models/scene_object.h"
#include "core/models/skeleton.h"
#include "core/platform/matrix.h"
#include "core/platform/vn_list.h"

#include <map>
#include <memory>

namespace QlProtoBuf {
class Model;
}

namespace QL50 {

class TEffect;
class TMesh;

// A model of a model file: mesh entries, each with an optional effect and
// bone, and a transform of its own that Draw leaves to the caller.
class TModel : public TSceneObject
{
public:
    struct TModelMeshData
    {
        TModelMeshData() = default;
        explicit TModelMeshData(std::shared_ptr<TMesh> entryMesh) : mesh(std::move(entryMesh)) {}

        std::shared_ptr<TMesh> mesh;
        // The id of the bone that carries a rigid mesh; empty otherwise.
        str boneId;
        // None draws with the shared default effect.
        std::shared_ptr<TEffect> effect;
        // Carried through files; nothing reads it.
        bool flag = true;

        // Lists of entries sort by mesh name.
        bool operator<(const TModelMeshData& other) const;
    };
    using TMeshDataList = TVnLinkList<TModelMeshData>;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    virtual std::shared_ptr<TAsset> GetDelegate() const { return nullptr; }
    virtual const TMat4& GetTransform() = 0;
    // Draws the entries under world (the renderer's row-vector layout),
    // posed by the states where the model has a skeleton. The renderer's
    // world matrix is restored afterwards.
    virtual void Draw(TVnList<TModelMeshData>& meshes, TAnimationStateList& states, const TMat4& world) = 0;
    virtual TMat4 GetIdentityMatrix(uint32_t a, uint32_t b);
    virtual TMeshDataList& GetMeshes() = 0;
    // The first entry whose mesh has that name; null when none has.
    virtual TModelMeshData* FindMeshData(const str& meshName) = 0;
    virtual void WriteToMessage(QlProtoBuf::Model& message) = 0;

protected:
    explicit TModel(const str& name);
};

class TModelImpl : public TModel
{
public:
    TModelImpl(const str& name, const TVnList<TModelMeshData>& meshes, const TMat4& transform);

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    const TMat4& GetTransform() override { return m_transform; }
    void Draw(TVnList<TModelMeshData>& meshes, TAnimationStateList& states, const TMat4& world) override;
    TMeshDataList& GetMeshes() override { return m_meshes; }
    TModelMeshData* FindMeshData(const str& meshName) override;
    void WriteToMessage(QlProtoBuf::Model& message) override;

private:
    TMeshDataList m_meshes;
    TMat4 m_transform;
};

// A model with a skeleton of its own (a copy of the one given, so that
// models pose apart): drawing poses it by the states and draws every entry
// through it.
class TSkinnedModel : public TModelImpl
{
public:
    TSkinnedModel(const str& name, std::shared_ptr<TSkeleton> skeleton, const TVnList<TModelMeshData>& meshes,
                  TMat4 transform);

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    void Draw(TVnList<TModelMeshData>& meshes, TAnimationStateList& states, const TMat4& world) override;
    void WriteToMessage(QlProtoBuf::Model& message) override;

    const std::shared_ptr<TSkeleton>& GetSkeleton() const { return m_skeleton; }

private:
    std::shared_ptr<TSkeleton> m_skeleton;
};

// The effect of entries that have none: white and lit. Shared.
std::shared_ptr<TEffect> GetDefaultModelEffect();

// The meshes a load has built so far, by name; a later mesh of a name
// replaces an earlier one.
using TLoadedMeshes = std::map<str, std::shared_ptr<TMesh>>;

// The mesh cached as "containerName<meshName>", if it is a mesh.
std::shared_ptr<TMesh> FindContainedMesh(const str& containerName, const str& meshName);
// What a file's load knows beyond its base name: the meshes it has built so
// far and its file name, by which effects find their textures.
struct TModelLoadContext
{
    const TLoadedMeshes* meshes = nullptr;
    str fileName;
};

// The entries of a model message. Meshes come from the load's own when
// given, else from the cache; an entry whose mesh is not found is dropped.
TModel::TMeshDataList BuildMeshDataList(const str& containerName, const QlProtoBuf::Model& message,
                                        const TModelLoadContext* load = nullptr);
// A skinned model, registered as "containerName<name>"; empty without a
// skeleton.
std::shared_ptr<TModel> BuildModelFromMessage(const str& containerName, const QlProtoBuf::Model& message,
                                              const TModelLoadContext* load = nullptr);
// Models without a skeleton make nothing.
std::shared_ptr<TModel> BuildStaticModelFromMessage(const str& containerName,
                                                    const QlProtoBuf::Model& message);

} // namespace QL50
