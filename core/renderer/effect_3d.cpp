/*
 * Adds material, ambient colour, shading and lights to the basic effect. Apply sends the basic
 * state first, then the material and ambient chosen by lighting mode, and last the lights, the
 * effect's own ahead of the scene's. The message part carries material, ambient and shading, but
 * not lights or lighting mode.
 */
#include "core/renderer/effect_3d.h"

#include "core/renderer/effect.pb.h"
#include "core/renderer/effect_messages.h"
#include "core/renderer/render_device.h"
#include "core/renderer/renderer.h"

namespace QL50 {

void ApplyEffectLights(TRenderDevice& device, const TLight* own, int ownCount,
                       const std::vector<TLight>& scene, int maxLights)
{
    // Counts device slots filled, so disabled lights leave no gaps. With maxLights 3, own lights
    // enabled at 0 and 2 take device slots 0 and 1, the first enabled scene light takes 2, and
    // further ones are dropped.
    int given = 0;
    for (int i = 0; i < ownCount && given < maxLights; ++i) {
        if (own[i].enabled)
            device.SetLight(given++, own[i]);
    }
    for (size_t i = 0; i < scene.size() && given < maxLights; ++i) {
        if (scene[i].enabled)
            device.SetLight(given++, scene[i]);
    }
}

T3dEffect::T3dEffect()
{
    // With every own light off, scene lights can use all the slots until SetLight enables one.
    for (TLight& light : m_lights)
        light.enabled = 0;
    SetDefaults3d();
}

TClassId T3dEffect::GetClassId()
{
    return reinterpret_cast<TClassId>(&T3dEffect::GetClassId);
}

const char* T3dEffect::GetClassName() const
{
    return "T3dEffect";
}

bool T3dEffect::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TBasicEffect::IsKindOf(id);
}

bool T3dEffect::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

std::shared_ptr<TEffect> T3dEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new T3dEffect(*this));
}

bool T3dEffect::Apply(TRenderDevice& device, TRenderer& renderer)
{
    bool batched = TBasicEffect::Apply(device, renderer);
    device.SetShadeMode(m_shadeMode);
    if (m_lightingMode == kLightingEmissive) {
        // Lights and ambient meet a material that reflects nothing.
        TDeviceMaterial emissive;
        emissive.emissive = m_material.emissive;
        // Diffuse alpha is carried over so the material's opacity survives the switch to emissive.
        emissive.diffuse.a = m_material.diffuse.a;
        device.SetMaterial(emissive);
        device.SetAmbient(TColor(0.0f, 0.0f, 0.0f, 1.0f));
    } else {
        device.SetMaterial(m_material);
        device.SetAmbient(m_useOwnAmbient ? m_ambient : renderer.GetAmbientColor());
    }
    ApplyEffectLights(device, m_lights, kLightSlots, renderer.GetSceneLights(), kLightSlots);
    return batched;
}

void T3dEffect::SetLight(int slot, const TLight& light)
{
    // An out-of-range slot is ignored silently; an equal light does not raise the changed flag.
    if (slot >= 0 && slot < kLightSlots)
        Assign(m_lights[slot], light);
}

void T3dEffect::WriteParts(QlProtoBuf::Effect& message) const
{
    TBasicEffect::WriteParts(message);
    Write3dPart(message);
}

void T3dEffect::Write3dPart(QlProtoBuf::Effect& message) const
{
    QlProtoBuf::Effect3d& part = *message.mutable_effect3d();
    WriteMaterialMessage(m_material, *part.mutable_material());
    part.set_use_ambient(m_useOwnAmbient);
    part.set_shade_mode(QlProtoBuf::Effect3d::ShadeMode(ShadeModeToMessage(m_shadeMode)));
    WriteColorMessage(m_ambient, *part.mutable_ambient());
}

void T3dEffect::ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message)
{
    TBasicEffect::ReadMessage(modelPath, message);
    Read3dPart(message);
}

void T3dEffect::Read3dPart(const QlProtoBuf::Effect& message)
{
    // An absent submessage reads as protobuf's default instance, so the fields below are still
    // overwritten.
    const QlProtoBuf::Effect3d& part = message.effect3d();
    m_material = ReadMaterialMessage(part.material());
    m_useOwnAmbient = part.use_ambient();
    m_shadeMode = ShadeModeFromMessage(part.shade_mode());
    m_ambient = ReadColorMessage(part.ambient());
}

} // namespace QL50
