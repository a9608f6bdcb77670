/*
 * Holds the state of a toon-shaded material: a colour texture, a ramp texture, three lights, a
 * material and an optional ambient colour. The setters only store values; they reach the device
 * when Apply runs. Lights are not part of the written message, so they have to be set again on an
 * effect that was read back.
 */
#pragma once

#include "core/platform/color.h"
#include "core/renderer/device_material.h"
#include "core/renderer/effect.h"
#include "core/renderer/light.h"

namespace QL50 {

// Toon shading: the light term is looked up per pixel in a ramp texture.
class TToonShadingEffect : public TEffect
{
public:
    static constexpr int kLightSlots = 3;
    // The device's toon shade mode.
    static constexpr int kToonShadeMode = 3;

    TToonShadingEffect();

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRenderDevice& device, TRenderer& renderer) override;
    // The colour texture; the ramp has a getter of its own.
    const std::shared_ptr<TTexture>& GetTexture() const override { return m_texture; }
    void ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message) override;

    void SetTexture(std::shared_ptr<TTexture> texture) { m_texture = std::move(texture); }
    void SetRampTexture(std::shared_ptr<TTexture> texture) { m_rampTexture = std::move(texture); }
    const std::shared_ptr<TTexture>& GetRampTexture() const { return m_rampTexture; }
    // A slot outside 0..2 is ignored.
    void SetLight(int slot, const TLight& light);
    // The slot indexes the array directly, so it must be 0 to 2.
    const TLight& GetLight(int slot) const { return m_lights[slot]; }
    void SetMaterial(const TDeviceMaterial& material) { Assign(m_material, material); }
    const TDeviceMaterial& GetMaterial() const { return m_material; }
    void SetUseOwnAmbient(bool on) { Assign(m_useOwnAmbient, on); }
    bool GetUseOwnAmbient() const { return m_useOwnAmbient; }
    void SetAmbient(const TColor& colour) { Assign(m_ambient, colour); }
    const TColor& GetAmbient() const { return m_ambient; }

protected:
    // Protected so that outside code copies through Clone, which keeps the full type behind a base
    // pointer.
    TToonShadingEffect(const TToonShadingEffect&) = default;

    void WriteParts(QlProtoBuf::Effect& message) const override;

private:
    std::shared_ptr<TTexture> m_texture;
    std::shared_ptr<TTexture> m_rampTexture;
    TLight m_lights[kLightSlots];
    TDeviceMaterial m_material;
    // While false, m_ambient is stored and written to messages but not applied.
    bool m_useOwnAmbient = false;
    TColor m_ambient;
};

} // namespace QL50
