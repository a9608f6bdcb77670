/*
 * Stores keyframes for named bones, samples them at a time and converts them to and from protobuf
 * messages. Sampling clamps the time, finds the channel, turns the time into a fractional key
 * number and blends the two keys around it. The rotation list sets a channel's key count, and the
 * translation and scale lists must be at least as long. Reading a message pads them to that
 * length, while channels handed straight to the constructor must already satisfy it.
 */
#include "core/models/skeletal_animation.h"

#include "core/models/mesh.h"
#include "core/models/message_values.h"
#include "core/models/rotations.h"
#include "core/models/skeletalanimation.pb.h"

#include <algorithm>

namespace QL50 {

T3dAnimation::T3dAnimation(const str& name) : TAnimation(name)
{
}

TClassId T3dAnimation::GetClassId()
{
    return reinterpret_cast<TClassId>(&T3dAnimation::GetClassId);
}

const char* T3dAnimation::GetClassName() const
{
    return "T3dAnimation";
}

// Each class tests its own id and then asks its base, so an id matches the class itself or one of
// its ancestors.
bool T3dAnimation::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TAnimation::IsKindOf(id);
}

bool T3dAnimation::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

TSkeletalAnimation::TSkeletalAnimation(const str& name, const std::vector<TAnimationChannel>& channels,
                                       float duration)
    : T3dAnimation(name), m_channels(channels), m_duration(duration)
{
    SetLoadState(kLoaded);
}

TClassId TSkeletalAnimation::GetClassId()
{
    return reinterpret_cast<TClassId>(&TSkeletalAnimation::GetClassId);
}

const char* TSkeletalAnimation::GetClassName() const
{
    return "TSkeletalAnimation";
}

bool TSkeletalAnimation::IsKindOf(TClassId id) const
{
    return id == GetClassId() || T3dAnimation::IsKindOf(id);
}

bool TSkeletalAnimation::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

bool TSkeletalAnimation::Load()
{
    return true;
}

// Looks at rotations only. The first channel with several keys sets the rate for all the others,
// so channel order matters when their key counts differ.
unsigned TSkeletalAnimation::GetFrameCount() const
{
    for (const TAnimationChannel& channel : m_channels) {
        if (channel.rotations.size() > 1) {
            return unsigned(channel.rotations.size());
        }
    }
    return 0;
}

float TSkeletalAnimation::GetKeyRate() const
{
    // Divides by the number of keys, not by the intervals between them. Five keys over 2 seconds
    // give 2.5 keys a second, so the last key (number 4) is reached at 1.6 seconds and held to the
    // end. Sample checks for a positive duration before it calls this.
    return float(GetFrameCount()) / m_duration;
}

bool TSkeletalAnimation::Sample(const str& name, float time, TVec4& rotation, TVec3& translation,
                                TVec3& scale) const
{
    float t = time >= m_duration ? m_duration : time;
    // Written as a negated comparison so that a time that is not a number also becomes 0, along
    // with negative times and negative durations.
    if (!(t > 0.0f)) {
        t = 0.0f;
    }
    const TAnimationChannel* channel = nullptr;
    for (const TAnimationChannel& candidate : m_channels) {
        // When several channels share a name, the first one is used.
        if (candidate.name == name) {
            channel = &candidate;
            break;
        }
    }
    if (!channel || channel->rotations.empty()) {
        return false;
    }
    const size_t n = channel->rotations.size();
    // Copies one key unblended and returns true, so that the cases below can return its result
    // directly.
    auto key = [&](size_t k) {
        rotation = channel->rotations[k];
        translation = channel->translations[k];
        scale = channel->scales[k];
        return true;
    };
    // Without a positive duration there is no key rate: every time is the
    // start.
    if (n == 1 || !(m_duration > 0.0f)) {
        return key(0);
    }
    // This channel has at least two keys here, so the frame count is at least 2, though it may
    // come from another channel.
    const float f = GetKeyRate() * t;
    // An endless duration has no key rate (0 × an endless time is no number)
    // and a vanishing one an endless rate: neither converts to a key number.
    if (!(f > 0.0f)) {
        return key(0);
    }
    // Also holds the last key of a channel shorter than the one that set the rate: with 3 keys and
    // f = 2.7 the result is key 2.
    if (!(f < float(n - 1))) {
        return key(n - 1);
    }
    const size_t i0 = std::min(size_t(f), n - 1);
    const size_t i1 = std::min(i0 + 1, n - 1);
    if (i0 == i1) {
        return key(i0);
    }
    // With five keys over 2 seconds, time 1 gives f = 2.5, halfway between keys 2 and 3.
    const float frac = f - float(i0);
    QuatSlerp(rotation, channel->rotations[i0], channel->rotations[i1], frac);
    translation = channel->translations[i0] * (1.0f - frac) + channel->translations[i1] * frac;
    scale = channel->scales[i0] * (1.0f - frac) + channel->scales[i1] * frac;
    return true;
}

