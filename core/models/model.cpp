/*
 * Keeps models as lists of mesh entries, draws them, writes them to protobuf messages and builds
 * them back. Loading goes through BuildModelFromMessage, which builds the skeleton, finds the
 * entries' meshes in the load's own map or the asset cache, and registers the finished
 * TSkinnedModel. Drawing sets the world matrix, picks an effect per entry and draws the mesh
 * directly or through the skeleton, which has to be posed first. The renderer's world matrix is
 * shared state that both Draw methods borrow and put back.
 */
#include "core/models/model.h"

#include "core/assets/asset_manager.h"
#include "core/models/mesh.h"
#include "core/models/message_values.h"
#include "core/models/model.pb.h"
#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/effect_factory.h"
#include "core/renderer/renderer.h"

#include <mutex>

namespace QL50 {

namespace {

// The renderer draws nothing without an effect.
void SetEntryEffect(TRenderer& renderer, const TModel::TModelMeshData& entry)
{
    renderer.SetEffect(entry.effect ? entry.effect : GetDefaultModelEffect());
}

} // namespace

// Built by the first caller; call_once makes concurrent first callers wait until the material is
// set. The static pointer keeps the effect alive, and since callers get the same object, changing
// it changes every model that falls back on it.
std::shared_ptr<TEffect> GetDefaultModelEffect()
{
    static std::shared_ptr<T3dEffect> effect;
    static std::once_flag once;
    std::call_once(once, [] {
        effect = std::make_shared<T3dEffect>();
        TDeviceMaterial material;
        material.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
        material.ambient = TColor(1.0f, 1.0f, 1.0f, 1.0f);
        effect->SetMaterial(material);
    });
    return effect;
}

// An entry without a mesh compares by a default-constructed name, so a null mesh is never
// dereferenced. Entries whose meshes share a name are equivalent.
bool TModel::TModelMeshData::operator<(const TModelMeshData& other) const
{
    const str none;
    return (mesh ? mesh->GetName() : none) < (other.mesh ? other.mesh->GetName() : none);
}

TModel::TModel(const str& name) : TSceneObject(name)
{
}

// The address of the function serves as the class id: it differs from class to class and needs no
// central list of numbers.
TClassId TModel::GetClassId()
{
    return reinterpret_cast<TClassId>(&TModel::GetClassId);
}

const char* TModel::GetClassName() const
{
    return "TModel";
}

// A model also counts as whatever its delegate is, so a true answer does not prove that a C++ cast
// of this object will succeed.
bool TModel::IsKindOf(TClassId id) const
{
    if (id == GetClassId() || TSceneObject::IsKindOf(id)) {
        return true;
    }
    std::shared_ptr<TAsset> delegate = GetDelegate();
    return delegate && delegate->IsKindOf(id);
}

// Leaves the delegate out, so this answers for the object itself and its bases.
bool TModel::IsClass(TClassId id) const
{
    return id == GetClassId() || TSceneObject::IsKindOf(id);
}

TMat4 TModel::GetIdentityMatrix(uint32_t, uint32_t)
{
    return TMat4();
}

TModelImpl::TModelImpl(const str& name, const TVnList<TModelMeshData>& meshes, const TMat4& transform)
    : TModel(name), m_transform(transform)
{
    m_meshes.Append(meshes);
}

TClassId TModelImpl::GetClassId()
{
    return reinterpret_cast<TClassId>(&TModelImpl::GetClassId);
}

const char* TModelImpl::GetClassName() const
{
    return "TModelImpl";
}

bool TModelImpl::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TModel::IsKindOf(id);
}

bool TModelImpl::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

// Draws the list passed in, not m_meshes, so a caller can supply entries of its own. The animation
// states and bone ids play no part here.
void TModelImpl::Draw(TVnList<TModelMeshData>& meshes, TAnimationStateList&, const TMat4& world)
{
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer) {
        return;
    }
    TMat4 kept;
    renderer->ReadWorldMatrix(kept);
    renderer->SetWorldMatrix(world);
    for (auto it = meshes.Begin(); it != meshes.End(); ++it) {
        // Set for every entry, so one without an effect gets the default rather than inheriting
        // the effect of the entry before it.
        SetEntryEffect(*renderer, *it);
        if (it->mesh) {
            it->mesh->Draw();
        }
    }
    renderer->SetWorldMatrix(kept);
}

// The pointer leads into m_meshes: changes made through it alter the model, and it must not be
// used once the entry is gone.
TModel::TModelMeshData* TModelImpl::FindMeshData(const str& meshName)
{
    for (auto it = m_meshes.Begin(); it != m_meshes.End(); ++it) {
        if (it->mesh && it->mesh->GetName() == meshName) {
            return &*it;
        }
    }
    return nullptr;
}

void TModelImpl::WriteToMessage(QlProtoBuf::Model& message)
{
    message.set_name(GetName().c_str());
    Mat4ToMessage(GetTransform(), *message.mutable_transform());
    for (auto it = m_meshes.Begin(); it != m_meshes.End(); ++it) {
        // Entries are appended, so a message that already holds mesh data keeps it ahead of these.
        QlProtoBuf::Model_MeshData& data = *message.add_mesh_data();
        data.set_mesh_name(it->mesh ? it->mesh->GetName().c_str() : "");
        data.set_flag(it->flag);
        data.set_node_id(it->boneId.c_str());
        if (it->effect) {
            it->effect->WriteMessage(*data.mutable_effect());
        }
    }
}

