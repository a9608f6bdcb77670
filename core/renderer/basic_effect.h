#pragma once

#include "core/renderer/effect.h"

namespace QL50 {

// An effect with a texture on the first stage, its filter and addressing.
// Never made from a model file on its own: only its subclasses are.
class TBasicEffect : public TEffect
{
public:
    enum Filter : int
    {
        kFilterPoint = 0,
        kFilterLinear = 1,
    };
    enum Address : int
    {
        kAddressClamp = 0,
        kAddressWrap = 1,
        kAddressMirror = 2,
    };

    TBasicEffect() = default;

    static TClassId GetClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;

    std::shared_ptr<TEffect> Clone() const override;
    bool Apply(TRenderDevice& device, TRenderer& renderer) override;
    // Wrap addressing, then the 3D defaults of every effect.
    void SetDefaults3d() override;
    const std::shared_ptr<TTexture>& GetTexture() const override;
    void ReadMessage(const str& modelPath, const QlProtoBuf::Effect& message) override;

    // Leaves the changed flag alone.
    void SetTexture(std::shared_ptr<TTexture> texture) { m_texture = std::move(texture); }
    void SetTextureFilter(int filter);
    int GetTextureFilter() const { return m_filter; }
    void SetTextureAddress(int u, int v);
    int GetTextureAddressU() const { return m_addressU; }
    int GetTextureAddressV() const { return m_addressV; }

protected:
    TBasicEffect(const TBasicEffect&) = default;

    void WriteParts(QlProtoBuf::Effect& message) const override;
    void WriteBasicPart(QlProtoBuf::Effect& message) const;
    void ReadBasicPart(const str& modelPath, const QlProtoBuf::Effect& message);
    void ApplyBasicPart(TRenderDevice& device) const;

private:
    std::shared_ptr<TTexture> m_texture;
    int m_filter = kFilterLinear;
    int m_addressU = kAddressClamp;
    int m_addressV = kAddressClamp;
};

} // namespace QL50