void TSkeletalAnimation::WriteMessage(google::protobuf::MessageLite* message) const
{
    // A message of another type is left unchanged.
    if (auto* animation = dynamic_cast<QlProtoBuf::SkeletalAnimation*>(message)) {
        WriteToMessage(*animation);
    }
}

void TSkeletalAnimation::WriteToMessage(QlProtoBuf::SkeletalAnimation& message) const
{
    message.set_name(GetAnimationName().c_str());
    message.set_duration(GetDuration());
    for (const TAnimationChannel& channel : m_channels) {
        // Channels are appended, so those already in the message stay ahead of these.
        WriteAnimationChannel(channel, *message.add_channels());
    }
}

void ReadAnimationChannel(const QlProtoBuf::SkeletalAnimation_AnimationChannel& message,
                          TSkeletalAnimation::TAnimationChannel& out)
{
    out.name = str(message.name().c_str());
    // Three rotations with one translation and no scales make three keys: the last two have zero
    // translation, and all three have scale 1. Translations and scales beyond the rotation count
    // are dropped.
    const size_t n = size_t(message.rotations_size());
    out.rotations.assign(n, TVec4());
    // A key needs all three parts; files that carry fewer translations or
    // scales than rotations get the neutral ones.
    out.translations.assign(n, TVec3(0.0f, 0.0f, 0.0f));
    out.scales.assign(n, TVec3(1.0f, 1.0f, 1.0f));
    for (size_t k = 0; k < n; ++k) {
        Vec4FromMessage(message.rotations(int(k)).value(), out.rotations[k]);
        if (int(k) < message.translations_size()) {
            Vec3FromMessage(message.translations(int(k)), out.translations[k]);
        }
        if (int(k) < message.scales_size()) {
            Vec3FromMessage(message.scales(int(k)), out.scales[k]);
        }
    }
}

// Fills missing translations and scales with the same neutral values as reading does, so the three
// lists come out equally long. A channel without rotations is written as a bare name, which
// CreateSkeletalAnimationFromMessage skips.
void WriteAnimationChannel(const TSkeletalAnimation::TAnimationChannel& channel,
                           QlProtoBuf::SkeletalAnimation_AnimationChannel& message)
{
    message.set_name(channel.name.c_str());
    for (size_t k = 0; k < channel.rotations.size(); ++k) {
        Vec4ToMessage(channel.rotations[k], *message.add_rotations()->mutable_value());
        Vec3ToMessage(k < channel.translations.size() ? channel.translations[k] : TVec3(),
                      *message.add_translations());
        Vec3ToMessage(k < channel.scales.size() ? channel.scales[k] : TVec3(1.0f, 1.0f, 1.0f),
                      *message.add_scales());
    }
}

std::shared_ptr<TSkeletalAnimation>
CreateSkeletalAnimationFromMessage(const str& containerName, const QlProtoBuf::SkeletalAnimation& message)
{
    std::vector<TSkeletalAnimation::TAnimationChannel> channels;
    channels.reserve(size_t(message.channels_size()));
    for (const auto& channelMessage : message.channels()) {
        // A channel without rotations has no key to sample.
        if (channelMessage.rotations_size() == 0) {
            continue;
        }
        // The channel is added first and then filled in place, which saves copying its key lists.
        channels.emplace_back();
        ReadAnimationChannel(channelMessage, channels.back());
    }
    const str name(message.name().c_str());
    auto animation = std::make_shared<TSkeletalAnimation>(name, channels, message.duration());
    RegisterContained(containerName, name, animation);
    return animation;
}

} // namespace QL50
