/*
 * Holds one draw pass's render state, hands it to the device, and saves or loads it as a message.
 * Setters go through Assign, which raises the changed flag only on a real difference; TakeChanged
 * then reports it along the chain. Apply pushes this effect's state alone and leaves m_next to the
 * caller. Writing checks the whole chain before WriteParts recurses through it, while reading
 * fills the fields and builds the next effect through CreateEffect. The chain must not loop back
 * on itself, or the walk in WriteMessage would never end.
 */
#include "core/renderer/effect.h"

#include "core/platform/log.h"
#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_factory.h"
#include "core/renderer/effect_messages.h"
#include "core/renderer/render_device.h"

namespace QL50 {

TClassId TEffect::GetClassId()
{
    // The function's own address serves as the class identity, so no table of ids has to be kept.
    return reinterpret_cast<TClassId>(&TEffect::GetClassId);
}

const char* TEffect::GetClassName() const
{
    return "TEffect";
}

bool TEffect::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TEffect::IsClass(TClassId id) const
{
    return id == GetClassId();
}

std::shared_ptr<TEffect> TEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new TEffect(*this));
}

bool TEffect::Apply(TRenderDevice& device, TRenderer&)
{
    ApplyEffectPart(device);
    return true;
}

void TEffect::ApplyEffectPart(TRenderDevice& device) const
{
    // An effect read from a message that gives no blend or cull mode draws
    // as a plain blended, unculled effect.
    device.SetBlendMode(m_blendMode == kBlendNone ? kBlendNormal : m_blendMode);
    device.SetColorWrite(m_colorWrite);
    device.SetAlphaWrite(m_alphaWrite);
    device.SetAlphaTest(m_alphaTest);
    device.SetCullMode(m_cullMode == kCullNoneGiven ? kCullNone : m_cullMode);
    device.SetDepthTest(m_depthTest);
    device.SetDepthWrite(m_depthWrite);
}

void TEffect::Draw(TRenderer&, int, TVertexArray&, const uint16_t*, unsigned)
{
}

void TEffect::SetDefaults3d()
{
    SetCullMode(kCullCounterClockwise);
    SetDepthTest(true);
    SetDepthWrite(true);
}

const std::shared_ptr<TTexture>& TEffect::GetTexture() const
{
    // A static empty pointer, because the method returns a reference that must outlive the call.
    static const std::shared_ptr<TTexture> none;
    return none;
}

bool TEffect::TakeChanged()
{
    // Stops at the first flagged effect and clears only that one. With two flagged effects in a
    // chain, two calls answer true and the third false.
    for (TEffect* effect = this; effect; effect = effect->m_next.get()) {
        if (effect->m_changed) {
            effect->m_changed = false;
            return true;
        }
    }
    return false;
}

void TEffect::SetNext(std::shared_ptr<TEffect> next)
{
    // Compares pointers, not contents: setting the same effect again does not raise the flag.
    if (next != m_next) {
        m_next = std::move(next);
        m_changed = true;
    }
}

void TEffect::SetBlendMode(int mode)
{
    Assign(m_blendMode, mode);
}

void TEffect::SetCullMode(int mode)
{
    Assign(m_cullMode, mode);
}

void TEffect::SetColorWrite(bool on)
{
    Assign(m_colorWrite, on);
}

void TEffect::SetAlphaWrite(bool on)
{
    Assign(m_alphaWrite, on);
}

void TEffect::SetDepthTest(bool on)
{
    Assign(m_depthTest, on);
}

void TEffect::SetDepthWrite(bool on)
{
    Assign(m_depthWrite, on);
}

void TEffect::SetAlphaTest(uint8_t threshold)
{
    Assign(m_alphaTest, threshold);
}

bool TEffect::WriteMessage(QlProtoBuf::Effect& message) const
{
    // Checked for the whole chain first, so that a refusal leaves no half
    // written message behind.
    for (const TEffect* effect = this; effect; effect = effect->m_next.get()) {
        int mode = effect->m_blendMode;
        // BlendModeToMessage answers 1 for a mode it cannot store; kBlendNone is exempt from this
        // test.
        if (mode != kBlendNone && BlendModeToMessage(mode) == 1) {
            LogLine(StrPrintf("%s with blend mode %d cannot be stored in an effect message",
                              effect->GetClassName(), mode));
            return false;
        }
    }
    WriteParts(message);
    return true;
}

void TEffect::WriteParts(QlProtoBuf::Effect& message) const
{
    WriteEffectPart(message);
}

void TEffect::WriteEffectPart(QlProtoBuf::Effect& message) const
{
    QlProtoBuf::AbstractEffect& part = *message.mutable_abstract();
    part.set_depth_write(m_depthWrite);
    part.set_depth_test(m_depthTest);
    part.set_color_write(m_colorWrite);
    part.set_blend_mode(QlProtoBuf::AbstractEffect::BlendMode(BlendModeToMessage(m_blendMode)));
    part.set_cull_mode(QlProtoBuf::AbstractEffect::CullMode(CullModeToMessage(m_cullMode)));
    // Virtual call, so each link adds its own class's parts; WriteMessage has already checked its
    // blend mode.
    if (m_next)
        m_next->WriteParts(*message.mutable_next());
}

void TEffect::ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message)
{
    ReadEffectPart(modelPath, message);
}

void TEffect::ReadEffectPart(const str& modelPath, const QlProtoBuf::Effect& message)
{
    const QlProtoBuf::AbstractEffect& part = message.abstract();
    // The fields are stored directly, so this neither raises the changed flag nor runs an
    // overridden SetBlendMode. Alpha write and alpha test keep their values.
    m_depthWrite = part.depth_write();
    m_depthTest = part.depth_test();
    m_colorWrite = part.color_write();
    // An absent mode reads as the message's "none given", which maps to -1.
    m_blendMode = BlendModeFromMessage(part.blend_mode());
    m_cullMode = CullModeFromMessage(part.cull_mode());
    // Without a next message, an already linked effect stays linked.
    if (message.has_next())
        SetNext(CreateEffect(modelPath, message.next()));
}

} // namespace QL50
