#pragma once

#include "core/platform/vec.h"
#include "core/renderer/animation.h"

#include <memory>
#include <vector>

namespace QlProtoBuf {
class SkeletalAnimation;
class SkeletalAnimation_AnimationChannel;
} // namespace QlProtoBuf

namespace QL50 {

// An animation of bones: skeletons ask it for a bone's local rotation,
// translation and scale at a time.
class T3dAnimation : public TAnimation
{
public:
    explicit T3dAnimation(const str& name);

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    // The pose of the channel of that name (the bone's id) at time; false,
    // the outputs untouched, when there is no such channel.
    virtual bool Sample(const str& channel, float time, TVec4& rotation, TVec3& translation,
                        TVec3& scale) const = 0;
};

// Keys spread evenly over the duration, one key rate for every channel.
class TSkeletalAnimation : public T3dAnimation
{
public:
    struct TAnimationChannel
    {
        str name;
        std::vector<TVec4> rotations;
        std::vector<TVec3> translations;
        std::vector<TVec3> scales;
    };

    TSkeletalAnimation(const str& name, const std::vector<TAnimationChannel>& channels, float duration);

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    bool Load() override;

    float GetDuration() const override { return m_duration; }
    // Into a QlProtoBuf::SkeletalAnimation.
    void WriteMessage(google::protobuf::MessageLite* message) const override;
    void WriteToMessage(QlProtoBuf::SkeletalAnimation& message) const;
    // Clamped to 0..duration; between keys rotations slerp and the rest
    // blends linearly. A duration of 0 or less holds key 0.
    bool Sample(const str& channel, float time, TVec4& rotation, TVec3& translation,
                TVec3& scale) const override;

    // Keys of the first channel with more than one; 0 when none has.
    unsigned GetFrameCount() const;
    float GetKeyRate() const;
    const std::vector<TAnimationChannel>& GetChannels() const { return m_channels; }

private:
    std::vector<TAnimationChannel> m_channels;
    float m_duration;
};

// Every key a rotation has is a key: translations and scales missing from
// it read 0 and 1.
void ReadAnimationChannel(const QlProtoBuf::SkeletalAnimation_AnimationChannel& message,
                          TSkeletalAnimation::TAnimationChannel& out);
void WriteAnimationChannel(const TSkeletalAnimation::TAnimationChannel& channel,
                           QlProtoBuf::SkeletalAnimation_AnimationChannel& message);

// Builds and registers (as "containerName<name>") the animation of a message;
// channels without rotations are left out.
std::shared_ptr<TSkeletalAnimation>
CreateSkeletalAnimationFromMessage(const str& containerName, const QlProtoBuf::SkeletalAnimation& message);

} // namespace QL50
