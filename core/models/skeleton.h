#pragma once

#include "core/platform/matrix.h"
#include "core/platform/str.h"
#include "core/platform/vec.h"
#include "core/platform/vn_list.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QlProtoBuf {
class Skeleton;
class Skeleton_Bone;
} // namespace QlProtoBuf

namespace QL50 {

class TAsset;
class TClock;
class TMesh;
class T3dAnimation;

// What drives a skeleton: an animation, how much it counts, and the time at
// which to sample it.
class TAnimationState
{
public:
    TAnimationState() = default;
    TAnimationState(std::shared_ptr<TAsset> animationAsset, float stateWeight)
        : animation(std::move(animationAsset)), weight(stateWeight)
    {
    }
    virtual ~TAnimationState() = default;

    // Called once per pose, before any sampling.
    virtual void Update() = 0;
    // Seconds into the animation.
    virtual float GetTime() = 0;

    std::shared_ptr<TAsset> animation;
    float weight = 1.0f;
};

// A state at a time that its owner sets.
class TFixedAnimationState : public TAnimationState
{
public:
    TFixedAnimationState(std::shared_ptr<TAsset> animationAsset, float stateWeight, float time)
        : TAnimationState(std::move(animationAsset), stateWeight), m_time(time)
    {
    }
    void Update() override {}
    float GetTime() override { return m_time; }
    void SetTime(float time) { m_time = time; }

private:
    float m_time;
};

// A state that plays its animation over and over on a clock: the time is the
// clock's, in seconds, modulo the animation's duration.
class TClockAnimationState : public TAnimationState
{
public:
    TClockAnimationState(std::shared_ptr<TAsset> animationAsset, float stateWeight,
                         std::shared_ptr<TClock> clock);
    void Update() override;
    float GetTime() override { return m_time; }

private:
    std::shared_ptr<TClock> m_clock;
    float m_time = 0.0f;
};

using TAnimationStateList = TVnList<std::shared_ptr<TAnimationState>>;
using TAnimationStateLinkList = TVnLinkList<std::shared_ptr<TAnimationState>>;

// A bone of a skeleton. Matrices are in the bone layout: translation in the
// last column, a child's world = parent's world x local.
class TBone : public std::enable_shared_from_this<TBone>
{
public:
    static constexpr uint32_t kNoParent = 0xFFFFFFFFu;

    TBone(const str& sid, const str& id, uint32_t parent, const TMat4& local);
    TBone(const TBone& other);
    TBone& operator=(const TBone& other);
    virtual ~TBone() = default;

    // No pose: the bind pose (parent's world x local) applies.
    void ResetPose();
    bool HasPose() const;
    const TMat4& GetWorldMatrix() const { return world; }
    // A root's pose scale is not applied.
    void UpdateWorld(const TBone* parentBone);
    void WriteToMessage(QlProtoBuf::Skeleton_Bone& message) const;

    TMat4 world;
    TVec4 rotation;
    TVec3 translation;
    TVec3 scale;
    TMat4 local;
    str sid;
    str id;
    uint32_t parent;
};

TBone BoneFromMessage(const QlProtoBuf::Skeleton_Bone& message);

// An ordered array of bones, parents before children. Copies pose apart but
// share the layout token by which skin meshes cache their bone maps.
class TSkeleton : public std::enable_shared_from_this<TSkeleton>
{
public:
    // A bone whose parent is not an earlier bone becomes a root, with a log
    // line. World matrices hold the bind pose from here on.
    TSkeleton(const str& name, const std::vector<TBone>& bones);
    TSkeleton(const TSkeleton& other);
    virtual ~TSkeleton() = default;

    void UpdateWorldTransforms();
    // Writes every bone's pose from the weighted states; a bone that no state
    // samples goes back to its bind pose.
    void ApplyAnimations(TAnimationStateList& states);
    // A rigid mesh rides on the bone of that id (under the renderer's world
    // matrix); a skin mesh is posed by the skeleton and ignores the bone.
    void DrawMesh(std::shared_ptr<TMesh> mesh, const str& boneId);
    void WriteToMessage(QlProtoBuf::Skeleton& message) const;

    const str& GetName() const { return m_name; }
    std::vector<TBone>& GetBones() { return m_bones; }
    const std::vector<TBone>& GetBones() const { return m_bones; }
    // The index of the bone of that sid or id; -1 when none has it.
    int FindBoneBySid(const str& sid) const;
    int FindBoneById(const str& id) const;
    // Shared by a skeleton and its copies, new for every skeleton built.
    uint64_t GetLayoutToken() const { return m_layoutToken; }

private:
    str m_name;
    std::vector<TBone> m_bones;
    std::map<str, uint32_t> m_bonesBySid;
    std::map<str, uint32_t> m_bonesById;
    uint64_t m_layoutToken;
};

std::shared_ptr<TSkeleton> BuildSkeletonFromMessage(const str& containerName,
                                                    const QlProtoBuf::Skeleton& message);

// The asset as a 3D animation, or its delegate's; empty when neither is one.
std::shared_ptr<T3dAnimation> CastToT3dAnimation(const std::shared_ptr<TAsset>& asset);

} // namespace QL50
