#pragma once

#include "core/platform/class_id.h"
#include "core/platform/str.h"

#include <cstdint>
#include <memory>

namespace QlProtoBuf {
class Effect;
}

namespace QL50 {

class TRenderDevice;
class TRenderer;
class TTexture;
class TVertexArray;

// The render state with which the renderer draws a batch: blending,
// culling, depth, colour and alpha writes and the alpha test. Effects chain
// through their next effect; the renderer draws the same geometry once per
// effect of the chain. Held by shared pointers.
//
// Every setter that changes a value sets the changed flag (the texture of a
// textured effect excepted: binding it is the renderer's business); the
// renderer takes the flag to know that batched draws must be submitted
// before the new state applies.
class TEffect : public std::enable_shared_from_this<TEffect>
{
public:
    enum BlendMode : int
    {
        kBlendNone = -1, // read from a message that gives none
        kBlendNormal = 0,
        kBlendOpaque = 1,
        kBlendAdditiveAlpha = 2,
        kBlendSubtractive = 3,
        kBlendMultiplicative = 4,
        kBlendCopy = 5,
        kBlendAccumulate = 6,
    };
    enum CullMode : int
    {
        kCullNoneGiven = -1,
        kCullNone = 1,
        kCullClockwise = 2,
        kCullCounterClockwise = 3,
    };

    TEffect() = default;
    virtual ~TEffect() = default;

    static TClassId GetClassId();
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    // TEffect compares its own identity only; every subclass answers as
    // IsKindOf.
    virtual bool IsClass(TClassId id) const;

    // A new effect of the same class with every field copied, the changed
    // flag included; textures and the next effect are shared.
    virtual std::shared_ptr<TEffect> Clone() const;
    // Writes the effect's state into the device's pending state. True lets
    // the renderer batch the draw; false makes it call Draw instead.
    virtual bool Apply(TRenderDevice& device, TRenderer& renderer);
    // Draws a pass that cannot be batched.
    virtual void Draw(TRenderer& renderer, int primitive, TVertexArray& vertices, const uint16_t* indices,
                      unsigned indexCount);
    // Counter-clockwise culling with depth test and write: the 3D defaults.
    virtual void SetDefaults3d();
    virtual const std::shared_ptr<TTexture>& GetTexture() const;

    // Clears and answers the changed flag, or asks the rest of the chain.
    bool TakeChanged();

    // Writes the whole chain into the message. A blend mode that the message
    // cannot hold (the copy and accumulate modes) is refused with a log line
    // and nothing is written.
    bool WriteMessage(QlProtoBuf::Effect& message) const;
    // Reads this effect's fields from the message; a present "next" becomes
    // the next effect. modelPath locates textures named by the message.
    virtual void ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message);

    void SetNext(std::shared_ptr<TEffect> next);
    const std::shared_ptr<TEffect>& GetNext() const { return m_next; }

    virtual void SetBlendMode(int mode);
    int GetBlendMode() const { return m_blendMode; }
    void SetCullMode(int mode);
    int GetCullMode() const { return m_cullMode; }
    void SetColorWrite(bool on);
    bool GetColorWrite() const { return m_colorWrite; }
    void SetAlphaWrite(bool on);
    bool GetAlphaWrite() const { return m_alphaWrite; }
    void SetDepthTest(bool on);
    bool GetDepthTest() const { return m_depthTest; }
    void SetDepthWrite(bool on);
    bool GetDepthWrite() const { return m_depthWrite; }
    // 0 switches the alpha test off; otherwise pixels pass with alpha >= the
    // threshold.
    void SetAlphaTest(uint8_t threshold);
    uint8_t GetAlphaTest() const { return m_alphaTest; }

    bool HasChangedFlag() const { return m_changed; }

protected:
    TEffect(const TEffect&) = default;

    // The parts of the message that belong to this class and its bases.
    virtual void WriteParts(QlProtoBuf::Effect& message) const;
    void WriteEffectPart(QlProtoBuf::Effect& message) const;
    void ReadEffectPart(const str& modelPath, const QlProtoBuf::Effect& message);
    void ApplyEffectPart(TRenderDevice& device) const;

    // Stores value into field and marks the effect changed when it differs.
    template <typename T> void Assign(T& field, const T& value)
    {
        if (!(field == value)) {
            field = value;
            m_changed = true;
        }
    }
    void MarkChanged() { m_changed = true; }

private:
    std::shared_ptr<TEffect> m_next;
    int m_blendMode = kBlendNormal;
    int m_cullMode = kCullNone;
    bool m_colorWrite = true;
    bool m_alphaWrite = true;
    bool m_depthTest = false;
    bool m_depthWrite = false;
    uint8_t m_alphaTest = 1;
    // A new effect counts as changed, so its first use submits what was
    // batched under the previous state.
    bool m_changed = true;
};

} // namespace QL50
