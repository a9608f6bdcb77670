#pragma once

#include "core/platform/color.h"
#include "core/renderer/basic_effect.h"
#include "core/renderer/device_material.h"
#include "core/renderer/light.h"

#include <vector>

namespace QL50 {

// A lit 3D effect: material, shading, ambient colour and up to four lights
// of its own, topped up with the scene's.
class T3dEffect : public TBasicEffect
{
public:
    static constexpr int kLightSlots = 4;

    enum ShadeMode : int
    {
        kShadeFlat = 1,
        kShadeSmooth = 2,
    };
    enum LightingMode : int
    {
        // Only the material's emissive colour shows: no light, no ambient.
        kLightingEmissive = 1,
        kLightingLit = 2,
    };

    T3dEffect();

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRenderDevice& device, TRenderer& renderer) override;
    void ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message) override;

    void SetMaterial(const TDeviceMaterial& material) { Assign(m_material, material); }
    const TDeviceMaterial& GetMaterial() const { return m_material; }
    // A slot outside 0..3 is ignored.
    void SetLight(int slot, const TLight& light);
    const TLight& GetLight(int slot) const { return m_lights[slot]; }
    void SetAmbient(const TColor& colour) { Assign(m_ambient, colour); }
    const TColor& GetAmbient() const { return m_ambient; }
    void SetUseOwnAmbient(bool on) { Assign(m_useOwnAmbient, on); }
    bool GetUseOwnAmbient() const { return m_useOwnAmbient; }
    void SetShadeMode(int mode) { Assign(m_shadeMode, mode); }
    int GetShadeMode() const { return m_shadeMode; }
    // Not part of the effect's message: set by the code that draws.
    void SetLightingMode(int mode) { Assign(m_lightingMode, mode); }
    int GetLightingMode() const { return m_lightingMode; }

protected:
    T3dEffect(const T3dEffect&) = default;

    void WriteParts(QlProtoBuf::Effect& message) const override;
    void Write3dPart(QlProtoBuf::Effect& message) const;
    void Read3dPart(const QlProtoBuf::Effect& message);

private:
    TDeviceMaterial m_material;
    TLight m_lights[kLightSlots];
    TColor m_ambient;
    bool m_useOwnAmbient = false;
    int m_shadeMode = kShadeSmooth;
    int m_lightingMode = kLightingLit;
};

// Gives the device the enabled lights of own (in slot order), then the
// enabled lights of the scene, until maxLights are given; indices from 0.
void ApplyEffectLights(TRenderDevice& device, const TLight* own, int ownCount,
                       const std::vector<TLight>& scene, int maxLights);

} // namespace QL50
