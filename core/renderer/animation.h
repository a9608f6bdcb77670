#pragma once

#include "core/assets/asset.h"
#include "core/platform/str.h"

#include <memory>

namespace google::protobuf {
class MessageLite;
}

template <class T> class TVnVectorList;

namespace QL50 {

struct T2dKeyFrame;

// The base of the engine's animations: a named asset that lasts a while. The
// 2D family (key-framed timelines of frame-animated textures) and the 3D
// skeletal animations of the model files derive from it.
class TAnimation : public TAsset
{
public:
    explicit TAnimation(const str& name);
    ~TAnimation() override;

    static TClassId GetClassId();

    const char* GetClassName() const override;
    // Its own identity and TAsset's; for anything else the delegate, when
    // there is one, answers.
    bool IsKindOf(TClassId id) const override;
    // Its own identity and TAsset's only: the delegate is not asked.
    bool IsClass(TClassId id) const override;

    // An object that stands in for the animation in kind-of checks; none in
    // every animation class of the engine.
    virtual std::shared_ptr<TAsset> GetDelegate() const;
    // Length in seconds.
    virtual float GetDuration() const = 0;
    // Stores the animation into its model-file message; the 2D classes have
    // nothing to store.
    virtual void WriteMessage(google::protobuf::MessageLite* message) const;

    const str& GetAnimationName() const { return m_name; }

private:
    str m_name;
};

// A 2D animation: a timeline of key frames that picks frames of a texture.
class T2dAnimation : public TAnimation
{
public:
    explicit T2dAnimation(const str& name);

    static TClassId GetClassId();

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    virtual TVnVectorList<T2dKeyFrame>* GetKeyFrames() = 0;
    // The index of the first key frame of that name (exact comparison), -1
    // when none has it.
    virtual int FindKeyFrame(const str& name) const = 0;
    virtual int GetDefaultFrameTime() const = 0;
    virtual void SetDefaultFrameTime(int milliseconds) = 0;
    // The object the animation animates; empty when none was set or it is
    // gone.
    virtual std::shared_ptr<TAsset> GetOwner() const = 0;

    // How long a key frame lasts, in milliseconds: nothing for jumps, timeline
    // switches and Lua; nothing for a pause; the key's own time, else the
    // fallback, else (both "default") the animation's default frame time.
    int GetKeyFrameTime(const T2dKeyFrame& keyFrame, int fallback) const;
};

} // namespace QL50