// A null skeleton is accepted: Draw then falls back to the plain drawing and WriteToMessage leaves
// the field out, which makes BuildModelFromMessage return null for that message.
TSkinnedModel::TSkinnedModel(const str& name, std::shared_ptr<TSkeleton> skeleton,
                             const TVnList<TModelMeshData>& meshes, TMat4 transform)
    : TModelImpl(name, meshes, transform)
{
    if (skeleton) {
        m_skeleton = std::make_shared<TSkeleton>(*skeleton);
    }
    SetLoadState(kLoaded);
}

TClassId TSkinnedModel::GetClassId()
{
    return reinterpret_cast<TClassId>(&TSkinnedModel::GetClassId);
}

const char* TSkinnedModel::GetClassName() const
{
    return "TSkinnedModel";
}

bool TSkinnedModel::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TModelImpl::IsKindOf(id);
}

bool TSkinnedModel::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

void TSkinnedModel::Draw(TVnList<TModelMeshData>& meshes, TAnimationStateList& states, const TMat4& world)
{
    if (!m_skeleton) {
        TModelImpl::Draw(meshes, states, world);
        return;
    }
    // Posing comes before the renderer check, so the skeleton follows the states even when there
    // is nothing to draw with. The world transforms are updated after the animations so that they
    // reflect the new pose.
    m_skeleton->ApplyAnimations(states);
    m_skeleton->UpdateWorldTransforms();
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer) {
        return;
    }
    TMat4 kept;
    renderer->ReadWorldMatrix(kept);
    renderer->SetWorldMatrix(world);
    for (auto it = meshes.Begin(); it != meshes.End(); ++it) {
        SetEntryEffect(*renderer, *it);
        m_skeleton->DrawMesh(it->mesh, it->boneId);
    }
    renderer->SetWorldMatrix(kept);
}

void TSkinnedModel::WriteToMessage(QlProtoBuf::Model& message)
{
    if (m_skeleton) {
        m_skeleton->WriteToMessage(*message.mutable_skeleton());
    }
    TModelImpl::WriteToMessage(message);
}

std::shared_ptr<TMesh> FindContainedMesh(const str& containerName, const str& meshName)
{
    TAssetManager* manager = GetAssetManager();
    std::shared_ptr<TAsset> asset =
        manager ? manager->FindAsset(MakeContainedName(containerName, meshName)) : nullptr;
    // Models are registered under the same "container<name>" scheme, so the name alone does not
    // prove that the asset is a mesh.
    if (!asset || !asset->IsKindOf(TMesh::GetClassId())) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<TMesh>(asset);
}

TModel::TMeshDataList BuildMeshDataList(const str& containerName, const QlProtoBuf::Model& message,
                                        const TModelLoadContext* load)
{
    const TLoadedMeshes* loaded = load ? load->meshes : nullptr;
    // Without a load, or with an empty file name in it, effects are created with the container
    // name as their path.
    const str effectPath = load && !load->fileName.IsEmpty() ? load->fileName : containerName;
    TModel::TMeshDataList list;
    for (const QlProtoBuf::Model_MeshData& data : message.mesh_data()) {
        const str meshName(data.mesh_name().c_str());
        std::shared_ptr<TMesh> mesh;
        // When the load brings its own map, a name missing from it is not looked up in the cache,
        // so a mesh cached earlier under that name cannot slip into this model. A load whose
        // meshes pointer is null uses the cache.
        if (loaded) {
            auto found = loaded->find(meshName);
            if (found != loaded->end()) {
                mesh = found->second;
            }
        } else {
            mesh = FindContainedMesh(containerName, meshName);
        }
        if (!mesh) {
            continue;
        }
        TModel::TModelMeshData entry(mesh);
        // Left null otherwise, so drawing picks the shared default and WriteToMessage again writes
        // no effect.
        if (data.has_effect()) {
            entry.effect = CreateEffect(effectPath, data.effect());
        }
        entry.flag = data.flag();
        list.PushBack(entry);
    }
    return list;
}

std::shared_ptr<TModel> BuildModelFromMessage(const str& containerName, const QlProtoBuf::Model& message,
                                              const TModelLoadContext* load)
{
    if (!message.has_skeleton()) {
        return nullptr;
    }
    std::shared_ptr<TSkeleton> skeleton = BuildSkeletonFromMessage(containerName, message.skeleton());
    TModel::TMeshDataList meshes = BuildMeshDataList(containerName, message, load);
    TMat4 transform;
    Mat4FromMessage(message.transform(), transform);
    const str name(message.name().c_str());
    auto model = std::make_shared<TSkinnedModel>(name, skeleton, meshes, transform);
    // Registered last, once the skeleton, entries and transform are in place, so a lookup cannot
    // find a half-built model.
    RegisterContained(containerName, name, model);
    return model;
}

std::shared_ptr<TModel> BuildStaticModelFromMessage(const str&, const QlProtoBuf::Model&)
{
    return nullptr;
}

} // namespace QL50
