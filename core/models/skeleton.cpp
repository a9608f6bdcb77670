/*
 * Poses a skeleton from weighted animations and draws meshes on it. ApplyAnimations updates the
 * states, samples each bone's channel and stores a blended pose in the bone; UpdateWorldTransforms
 * then turns poses, or bind matrices where there is no pose, into world matrices, which DrawMesh
 * uses. These steps have to run in that order, since ApplyAnimations leaves the world matrices
 * alone. The rest converts bones and skeletons to and from messages and finds the 3D animation
 * behind an asset.
 */
#include "core/models/skeleton.h"

#include "core/assets/asset.h"
#include "core/models/message_values.h"
#include "core/models/rotations.h"
#include "core/models/skeletal_animation.h"
#include "core/models/skeleton.pb.h"
#include "core/models/skin_mesh.h"
#include "core/platform/clock.h"
#include "core/platform/log.h"
#include "core/platform/timer.h"
#include "core/renderer/renderer.h"

#include <atomic>
#include <cfloat>
#include <cmath>

namespace QL50 {

namespace {

// Marks a pose component as not set. It is assigned and compared but never computed with, so the
// exact float comparison in HasPose holds.
constexpr float kUnset = -FLT_MAX;

// Tokens come from one atomic counter, so skeletons built at the same time on different threads
// still get different ones.
uint64_t NewLayoutToken()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

} // namespace

TClockAnimationState::TClockAnimationState(std::shared_ptr<TAsset> animationAsset, float stateWeight,
                                           std::shared_ptr<TClock> clock)
    : TAnimationState(std::move(animationAsset), stateWeight), m_clock(std::move(clock))
{
}

// Without a clock the platform timer drives the state. The remainder is taken in double because a
// float loses milliseconds once the count is large. At 7500 ms and a duration of 2 s the time is
// 1.5; with no 3D animation or no positive duration it stays at 0.
void TClockAnimationState::Update()
{
    const uint32_t ms = m_clock ? m_clock->GetTime() : PlatformTimer();
    const double seconds = double(ms) / 1000.0;
    std::shared_ptr<T3dAnimation> animation = CastToT3dAnimation(this->animation);
    const double duration = animation ? double(animation->GetDuration()) : 0.0;
    m_time = duration > 0.0 ? float(std::fmod(seconds, duration)) : 0.0f;
}

TBone::TBone(const str& boneSid, const str& boneId, uint32_t parentIndex, const TMat4& localMatrix)
    : local(localMatrix), sid(boneSid), id(boneId), parent(parentIndex)
{
    ResetPose();
}

// The shared_from_this base starts afresh, so a copy is not tied to the owner of the original.
TBone::TBone(const TBone& other)
    : std::enable_shared_from_this<TBone>(), world(other.world), rotation(other.rotation),
      translation(other.translation), scale(other.scale), local(other.local), sid(other.sid), id(other.id),
      parent(other.parent)
{
}

TBone& TBone::operator=(const TBone& other)
{
    world = other.world;
    rotation = other.rotation;
    translation = other.translation;
    scale = other.scale;
    local = other.local;
    sid = other.sid;
    id = other.id;
    parent = other.parent;
    return *this;
}

void TBone::ResetPose()
{
    rotation = TVec4(kUnset, kUnset, kUnset, kUnset);
    translation = TVec3(kUnset, kUnset, kUnset);
    scale = TVec3(kUnset, kUnset, kUnset);
}

bool TBone::HasPose() const
{
    return translation.x != kUnset;
}

// A pose replaces the local matrix and is not added on top of it. The parent's world matrix must
// be up to date already.
void TBone::UpdateWorld(const TBone* parentBone)
{
    if (!HasPose()) {
        world = parentBone ? parentBone->world * local : local;
        return;
    }
    TMat4 m;
    QuatToMatrix(rotation, m);
    if (parentBone) {
        // Scaling the columns gives rotation x scale, so the bone is scaled along its own axes
        // before it is turned.
        for (int r = 0; r < 3; ++r) {
            m.row[r].x *= scale.x;
            m.row[r].y *= scale.y;
            m.row[r].z *= scale.z;
        }
    }
    m.row[0].w = translation.x;
    m.row[1].w = translation.y;
    m.row[2].w = translation.z;
    world = parentBone ? parentBone->world * m : m;
}

void TBone::WriteToMessage(QlProtoBuf::Skeleton_Bone& message) const
{
    message.set_name(sid.c_str());
    message.set_id(id.c_str());
    // An index left out reads back as 0, so parent 0 need not be written. A root's 0xFFFFFFFF is
    // written as -1 and becomes kNoParent again through the cast in BoneFromMessage.
    if (parent != 0) {
        message.set_parent_index(int32_t(parent));
    }
    // The bind matrix is what is written, as a translation and a rotation; the current pose is not
    // part of the message.
    Vec3ToMessage(TVec3(local.row[0].w, local.row[1].w, local.row[2].w), *message.mutable_translation());
    TVec4 q;
    MatrixToQuat(q, local);
    Vec4ToMessage(q, *message.mutable_rotation()->mutable_value());
}

TBone BoneFromMessage(const QlProtoBuf::Skeleton_Bone& message)
{
    TVec4 q;
    TVec3 t;
    Vec4FromMessage(message.rotation().value(), q);
    Vec3FromMessage(message.translation(), t);
    TMat4 local;
    QuatToMatrix(q, local);
    local.row[0].w = t.x;
    local.row[1].w = t.y;
    local.row[2].w = t.z;
    return TBone(str(message.name().c_str()), str(message.id().c_str()), uint32_t(message.parent_index()),
                 local);
}

TSkeleton::TSkeleton(const str& name, const std::vector<TBone>& bones)
    : m_name(name), m_bones(bones), m_layoutToken(NewLayoutToken())
{
    for (uint32_t i = 0; i < m_bones.size(); ++i) {
        TBone& bone = m_bones[i];
        // The forward pass needs every parent updated first; a parent that is
        // the bone itself or a later one (a first bone that names no parent
        // in a K3D file reads bone 0) would use a stale or missing matrix.
        if (bone.parent != TBone::kNoParent && bone.parent >= i) {
            LogLine(StrPrintf("TSkeleton: %s: bone %u (%s) names parent %u, not an earlier bone: made a root",
                              m_name.c_str(), i, bone.id.c_str(), bone.parent));
            bone.parent = TBone::kNoParent;
        }
        // When two bones share a sid or an id, the later one wins the lookup.
        m_bonesBySid[bone.sid] = i;
        m_bonesById[bone.id] = i;
    }
    UpdateWorldTransforms();
}

// A copy has the same bones at the same indices, so it can keep the token, and bone maps cached
// for the original serve it too.
TSkeleton::TSkeleton(const TSkeleton& other)
    : std::enable_shared_from_this<TSkeleton>(), m_name(other.m_name), m_bones(other.m_bones),
      m_bonesBySid(other.m_bonesBySid), m_bonesById(other.m_bonesById), m_layoutToken(other.m_layoutToken)
{
}

int TSkeleton::FindBoneBySid(const str& sid) const
{
    auto it = m_bonesBySid.find(sid);
    return it == m_bonesBySid.end() ? -1 : int(it->second);
}

int TSkeleton::FindBoneById(const str& id) const
{
    auto it = m_bonesById.find(id);
    return it == m_bonesById.end() ? -1 : int(it->second);
}

// One forward pass is enough because the constructor leaves no bone with a parent at its own index
// or later.
void TSkeleton::UpdateWorldTransforms()
{
    for (TBone& bone : m_bones) {
        bone.UpdateWorld(bone.parent == TBone::kNoParent ? nullptr : &m_bones[bone.parent]);
    }
}

void TSkeleton::ApplyAnimations(TAnimationStateList& states)
{
    struct Active
    {
        std::shared_ptr<T3dAnimation> animation;
        TAnimationState* state;
    };
    std::vector<Active> active;
    // The updates run in a loop of their own, so the weights and animations read below are those
    // left after the last Update.
    for (auto it = states.Begin(); it != states.End(); ++it) {
        TAnimationState* state = it->get();
        if (state && state->animation && state->weight != 0.0f) {
            state->Update();
        }
    }
    for (auto it = states.Begin(); it != states.End(); ++it) {
        TAnimationState* state = it->get();
        if (!state || state->weight == 0.0f) {
            continue;
        }
        if (std::shared_ptr<T3dAnimation> animation = CastToT3dAnimation(state->animation)) {
            active.push_back({std::move(animation), state});
        }
    }
    for (TBone& bone : m_bones) {
        float total = 0.0f;
        TVec4 r;
        TVec3 t, s;
        for (const Active& entry : active) {
            TVec4 q;
            TVec3 sampledT, sampledS;
            const float time = entry.state->GetTime();
            // A state without a channel for this bone adds nothing to the total either, so it does
            // not dilute the others.
            if (!entry.animation->Sample(bone.id, time, q, sampledT, sampledS)) {
                continue;
            }
            const float w = entry.state->weight;
            total += w;
            // Turned to the side of the sum so far: q and -q are one rotation.
            QuatBlendAdd(r, w, q);
            t += sampledT * w;
            s += sampledS * w;
        }
        // Guards the divisions below. The total is zero when no state sampled the bone, and also
        // when weights cancel, such as 1 and -1.
        if (total == 0.0f) {
            bone.ResetPose();
            continue;
        }
        // The rotation is normalized instead of divided by the total, because a weighted sum of
        // different unit quaternions is shorter than the total. Translation and scale are plain
        // averages: x 0 at weight 1 and x 4 at weight 3 give 12 / 4 = 3.
        r.Normalize();
        bone.rotation = r;
        bone.translation = t / total;
        bone.scale = s / total;
    }
}

void TSkeleton::DrawMesh(std::shared_ptr<TMesh> mesh, const str& boneId)
{
    if (!mesh) {
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    TSkinMesh* skin =
        mesh->IsKindOf(TSkinMesh::GetClassId()) ? dynamic_cast<TSkinMesh*>(mesh.get()) : nullptr;
    bool moved = false;
    TMat4 kept;
    // A skin's vertices are already in the model's space once posed: the
    // bone a file names for it (COLLADA skins carry one) would move it twice.
    if (!skin && renderer && !boneId.IsEmpty()) {
        const int index = FindBoneById(boneId);
        if (index >= 0) {
            renderer->ReadWorldMatrix(kept);
            // Bone matrices act on column vectors and the renderer's on row vectors, hence the
            // transpose. With row vectors the left factor acts first: the bone, then the world
            // that was set before.
            renderer->SetWorldMatrix(m_bones[size_t(index)].world.Transpose() * kept);
            moved = true;
        }
    }
    if (skin) {
        skin->ApplySkeleton(*this);
    }
    mesh->Draw();
    // The caller's world matrix is put back, so that a mesh drawn next does not inherit this bone.
    if (moved) {
        renderer->SetWorldMatrix(kept);
    }
}

void TSkeleton::WriteToMessage(QlProtoBuf::Skeleton& message) const
{
    message.set_name(m_name.c_str());
    for (const TBone& bone : m_bones) {
        bone.WriteToMessage(*message.add_bones());
    }
}

// The container name is not used: the skeleton is handed to the caller without being registered.
std::shared_ptr<TSkeleton> BuildSkeletonFromMessage(const str&, const QlProtoBuf::Skeleton& message)
{
    std::vector<TBone> bones;
    bones.reserve(size_t(message.bones_size()));
    for (const auto& bone : message.bones()) {
        bones.push_back(BoneFromMessage(bone));
    }
    return std::make_shared<TSkeleton>(str(message.name().c_str()), bones);
}

// Follows delegates until an asset is a 3D animation. An empty asset, or one that is neither a 3D
// animation nor a TAnimation, ends the search with an empty result, as does a chain with none
// among its first 16 assets.
std::shared_ptr<T3dAnimation> CastToT3dAnimation(const std::shared_ptr<TAsset>& asset)
{
    std::shared_ptr<TAsset> current = asset;
    // Delegates could in principle loop; a short chain is all the engine has.
    for (int depth = 0; current && depth < 16; ++depth) {
        if (current->IsClass(T3dAnimation::GetClassId())) {
            return std::dynamic_pointer_cast<T3dAnimation>(current);
        }
        auto* animation = dynamic_cast<TAnimation*>(current.get());
        current = animation ? animation->GetDelegate() : nullptr;
    }
    return nullptr;
}

} // namespace QL50
