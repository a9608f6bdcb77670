/*
 * Hands a toon material to the device and moves it to and from the effect message. Apply sets both
 * textures, the lights, ambient, material and shade mode, then leaves the settings common to
 * effects to the base class. WriteParts and ReadMessage mirror each other, so a field added to one
 * needs its counterpart in the other.
 */
#include "core/renderer/toon_shading_effect.h"

#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_3d.h"
#include "core/renderer/effect_messages.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer.h"
#include "core/renderer/texture.h"

namespace QL50 {

namespace {

str ToStr(const std::string& text)
{
    return str(text.data(), unsigned(text.size()));
}

} // namespace

TToonShadingEffect::TToonShadingEffect()
{
    // A new effect lights nothing of its own until SetLight fills a slot.
    for (TLight& light : m_lights)
        light.enabled = 0;
    TEffect::SetDefaults3d();
}

TClassId TToonShadingEffect::GetClassId()
{
    // The function's own address serves as the id, so no table of ids has to be kept.
    return reinterpret_cast<TClassId>(&TToonShadingEffect::GetClassId);
}

const char* TToonShadingEffect::GetClassName() const
{
    return "TToonShadingEffect";
}

bool TToonShadingEffect::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TEffect::IsKindOf(id);
}

bool TToonShadingEffect::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TEffect> TToonShadingEffect::Clone() const
{
    // The copy shares both textures with the original, while lights, material and ambient are its
    // own. The copy constructor is protected, which rules out make_shared.
    return std::shared_ptr<TEffect>(new TToonShadingEffect(*this));
}

bool TToonShadingEffect::Apply(TRenderDevice& device, TRenderer& renderer)
{
    device.SetSecondTexture(m_rampTexture);
    device.SetCurrentTexture(m_texture);
    ApplyEffectLights(device, m_lights, kLightSlots, renderer.GetSceneLights(), kLightSlots);
    // Without an own ambient the device keeps the one already set.
    if (m_useOwnAmbient)
        device.SetAmbient(m_ambient);
    device.SetMaterial(m_material);
    device.SetShadeMode(kToonShadeMode);
    ApplyEffectPart(device);
    return true;
}

void TToonShadingEffect::SetLight(int slot, const TLight& light)
{
    if (slot >= 0 && slot < kLightSlots)
        Assign(m_lights[slot], light);
}

void TToonShadingEffect::WriteParts(QlProtoBuf::Effect& message) const
{
    // Taking the mutable part marks it present, even when neither texture is set.
    QlProtoBuf::ToonShadingEffect& part = *message.mutable_toon();
    if (m_texture)
        part.set_texture(m_texture->GetName().c_str());
    if (m_rampTexture)
        part.set_ramp_texture(m_rampTexture->GetName().c_str());
    part.set_use_ambient(m_useOwnAmbient);
    WriteColorMessage(m_ambient, *part.mutable_ambient());
    WriteMaterialMessage(m_material, *part.mutable_material());
    WriteEffectPart(message);
}

void TToonShadingEffect::ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message)
{
    const QlProtoBuf::ToonShadingEffect& part = message.toon();
    // An absent name keeps the current texture, whereas ambient and material below are overwritten
    // in any case.
    if (part.has_texture())
        m_texture = TTexture::Get(ToStr(part.texture()));
    if (part.has_ramp_texture())
        m_rampTexture = TTexture::Get(ToStr(part.ramp_texture()));
    m_useOwnAmbient = part.use_ambient();
    m_ambient = ReadColorMessage(part.ambient());
    m_material = ReadMaterialMessage(part.material());
    ReadEffectPart(modelPath, message);
}

} // namespace QL50
